/*
 * Toggles one input of a card's port 0 on its own thread until stop(), counting toggles the
 * backdoor accepts under the mutex that edges() reads.
 */
#include "soak/field_signal.h"

namespace ql::soak {

FieldSignal::FieldSignal(sim::SimulatedCards& cards, CardNo card, int bit,
                         std::chrono::milliseconds period)
    : cards_(cards), card_(card), bit_(bit), period_(period), thread_([this] { run(); }) {}

FieldSignal::~FieldSignal() {
  stop();
}

void FieldSignal::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::uint64_t FieldSignal::edges() const {
  std::lock_guard lock(mutex_);
  return edges_;
}

void FieldSignal::run() {
  bool level = false;
  std::unique_lock lock(mutex_);
  // wait_for yields false only when a period passes without stop(); then the level flips.
  while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
    level = !level;
    if (cards_.backdoor().set_field_point(card_, 0, bit_, level)) ++edges_;
  }
}

}  // namespace ql::soak
