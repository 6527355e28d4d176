// A CardDriver for the trace tests: it remembers what reached it, fills every out-cell it is
// given with a value chosen by the test and answers every call with a chosen status.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "driver/card_driver.h"

namespace ql::test {

// A call as the fake received it: the routine and its by-value arguments in order (out-cells and
// the interrupt routine are left out).
struct ReceivedCall {
  // Routine name as the fake's answer() records it.
  std::string routine;
  // Every by-value argument widened to int32_t, so cards, 16-bit values and 32-bit values share
  // one list in call order.
  std::vector<std::int32_t> values;
  // Defaulted equality lets ElementsAre compare received calls against expected ones.
  bool operator==(const ReceivedCall&) const = default;
};

// What the fake writes into out-cells: 16-bit cells get `cell16`; of the 32-bit cells the first
// gets `first32` and the second (QL60258_info's b) `second32`.
struct CellFill {
  std::int16_t cell16 = 0;
  // Also used for the single cell of QL60258_IRQ_enable and QL60258_TC_read.
  std::int32_t first32 = 0;
  std::int32_t second32 = 0;
};

// Every member function takes mutex_, so calls from several threads at once leave the fake's state
// whole.
class RecordingFakeDriver final : public CardDriver {
 public:
  // Stays in force for every later call until changed; with no fill given, out-cells get zeros.
  void answer_with(Status32 status, CellFill fill = {}) {
    const std::lock_guard lock(mutex_);
    status_ = status;
    fill_ = fill;
  }

  // Returns a copy made under the lock, so the caller can inspect it while other threads keep
  // calling.
  std::vector<ReceivedCall> received() const {
    const std::lock_guard lock(mutex_);
    return received_;
  }

  IrqRoutine linked_routine() const {
    const std::lock_guard lock(mutex_);
    return linked_routine_;
  }

  Status32 QL60258_initial() override { return answer("QL60258_initial", {}); }
  Status32 QL60258_close() override { return answer("QL60258_close", {}); }
  // Out-cells are filled before the call is recorded; each step takes the lock on its own.
  Status32 QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) override {
    fill32(a, b);
    return answer("QL60258_info", {card});
  }
  Status32 QL60258_config_read(CardNo card, std::int16_t* word) override {
    fill16(word);
    return answer("QL60258_config_read", {card});
  }
  Status32 QL60258_config_set(CardNo card, std::int16_t word) override {
    return answer("QL60258_config_set", {card, word});
  }
  Status32 QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) override {
    fill16(value);
    return answer("QL60258_port_read", {card, port});
  }
  Status32 QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) override {
    return answer("QL60258_port_set", {card, port, value});
  }
  Status32 QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                              std::int16_t* state) override {
    fill16(state);
    return answer("QL60258_point_read", {card, port, bit});
  }
  Status32 QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                             std::int16_t state) override {
    return answer("QL60258_point_set", {card, port, bit, state});
  }
  Status32 QL60258_debounce_time_set(CardNo card, std::int16_t port,
                                     std::int16_t setting) override {
    return answer("QL60258_debounce_time_set", {card, port, setting});
  }
  Status32 QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                      std::int16_t* setting) override {
    fill16(setting);
    return answer("QL60258_debounce_time_read", {card, port});
  }
  Status32 QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) override {
    return answer("QL60258_IRQ_mask_set", {card, source, mask});
  }
  Status32 QL60258_IRQ_mask_read(CardNo card, std::int16_t source, std::int16_t* mask) override {
    fill16(mask);
    return answer("QL60258_IRQ_mask_read", {card, source});
  }
  Status32 QL60258_IRQ_status_read(CardNo card, std::int16_t item, std::int16_t* value) override {
    fill16(value);
    return answer("QL60258_IRQ_status_read", {card, item});
  }
  Status32 QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) override {
    return answer("QL60258_IRQ_polarity_set", {card, polarity});
  }
  Status32 QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) override {
    fill16(polarity);
    return answer("QL60258_IRQ_polarity_read", {card});
  }
  // The routine is kept apart from received_ because ReceivedCall leaves routines out; the lock is
  // released before answer() locks again, since std::mutex is not recursive.
  Status32 QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) override {
    {
      const std::lock_guard lock(mutex_);
      linked_routine_ = routine;
    }
    return answer("QL60258_IRQ_process_link", {card});
  }
  Status32 QL60258_IRQ_enable(CardNo card, std::int32_t* cell) override {
    // The single cell is treated as the first 32-bit cell and gets first32.
    fill32(cell, nullptr);
    return answer("QL60258_IRQ_enable", {card});
  }
  Status32 QL60258_IRQ_disable(CardNo card) override {
    return answer("QL60258_IRQ_disable", {card});
  }
  Status32 QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) override {
    fill32(value, nullptr);
    return answer("QL60258_TC_read", {card, reg});
  }
  Status32 QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) override {
    return answer("QL60258_TC_set", {card, reg, value});
  }
  Status32 QL60258_timer_set(CardNo card, std::int32_t time_constant) override {
    return answer("QL60258_timer_set", {card, time_constant});
  }
  Status32 QL60258_timer_start(CardNo card) override {
    return answer("QL60258_timer_start", {card});
  }
  Status32 QL60258_timer_stop(CardNo card) override { return answer("QL60258_timer_stop", {card}); }

 private:
  // Records the call and returns the status in force at that moment.
  Status32 answer(std::string routine, std::vector<std::int32_t> values) {
    const std::lock_guard lock(mutex_);
    received_.push_back({std::move(routine), std::move(values)});
    return status_;
  }
  void fill16(std::int16_t* cell) {
    const std::lock_guard lock(mutex_);
    // A null cell is left alone, so a null out-pointer reaches the recorded call without being
    // written.
    if (cell != nullptr) *cell = fill_.cell16;
  }
  void fill32(std::int32_t* first, std::int32_t* second) {
    const std::lock_guard lock(mutex_);
    if (first != nullptr) *first = fill_.first32;
    if (second != nullptr) *second = fill_.second32;
  }

  // Mutable so the const accessors can lock it.
  mutable std::mutex mutex_;
  Status32 status_ = 0;
  CellFill fill_;
  std::vector<ReceivedCall> received_;
  IrqRoutine linked_routine_ = nullptr;
};

}  // namespace ql::test
