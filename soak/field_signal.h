// The outside world of a long run: a signal generator on one input of a card's port 0, toggled on
// a thread of its own at a steady pace, so that the card latches DIO edges while the panel runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "driver/card_driver.h"
#include "simulator/simulated_cards.h"

namespace ql::soak {

class FieldSignal {
 public:
  // Starts toggling input `bit` of port 0 of `card` every `period`; `cards` must outlive it.
  FieldSignal(sim::SimulatedCards& cards, CardNo card, int bit, std::chrono::milliseconds period);
  // Stops the generator and waits for its thread.
  ~FieldSignal();
  FieldSignal(const FieldSignal&) = delete;
  FieldSignal& operator=(const FieldSignal&) = delete;

  void stop();
  std::uint64_t edges() const;

 private:
  void run();

  sim::SimulatedCards& cards_;
  const CardNo card_;
  const int bit_;
  const std::chrono::milliseconds period_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint64_t edges_ = 0;
  std::thread thread_;
};

}  // namespace ql::soak
