/*
 * Each CardAccess method calls one driver routine for its card and turns the routine's status into
 * an Answer. A nonzero status becomes a Refusal holding the routine's name, the status and the
 * card number; zero gives Done or the value the routine wrote. Arguments are narrowed to 16 bits
 * before each call. Words read back are widened to int, masked, reduced to 0 or 1, or bit-cast to
 * unsigned, as each reading needs. Reads go through answer, which builds the value only after the
 * status is checked; writes go through checked.
 */
#include "io_tool/card_access.h"

#include <bit>

namespace ql::io {

namespace {

// The cast keeps the low 16 bits, so a value outside -32768..32767 wraps instead of being refused
// (40000 becomes 40000 - 65536 = -25536); nothing here checks the range.
std::int16_t narrow(int value) {
  return static_cast<std::int16_t>(value);
}

}  // namespace

// The card number and the status are printed in decimal.
std::string Refusal::text() const {
  return "card " + std::to_string(card) + " refused " + std::string(routine.name()) + ": status " +
         std::to_string(status);
}

// Only a zero status counts as success; any other value, negative ones included, becomes a
// Refusal.
Answer<Done> CardAccess::checked(RoutineName routine, Status32 status) const {
  if (status != 0) return Failure{Refusal{routine, status, card_}};
  return Done{};
}

Answer<int> CardAccess::config_read() {
  std::int16_t word = 0;
  // The lambda reads word by reference, so it sees what the driver wrote; answer calls it only
  // when the status is zero.
  return answer("QL60258_config_read", driver_.QL60258_config_read(card_, &word),
                [&] { return int{word}; });
}

Answer<Done> CardAccess::config_set(int word) {
  return checked("QL60258_config_set", driver_.QL60258_config_set(card_, narrow(word)));
}

Answer<int> CardAccess::port_read(int port) {
  std::int16_t value = 0;
  // Masking keeps the low byte, so a port always reads 0..255 whatever the driver leaves in the
  // upper bits; a word of -1 (0xFFFF) reads as 255.
  return answer("QL60258_port_read", driver_.QL60258_port_read(card_, narrow(port), &value),
                [&] { return value & 0xFF; });
}

Answer<Done> CardAccess::port_set(int port, int value) {
  return checked("QL60258_port_set", driver_.QL60258_port_set(card_, narrow(port), narrow(value)));
}

Answer<int> CardAccess::point_read(int port, int bit) {
  std::int16_t state = 0;
  // Any nonzero state the driver reports reads as 1.
  return answer("QL60258_point_read",
                driver_.QL60258_point_read(card_, narrow(port), narrow(bit), &state),
                [&] { return state != 0 ? 1 : 0; });
}

Answer<Done> CardAccess::point_set(int port, int bit, int state) {
  return checked("QL60258_point_set",
                 driver_.QL60258_point_set(card_, narrow(port), narrow(bit), narrow(state)));
}

Answer<int> CardAccess::debounce_read(int port) {
  std::int16_t code = 0;
  return answer("QL60258_debounce_time_read",
                driver_.QL60258_debounce_time_read(card_, narrow(port), &code),
                [&] { return int{code}; });
}

Answer<Done> CardAccess::debounce_set(int port, int code) {
  return checked("QL60258_debounce_time_set",
                 driver_.QL60258_debounce_time_set(card_, narrow(port), narrow(code)));
}

Answer<int> CardAccess::mask_read(IrqSource source) {
  std::int16_t mask = 0;
  return answer("QL60258_IRQ_mask_read", driver_.QL60258_IRQ_mask_read(card_, source, &mask),
                [&] { return int{mask}; });
}

Answer<Done> CardAccess::mask_set(IrqSource source, int mask) {
  return checked("QL60258_IRQ_mask_set", driver_.QL60258_IRQ_mask_set(card_, source, narrow(mask)));
}

Answer<int> CardAccess::polarity_read() {
  std::int16_t polarity = 0;
  return answer("QL60258_IRQ_polarity_read", driver_.QL60258_IRQ_polarity_read(card_, &polarity),
                [&] { return int{polarity}; });
}

Answer<Done> CardAccess::polarity_set(int polarity) {
  return checked("QL60258_IRQ_polarity_set",
                 driver_.QL60258_IRQ_polarity_set(card_, narrow(polarity)));
}

Answer<int> CardAccess::status_read(IrqItem item) {
  std::int16_t value = 0;
  // Going through uint16_t first keeps the top bit as a value instead of a sign: a word of -32768
  // reads as 32768.
  return answer("QL60258_IRQ_status_read", driver_.QL60258_IRQ_status_read(card_, item, &value),
                [&] { return int{static_cast<std::uint16_t>(value)}; });
}

Answer<Done> CardAccess::link(IrqRoutine routine) {
  return checked("QL60258_IRQ_process_link", driver_.QL60258_IRQ_process_link(card_, routine));
}

// The pointer is passed straight to the driver; CardAccess keeps no copy of it and does nothing
// about its lifetime.
Answer<Done> CardAccess::enable(std::int32_t* cell) {
  return checked("QL60258_IRQ_enable", driver_.QL60258_IRQ_enable(card_, cell));
}

Answer<Done> CardAccess::disable() {
  return checked("QL60258_IRQ_disable", driver_.QL60258_IRQ_disable(card_));
}

Answer<std::uint32_t> CardAccess::tc_read(TcRegister reg) {
  std::int32_t value = 0;
  // bit_cast keeps all 32 bits, so a register the driver returns as -1 reads as 4294967295.
  return answer("QL60258_TC_read", driver_.QL60258_TC_read(card_, reg, &value),
                [&] { return std::bit_cast<std::uint32_t>(value); });
}

// The reverse of tc_read: values above 2147483647 reach the driver as negative int32 with the same
// bits.
Answer<Done> CardAccess::tc_set(TcRegister reg, std::uint32_t value) {
  return checked("QL60258_TC_set",
                 driver_.QL60258_TC_set(card_, reg, std::bit_cast<std::int32_t>(value)));
}

Answer<Done> CardAccess::timer_set(std::uint32_t time_constant) {
  return checked("QL60258_timer_set",
                 driver_.QL60258_timer_set(card_, std::bit_cast<std::int32_t>(time_constant)));
}

Answer<Done> CardAccess::timer_start() {
  return checked("QL60258_timer_start", driver_.QL60258_timer_start(card_));
}

Answer<Done> CardAccess::timer_stop() {
  return checked("QL60258_timer_stop", driver_.QL60258_timer_stop(card_));
}

}  // namespace ql::io
