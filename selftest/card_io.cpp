/*
 * Calls the driver routines of one card, always passing the card number this object was built
 * with, and turns every non-zero status into a thrown DriverFailure that names the routine.
 * Arguments go down narrowed to 16 bits or bit-cast to 32, and each read passes a zeroed local by
 * pointer and hands the result back as a plain number. The methods share no state beyond the
 * driver and card number, so any order of calls the card needs is left to the caller.
 */
#include "selftest/card_io.h"

#include <bit>

namespace ql::selftest {

namespace {

// The routine is named by its exported name, checked when the code compiles.
void check(RoutineName routine, Status32 status) {
  // Any non-zero status is a failure, and it is kept unchanged for the report text.
  if (status != 0) throw DriverFailure{routine, status};
}

// Under C++20 (the file uses std::bit_cast) this keeps the low 16 bits: 70000 goes down as 4464.
std::int16_t narrow(int value) {
  return static_cast<std::int16_t>(value);
}

}  // namespace

std::string DriverFailure::text() const {
  return std::string(routine.name()) + " returned " + std::to_string(status);
}

void CardIo::info(std::int32_t& first, std::int32_t& second) {
  check("QL60258_info", driver_.QL60258_info(card_, &first, &second));
}

int CardIo::config_read() {
  std::int16_t word = 0;
  check("QL60258_config_read", driver_.QL60258_config_read(card_, &word));
  // The 16-bit word widens with its sign, so a word with bit 15 set comes back negative.
  return word;
}

void CardIo::config_set(int word) {
  check("QL60258_config_set", driver_.QL60258_config_set(card_, narrow(word)));
}

int CardIo::port_read(int port) {
  std::int16_t value = 0;
  check("QL60258_port_read", driver_.QL60258_port_read(card_, narrow(port), &value));
  // Masking to 8 bits also drops the sign a negative int16 carries: a driver value of -1 reads as
  // 255.
  return value & 0xFF;
}

void CardIo::port_set(int port, int value) {
  check("QL60258_port_set", driver_.QL60258_port_set(card_, narrow(port), narrow(value)));
}

int CardIo::point_read(int port, int bit) {
  std::int16_t state = 0;
  check("QL60258_point_read", driver_.QL60258_point_read(card_, narrow(port), narrow(bit), &state));
  // Any non-zero state reads as 1, so callers can compare with 0 and 1 only.
  return state != 0 ? 1 : 0;
}

void CardIo::point_set(int port, int bit, int state) {
  check("QL60258_point_set",
        driver_.QL60258_point_set(card_, narrow(port), narrow(bit), narrow(state)));
}

int CardIo::debounce_read(int port) {
  std::int16_t code = 0;
  check("QL60258_debounce_time_read",
        driver_.QL60258_debounce_time_read(card_, narrow(port), &code));
  return code;
}

void CardIo::debounce_set(int port, int code) {
  check("QL60258_debounce_time_set",
        driver_.QL60258_debounce_time_set(card_, narrow(port), narrow(code)));
}

int CardIo::mask_read(IrqSource source) {
  std::int16_t mask = 0;
  check("QL60258_IRQ_mask_read", driver_.QL60258_IRQ_mask_read(card_, source, &mask));
  return mask;
}

void CardIo::mask_set(IrqSource source, int mask) {
  check("QL60258_IRQ_mask_set", driver_.QL60258_IRQ_mask_set(card_, source, narrow(mask)));
}

int CardIo::polarity_read() {
  std::int16_t polarity = 0;
  check("QL60258_IRQ_polarity_read", driver_.QL60258_IRQ_polarity_read(card_, &polarity));
  return polarity;
}

void CardIo::polarity_set(int polarity) {
  check("QL60258_IRQ_polarity_set", driver_.QL60258_IRQ_polarity_set(card_, narrow(polarity)));
}

int CardIo::status_read(IrqItem item) {
  std::int16_t value = 0;
  check("QL60258_IRQ_status_read", driver_.QL60258_IRQ_status_read(card_, item, &value));
  return value;
}

void CardIo::link(IrqRoutine routine) {
  check("QL60258_IRQ_process_link", driver_.QL60258_IRQ_process_link(card_, routine));
}

void CardIo::enable(std::int32_t* cell) {
  check("QL60258_IRQ_enable", driver_.QL60258_IRQ_enable(card_, cell));
}

void CardIo::disable() {
  check("QL60258_IRQ_disable", driver_.QL60258_IRQ_disable(card_));
}

std::uint32_t CardIo::tc_read(TcRegister reg) {
  std::int32_t value = 0;
  check("QL60258_TC_read", driver_.QL60258_TC_read(card_, reg, &value));
  // bit_cast keeps the bit pattern, so a driver value of -1 comes back as 0xFFFFFFFF, with no sign
  // extension.
  return std::bit_cast<std::uint32_t>(value);
}

void CardIo::tc_set(TcRegister reg, std::uint32_t value) {
  // The reverse of tc_read: 0xFFFFFFFF goes down as -1.
  check("QL60258_TC_set", driver_.QL60258_TC_set(card_, reg, std::bit_cast<std::int32_t>(value)));
}

void CardIo::timer_set(std::uint32_t time_constant) {
  check("QL60258_timer_set",
        driver_.QL60258_timer_set(card_, std::bit_cast<std::int32_t>(time_constant)));
}

void CardIo::timer_start() {
  check("QL60258_timer_start", driver_.QL60258_timer_start(card_));
}

void CardIo::timer_stop() {
  check("QL60258_timer_stop", driver_.QL60258_timer_stop(card_));
}

}  // namespace ql::selftest
