// The driver library's C interface: the 24 routines under their exported names, over one set of
// simulated cards hosted by the library (the cards of QL60258_SIM_CARDS, else 0 and 1; steady
// clock; delivery thread). Built into libQL60258.so, which exports nothing else.
#include <cstdint>

#include "simulator/card_list.h"
#include "simulator/simulated_cards.h"

// extern "C" keeps the exported names unmangled, and default visibility makes each routine visible
// from the shared library.
#define QL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A function-local static is built on the first call of any routine, which C++ makes thread-safe.
// It reads the card list from the environment only then and lives until program exit.
ql::sim::SimulatedCards& cards() {
  static ql::sim::SimulatedCards hosted(ql::sim::card_numbers_from_environment());
  return hosted;
}

}  // namespace

// Marks the cards initialised and, when delivery runs on a thread and none is running, starts the
// delivery thread. A planted fault returns its status instead.
QL_EXPORT std::int32_t QL60258_initial() {
  return cards().QL60258_initial();
}

// Unlinks every routine and stops the delivery thread. Called from a linked routine on that
// thread, it only unlinks and leaves the thread running.
QL_EXPORT std::int32_t QL60258_close() {
  return cards().QL60258_close();
}

// Each routine forwards its arguments and status unchanged. Pointer arguments are out-cells that a
// planted fault leaves untouched.
QL_EXPORT std::int32_t QL60258_info(std::int16_t card, std::int32_t* a, std::int32_t* b) {
  return cards().QL60258_info(card, a, b);
}

QL_EXPORT std::int32_t QL60258_config_read(std::int16_t card, std::int16_t* word) {
  return cards().QL60258_config_read(card, word);
}

QL_EXPORT std::int32_t QL60258_config_set(std::int16_t card, std::int16_t word) {
  return cards().QL60258_config_set(card, word);
}

QL_EXPORT std::int32_t QL60258_port_read(std::int16_t card, std::int16_t port,
                                         std::int16_t* value) {
  return cards().QL60258_port_read(card, port, value);
}

QL_EXPORT std::int32_t QL60258_port_set(std::int16_t card, std::int16_t port, std::int16_t value) {
  return cards().QL60258_port_set(card, port, value);
}

QL_EXPORT std::int32_t QL60258_point_read(std::int16_t card, std::int16_t port, std::int16_t bit,
                                          std::int16_t* state) {
  return cards().QL60258_point_read(card, port, bit, state);
}

QL_EXPORT std::int32_t QL60258_point_set(std::int16_t card, std::int16_t port, std::int16_t bit,
                                         std::int16_t state) {
  return cards().QL60258_point_set(card, port, bit, state);
}

QL_EXPORT std::int32_t QL60258_debounce_time_set(std::int16_t card, std::int16_t port,
                                                 std::int16_t setting) {
  return cards().QL60258_debounce_time_set(card, port, setting);
}

QL_EXPORT std::int32_t QL60258_debounce_time_read(std::int16_t card, std::int16_t port,
                                                  std::int16_t* setting) {
  return cards().QL60258_debounce_time_read(card, port, setting);
}

QL_EXPORT std::int32_t QL60258_IRQ_mask_set(std::int16_t card, std::int16_t source,
                                            std::int16_t mask) {
  return cards().QL60258_IRQ_mask_set(card, source, mask);
}

QL_EXPORT std::int32_t QL60258_IRQ_mask_read(std::int16_t card, std::int16_t source,
                                             std::int16_t* mask) {
  return cards().QL60258_IRQ_mask_read(card, source, mask);
}

QL_EXPORT std::int32_t QL60258_IRQ_status_read(std::int16_t card, std::int16_t item,
                                               std::int16_t* value) {
  return cards().QL60258_IRQ_status_read(card, item, value);
}

QL_EXPORT std::int32_t QL60258_IRQ_polarity_set(std::int16_t card, std::int16_t polarity) {
  return cards().QL60258_IRQ_polarity_set(card, polarity);
}

QL_EXPORT std::int32_t QL60258_IRQ_polarity_read(std::int16_t card, std::int16_t* polarity) {
  return cards().QL60258_IRQ_polarity_read(card, polarity);
}

// The routine is called later on the delivery thread, with no lock held, with the card number in
// the low bits; bit 8 or bit 9 is set while DIO or TC status is pending.
QL_EXPORT std::int32_t QL60258_IRQ_process_link(std::int16_t card,
                                                std::int32_t (*routine)(std::int32_t)) {
  return cards().QL60258_IRQ_process_link(card, routine);
}

// The card keeps the cell's address, and close clears it.
QL_EXPORT std::int32_t QL60258_IRQ_enable(std::int16_t card, std::int32_t* cell) {
  return cards().QL60258_IRQ_enable(card, cell);
}

QL_EXPORT std::int32_t QL60258_IRQ_disable(std::int16_t card) {
  return cards().QL60258_IRQ_disable(card);
}

QL_EXPORT std::int32_t QL60258_TC_read(std::int16_t card, std::int16_t reg, std::int32_t* value) {
  return cards().QL60258_TC_read(card, reg, value);
}

QL_EXPORT std::int32_t QL60258_TC_set(std::int16_t card, std::int16_t reg, std::int32_t value) {
  return cards().QL60258_TC_set(card, reg, value);
}

QL_EXPORT std::int32_t QL60258_timer_set(std::int16_t card, std::int32_t time_constant) {
  return cards().QL60258_timer_set(card, time_constant);
}

QL_EXPORT std::int32_t QL60258_timer_start(std::int16_t card) {
  return cards().QL60258_timer_start(card);
}

QL_EXPORT std::int32_t QL60258_timer_stop(std::int16_t card) {
  return cards().QL60258_timer_stop(card);
}
