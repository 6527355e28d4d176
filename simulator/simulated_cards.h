// The simulated QL-60258 cards: the driver routines over a model of the cards.
//
// The cards: each card number in the constructor's list (0..47; others and repeats are dropped)
// holds one card, as described in card_hardware.h. QL60258_info gives card n the two addresses
// 0xD800 + 0x100 * n and 0xD800 + 0x100 * n + 0xFF.
//
// Statuses (status_codes.h). Checks run in this order and the first that fails decides; a failing
// routine changes nothing and leaves its out-cells untouched:
//   a fault planted through the back door  -> the planted status
//   driver not initialised                 -> kNotInitialised (QL60258_initial/_close never)
//   no card at that number                 -> kNoSuchCard
//   argument out of range, null out-cell   -> kBadArgument
// Ranges: port 0..5, bit 0..7, point state 0/1, port value 0..255, configuration word 0..63,
// debounce code 0..3, IRQ source 0 (DIO mask 0..255) or 1 (TC mask 0/1), polarity 0..255,
// status item 0..2, TC register 0..2, TC_CONTROL value 0/1. Every 32-bit preload and count is
// valid (read as unsigned).
//
// Time: every time-dependent value (debounced inputs, DIO edges, the counter) is worked out from
// the clock given at construction when a routine, the back door or the delivery thread looks, so
// a value is exact for a given clock time and days of running cost no more than a microsecond.
// All that one call does happens at one clock time. When the clock is a ManualClock the cards
// listen to it: each move wakes the delivery thread, which then delivers whatever the new time
// brought. Any other clock is taken to run at real speed.
//
// Driver life: QL60258_initial opens the driver (again after a close; the cards keep their
// registers, as hardware would). QL60258_close unlinks and disables every card and stops delivery;
// the cards keep running (the timer keeps counting, status words keep collecting).
//
// Routines:
//   QL60258_port_set / _point_set write the output latch, in either mode.
//   QL60258_port_read / _point_read read the pins (card_hardware.h).
//   QL60258_IRQ_status_read: item 0 DIO status word, item 1 TC status word, both cleared by the
//     read; item 2 the enable state, 1 = enabled, else 0.
//   QL60258_timer_set(N) writes PRELOAD and also loads the counter with N, so a running timer
//     starts a full period of (N + 1) us at once. QL60258_TC_set(1) writes PRELOAD only; the
//     counter takes it at its next terminal count. QL60258_TC_set(2) loads the counter.
//   QL60258_TC_read/_set register 0 TC_CONTROL: bit 0 = running; writing 1 starts, 0 stops.
//   QL60258_timer_start on a running timer and _stop on a stopped one change nothing.
//
// Interrupts. A card requests an interrupt when an event (a counted DIO edge, a terminal count
// with the TC mask on) sets a status bit, and when it is enabled while a status word is nonzero.
// A linked (QL60258_IRQ_process_link) and enabled (QL60258_IRQ_enable) card's request is delivered
// by calling its routine with
//   bits 0-7  the card number,
//   bit 8     set when the DIO status word was nonzero at delivery,
//   bit 9     set when the TC status word was nonzero at delivery,
// so a routine must mask the argument to get the card number. Routines are called without any
// lock of the simulator held, so they may call every routine back (QL60258_IRQ_status_read
// above all). After a delivery the card awaits acknowledgement: events only merge into the status
// words (no new request) until the routine or anyone else reads status item 0 or 1. Events after
// that request the next interrupt, delivered once the current call has returned; a read that
// leaves both status words zero withdraws a request not yet delivered. So a card has at most one
// call under way and one request waiting, however fast its events come. A card that is not
// linked keeps its request until it is linked. QL60258_IRQ_disable drops the request and stops
// delivery for the card (a call already under way finishes); the link is kept. The cell given to
// QL60258_IRQ_enable is kept (see CardSnapshot) and never written.
//
// Delivery::Thread: QL60258_initial starts one delivery thread, which calls the routines of all
// cards one after the other (never two at once, never one card twice at once). It sleeps until
// the next event that could raise a request (a terminal count, a debounced change of a masked
// port-0 input) or until something changes; with a ManualClock it sleeps until the clock moves or
// something changes. QL60258_close and the destructor stop and join it. A close from inside a
// routine stops delivery but cannot join the thread it runs on; the thread then idles until the
// next initial reuses it or a close or the destructor joins it. The object must not be destroyed
// from inside a routine.
//
// Delivery::Manual: no thread; deliver_interrupts() does the delivery on the caller's thread.
// (deliver_interrupts() works in Thread mode too; it then runs beside the thread, still never
// calling one card twice at once.)
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/card_driver.h"
#include "driver/routine_index.h"
#include "simulator/backdoor.h"
#include "simulator/card_hardware.h"
#include "simulator/clock.h"
#include "simulator/fault_table.h"
#include "simulator/status_codes.h"

