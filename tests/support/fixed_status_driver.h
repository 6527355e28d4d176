// The base of the test doubles: a CardDriver that answers every routine with one fixed status and
// touches no out-cell, so that a double overrides only the routines it scripts.
#pragma once

#include <cstdint>

#include "driver/card_driver.h"

namespace ql::test {

// Every routine is virtual and overridden here, so a derived double inherits the fixed status for
// each routine it does not script.
class FixedStatusDriver : public CardDriver {
 public:
  // Explicit, so a bare Status32 never converts implicitly into a driver.
  explicit FixedStatusDriver(Status32 status) : status_(status) {}

  // Lets a derived double return the same status from the routines it scripts, since status_ is
  // private.
  Status32 fixed_status() const { return status_; }

  Status32 QL60258_initial() override { return status_; }
  Status32 QL60258_close() override { return status_; }
  // Both out-pointers are left as the caller set them and are never dereferenced, so null is
  // accepted too.
  Status32 QL60258_info(CardNo, std::int32_t*, std::int32_t*) override { return status_; }
  Status32 QL60258_config_read(CardNo, std::int16_t*) override { return status_; }
  Status32 QL60258_config_set(CardNo, std::int16_t) override { return status_; }
  Status32 QL60258_port_read(CardNo, std::int16_t, std::int16_t*) override { return status_; }
  Status32 QL60258_port_set(CardNo, std::int16_t, std::int16_t) override { return status_; }
  Status32 QL60258_point_read(CardNo, std::int16_t, std::int16_t, std::int16_t*) override {
    return status_;
  }
  Status32 QL60258_point_set(CardNo, std::int16_t, std::int16_t, std::int16_t) override {
    return status_;
  }
  Status32 QL60258_debounce_time_set(CardNo, std::int16_t, std::int16_t) override {
    return status_;
  }
  Status32 QL60258_debounce_time_read(CardNo, std::int16_t, std::int16_t*) override {
    return status_;
  }
  Status32 QL60258_IRQ_mask_set(CardNo, std::int16_t, std::int16_t) override { return status_; }
  Status32 QL60258_IRQ_mask_read(CardNo, std::int16_t, std::int16_t*) override { return status_; }
  Status32 QL60258_IRQ_status_read(CardNo, std::int16_t, std::int16_t*) override { return status_; }
  Status32 QL60258_IRQ_polarity_set(CardNo, std::int16_t) override { return status_; }
  Status32 QL60258_IRQ_polarity_read(CardNo, std::int16_t*) override { return status_; }
  // The routine is neither stored nor called, so no interrupt reaches the caller through this
  // base.
  Status32 QL60258_IRQ_process_link(CardNo, IrqRoutine) override { return status_; }
  Status32 QL60258_IRQ_enable(CardNo, std::int32_t*) override { return status_; }
  Status32 QL60258_IRQ_disable(CardNo) override { return status_; }
  Status32 QL60258_TC_read(CardNo, std::int16_t, std::int32_t*) override { return status_; }
  Status32 QL60258_TC_set(CardNo, std::int16_t, std::int32_t) override { return status_; }
  Status32 QL60258_timer_set(CardNo, std::int32_t) override { return status_; }
  Status32 QL60258_timer_start(CardNo) override { return status_; }
  Status32 QL60258_timer_stop(CardNo) override { return status_; }

 private:
  // Const, so the status stays the same for the object's whole life and the class cannot be
  // copy-assigned.
  const Status32 status_;
};

}  // namespace ql::test
