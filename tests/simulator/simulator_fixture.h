// Shared helpers of the simulator tests: cards on a manual clock, readers that fail the test on a
// nonzero status, and an interrupt routine that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "simulator/simulated_cards.h"

namespace ql::test {

using namespace std::chrono_literals;

// Initialised cards on a manual clock starting at 0.
struct ManualCards {
  explicit ManualCards(std::vector<CardNo> numbers = {0, 1},
                       sim::Delivery delivery = sim::Delivery::Manual)
      : clock(std::make_shared<sim::ManualClock>()), cards(std::move(numbers), clock, delivery) {
    EXPECT_EQ(cards.QL60258_initial(), sim::kSuccess);
  }
  std::shared_ptr<sim::ManualClock> clock;
  sim::SimulatedCards cards;
};

inline std::int16_t read_point(CardDriver& driver, CardNo card, int port, int bit) {
  std::int16_t state = -1;
  EXPECT_EQ(driver.QL60258_point_read(card, static_cast<std::int16_t>(port),
                                      static_cast<std::int16_t>(bit), &state),
            sim::kSuccess);
  return state;
}

inline std::int16_t read_port(CardDriver& driver, CardNo card, int port) {
  std::int16_t value = -1;
  EXPECT_EQ(driver.QL60258_port_read(card, static_cast<std::int16_t>(port), &value), sim::kSuccess);
  return value;
}

inline std::int16_t read_status(CardDriver& driver, CardNo card, IrqItem item) {
  std::int16_t value = -1;
  EXPECT_EQ(driver.QL60258_IRQ_status_read(card, item, &value), sim::kSuccess);
  return value;
}

inline std::uint32_t read_tc(CardDriver& driver, CardNo card, TcRegister reg) {
  std::int32_t value = -1;
  EXPECT_EQ(driver.QL60258_TC_read(card, reg, &value), sim::kSuccess);
  return static_cast<std::uint32_t>(value);
}

// One call of the recording routine: its argument and the status words it read back.
struct RecordedCall {
  std::int32_t argument;
  std::int16_t dio_status;
  std::int16_t tc_status;
};

// The routine handed to the driver is a plain function, so the recorder is one per process. Each
// call reads both status words back, as the panel's service routine does, between the optional
// before-read and after-read hooks.
class Recorder {
 public:
  static Recorder& instance() {
    static Recorder recorder;
    return recorder;
  }

  static std::int32_t routine(std::int32_t argument) { return instance().record(argument); }

  void reset(CardDriver* driver) {
    std::lock_guard lock(mutex_);
    driver_ = driver;
    calls_.clear();
    before_read_ = nullptr;
    after_read_ = nullptr;
  }
  // Runs on the routine's thread before it reads the status words.
  void set_before_read(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    before_read_ = std::move(hook);
  }
  // Runs on the routine's thread after it has read the status words.
  void set_after_read(std::function<void(const RecordedCall&)> hook) {
    std::lock_guard lock(mutex_);
    after_read_ = std::move(hook);
  }

  std::vector<RecordedCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<RecordedCall> calls_of(CardNo card) const {
    std::vector<RecordedCall> found;
    for (const auto& call : calls()) {
      if ((call.argument & 0xFF) == card) found.push_back(call);
    }
    return found;
  }

  // Waits (bounded, generously) until `card` has had at least `count` calls.
  bool wait_for_calls(CardNo card, std::size_t count, std::chrono::seconds limit = 60s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      std::size_t seen = 0;
      for (const auto& call : calls_) seen += (call.argument & 0xFF) == card ? 1 : 0;
      return seen >= count;
    });
  }

 private:
  std::int32_t record(std::int32_t argument) {
    CardDriver* driver = nullptr;
    std::function<void()> before;
    std::function<void(const RecordedCall&)> after;
    {
      std::lock_guard lock(mutex_);
      driver = driver_;
      before = before_read_;
      after = after_read_;
    }
    if (before) before();
    const auto card = static_cast<CardNo>(argument & 0xFF);
    RecordedCall call{argument, -1, -1};
    if (driver != nullptr) {
      driver->QL60258_IRQ_status_read(card, kStatusDio, &call.dio_status);
      driver->QL60258_IRQ_status_read(card, kStatusTc, &call.tc_status);
    }
    if (after) after(call);
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    changed_.notify_all();
    return 0;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  CardDriver* driver_ = nullptr;
  std::vector<RecordedCall> calls_;
  std::function<void()> before_read_;
  std::function<void(const RecordedCall&)> after_read_;
};

// Links card to the recorder and enables it with `cell`.
inline void link_and_enable(CardDriver& driver, CardNo card, std::int32_t* cell) {
  EXPECT_EQ(driver.QL60258_IRQ_process_link(card, &Recorder::routine), sim::kSuccess);
  EXPECT_EQ(driver.QL60258_IRQ_enable(card, cell), sim::kSuccess);
}

}  // namespace ql::test