namespace ql::sim {

struct CardAddresses {
  std::int32_t first;
  std::int32_t second;
};
CardAddresses card_addresses(CardNo card);

enum class Delivery { Thread, Manual };

class SimulatedCards final : public CardDriver {
 public:
  explicit SimulatedCards(std::vector<CardNo> card_numbers = {0, 1},
                          std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>(),
                          Delivery delivery = Delivery::Thread);
  ~SimulatedCards() override;
  SimulatedCards(const SimulatedCards&) = delete;
  SimulatedCards& operator=(const SimulatedCards&) = delete;

  // The numbers of the cards present, ascending.
  const std::vector<CardNo>& card_numbers() const { return card_numbers_; }

  // Delivers, on the calling thread, every interrupt request that is deliverable now (one call
  // per card at most); returns the number of routines called. Works in either delivery mode.
  int deliver_interrupts();

  Backdoor backdoor() { return Backdoor(*this); }

  Status32 QL60258_initial() override;
  Status32 QL60258_close() override;
  Status32 QL60258_info(CardNo card, std::int32_t* a, std::int32_t* b) override;
  Status32 QL60258_config_read(CardNo card, std::int16_t* word) override;
  Status32 QL60258_config_set(CardNo card, std::int16_t word) override;
  Status32 QL60258_port_read(CardNo card, std::int16_t port, std::int16_t* value) override;
  Status32 QL60258_port_set(CardNo card, std::int16_t port, std::int16_t value) override;
  Status32 QL60258_point_read(CardNo card, std::int16_t port, std::int16_t bit,
                              std::int16_t* state) override;
  Status32 QL60258_point_set(CardNo card, std::int16_t port, std::int16_t bit,
                             std::int16_t state) override;
  Status32 QL60258_debounce_time_set(CardNo card, std::int16_t port, std::int16_t setting) override;
  Status32 QL60258_debounce_time_read(CardNo card, std::int16_t port,
                                      std::int16_t* setting) override;
  Status32 QL60258_IRQ_mask_set(CardNo card, std::int16_t source, std::int16_t mask) override;
  Status32 QL60258_IRQ_mask_read(CardNo card, std::int16_t source, std::int16_t* mask) override;
  Status32 QL60258_IRQ_status_read(CardNo card, std::int16_t item, std::int16_t* value) override;
  Status32 QL60258_IRQ_polarity_set(CardNo card, std::int16_t polarity) override;
  Status32 QL60258_IRQ_polarity_read(CardNo card, std::int16_t* polarity) override;
  Status32 QL60258_IRQ_process_link(CardNo card, IrqRoutine routine) override;
  Status32 QL60258_IRQ_enable(CardNo card, std::int32_t* cell) override;
  Status32 QL60258_IRQ_disable(CardNo card) override;
  Status32 QL60258_TC_read(CardNo card, std::int16_t reg, std::int32_t* value) override;
  Status32 QL60258_TC_set(CardNo card, std::int16_t reg, std::int32_t value) override;
  Status32 QL60258_timer_set(CardNo card, std::int32_t time_constant) override;
  Status32 QL60258_timer_start(CardNo card) override;
  Status32 QL60258_timer_stop(CardNo card) override;

 private:
  friend class Backdoor;
  using Time = CardHardware::Time;

  struct Slot {
    CardHardware hardware;
    IrqRoutine routine = nullptr;
    std::int32_t* enable_cell = nullptr;
    bool enabled = false;
    bool requested = false;
    bool awaiting_acknowledge = false;
    bool in_service = false;
    std::uint64_t interrupts_delivered = 0;  // routine calls made, for the back door
  };

  struct Call {
    CardNo card;
    IrqRoutine routine;
    std::int32_t argument;
  };

  // The start of every card routine: the checks (fault, initialised, card) and, when they pass,
  // the card brought up to the present, which is the time of the whole call.
  struct Entry {
    Status32 status = kSuccess;
    Slot* slot = nullptr;
    Time now{0};
  };
  Entry enter_locked(RoutineName routine, CardNo card);
  Slot* slot_locked(CardNo card);
  // Turns the card's new events into an interrupt request and wakes the delivery thread.
  void collect_events_locked(Slot& slot);
  // Something that can change delivery or the next due time changed: wake the delivery thread.
  void changed_locked();
  void acknowledge_locked(Slot& slot);
  Time now() const { return clock_->now(); }

  void bring_all_to_present_locked();
  std::vector<Call> claim_deliverable_locked();
  void run_calls(std::unique_lock<std::mutex>& lock, const std::vector<Call>& calls);
  std::optional<Time> next_due_locked() const;
  void delivery_loop();
  bool on_delivery_thread_locked() const;
  void stop_delivery_thread();
  void unlink_all_locked();

  const std::shared_ptr<Clock> clock_;
  const Delivery delivery_;
  std::vector<CardNo> card_numbers_;
  std::optional<ManualClock::ListenerId> clock_listener_;

  std::mutex lifecycle_mutex_;  // initial/close from outside the delivery thread; taken first
  std::thread delivery_thread_;

  mutable std::mutex mutex_;  // everything below
  std::condition_variable wake_;
  std::uint64_t generation_ = 0;
  bool initialised_ = false;
  bool thread_exit_ = false;
  std::thread::id delivery_thread_id_;
  std::array<std::optional<Slot>, kHighestCardNo + 1> slots_;
  FaultTable faults_;
};

}  // namespace ql::sim
