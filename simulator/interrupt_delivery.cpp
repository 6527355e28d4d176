// The driver's life (initial, close) and the delivery of interrupts to the linked routines.
#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "simulator/simulated_cards.h"

namespace ql::sim {

namespace {

constexpr std::int32_t kArgumentDioPending = 1 << 8;
constexpr std::int32_t kArgumentTcPending = 1 << 9;
// A steady-clock sleep is cut into pieces no longer than this, so that a far-away due time never
// overflows the wait.
constexpr std::chrono::microseconds kLongestSleep = std::chrono::hours{1};

// Starts `body` on a thread that never takes the signals a user sends to stop a program. A
// program that asks its stop signals to end a run (the io tool, the self-test) sets a flag in its
// handler; handled on this thread, which sleeps until the next event, the flag would still be
// seen, but a runtime that holds a signal for the thread until its wait ends (ThreadSanitizer's)
// would hold it for as long as no interrupt is due. The new thread inherits the mask in force
// when it is made, so the signals are blocked here around its start.
template <typename Body>
std::thread thread_without_stop_signals(Body body) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stop_signals, signal);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace

Status32 SimulatedCards::QL60258_initial() {
  {
    std::lock_guard lock(mutex_);
    if (auto planted = faults_.take("QL60258_initial", std::nullopt)) return *planted;
    // From inside a routine the delivery thread is the caller and keeps running.
    if (on_delivery_thread_locked()) {
      initialised_ = true;
      changed_locked();
      return kSuccess;
    }
  }
  std::lock_guard lifecycle(lifecycle_mutex_);
  std::lock_guard lock(mutex_);
  initialised_ = true;
  changed_locked();
  if (delivery_ == Delivery::Thread && !delivery_thread_.joinable()) {
    thread_exit_ = false;
    // The new thread waits for mutex_ until the id below is stored.
    delivery_thread_ = thread_without_stop_signals([this] { delivery_loop(); });
    delivery_thread_id_ = delivery_thread_.get_id();
  }
  return kSuccess;
}

Status32 SimulatedCards::QL60258_close() {
  {
    std::lock_guard lock(mutex_);
    if (auto planted = faults_.take("QL60258_close", std::nullopt)) return *planted;
    initialised_ = false;
    unlink_all_locked();
    changed_locked();
    if (on_delivery_thread_locked()) return kSuccess;
  }
  stop_delivery_thread();
  return kSuccess;
}

void SimulatedCards::unlink_all_locked() {
  for (auto& slot : slots_) {
    if (!slot) continue;
    slot->routine = nullptr;
    slot->enable_cell = nullptr;
    slot->enabled = false;
    slot->requested = false;
    slot->awaiting_acknowledge = false;
  }
}

bool SimulatedCards::on_delivery_thread_locked() const {
  return delivery_thread_id_ != std::thread::id{} &&
         delivery_thread_id_ == std::this_thread::get_id();
}

void SimulatedCards::stop_delivery_thread() {
  std::lock_guard lifecycle(lifecycle_mutex_);
  {
    std::lock_guard lock(mutex_);
    thread_exit_ = true;
    changed_locked();
  }
  if (delivery_thread_.joinable()) delivery_thread_.join();
  std::lock_guard lock(mutex_);
  delivery_thread_ = std::thread{};
  delivery_thread_id_ = std::thread::id{};
}

void SimulatedCards::bring_all_to_present_locked() {
  const Time time = now();
  for (auto& slot : slots_) {
    if (!slot) continue;
    slot->hardware.advance_to(time);
    collect_events_locked(*slot);
  }
}

std::vector<SimulatedCards::Call> SimulatedCards::claim_deliverable_locked() {
  std::vector<Call> calls;
  if (!initialised_) return calls;
  for (CardNo card : card_numbers_) {
    Slot& slot = *slots_[card];
    if (!slot.enabled || slot.routine == nullptr || !slot.requested || slot.in_service) continue;
    slot.requested = false;
    slot.awaiting_acknowledge = true;
    slot.in_service = true;
    ++slot.interrupts_delivered;
    std::int32_t argument = card;
    if (slot.hardware.dio_status() != 0) argument |= kArgumentDioPending;
    if (slot.hardware.tc_status() != 0) argument |= kArgumentTcPending;
    calls.push_back(Call{card, slot.routine, argument});
  }
  return calls;
}

void SimulatedCards::run_calls(std::unique_lock<std::mutex>& lock, const std::vector<Call>& calls) {
  lock.unlock();
  for (const Call& call : calls) call.routine(call.argument);
  lock.lock();
  for (const Call& call : calls) slots_[call.card]->in_service = false;
  // A request that came in during a call can go out now.
  changed_locked();
}

int SimulatedCards::deliver_interrupts() {
  std::unique_lock lock(mutex_);
  bring_all_to_present_locked();
  const std::vector<Call> calls = claim_deliverable_locked();
  if (!calls.empty()) run_calls(lock, calls);
  return static_cast<int>(calls.size());
}

std::optional<SimulatedCards::Time> SimulatedCards::next_due_locked() const {
  std::optional<Time> earliest;
  if (!initialised_) return earliest;
  for (const auto& slot : slots_) {
    // Only a card that can take a new request needs a wake-up for its events.
    if (!slot || !slot->enabled || slot->routine == nullptr || slot->awaiting_acknowledge) {
      continue;
    }
    if (auto due = slot->hardware.next_event_time()) {
      earliest = earliest ? std::min(*earliest, *due) : *due;
    }
  }
  return earliest;
}

void SimulatedCards::delivery_loop() {
  const bool clock_is_manual = clock_listener_.has_value();
  std::unique_lock lock(mutex_);
  while (!thread_exit_) {
    bring_all_to_present_locked();
    const std::vector<Call> calls = claim_deliverable_locked();
    if (!calls.empty()) {
      run_calls(lock, calls);
      continue;
    }
    const std::uint64_t seen = generation_;
    const auto woken = [this, seen] { return thread_exit_ || generation_ != seen; };
    const std::optional<Time> due = next_due_locked();
    if (!due || clock_is_manual) {
      wake_.wait(lock, woken);
    } else {
      const Time sleep = std::clamp(*due - now(), Time{0}, kLongestSleep);
      wake_.wait_for(lock, sleep, woken);
    }
  }
}

}  // namespace ql::sim
