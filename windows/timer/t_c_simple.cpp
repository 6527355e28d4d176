// The Timer window's handlers and procedures: the time constant, start, stop and clear, the
// 100 ms counter monitor and the TC register frame.
#include "windows/timer/t_c_simple.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/conversions.h"
#include "core/global_state.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/panel.h"

namespace ql {

namespace {

using namespace timer_window;

constexpr double kLargestUnsigned32 = kTwoPow32 - 1;

// The interrupt-rate rule for starting the timer, on its inputs alone: with TC interrupts on, a
// time constant below 65536 would raise them faster than one per 65.537 ms and swamp the program.
bool start_floods_interrupts(bool tc_interrupts_on, std::int32_t time_constant) {
  return tc_interrupts_on && TcSimple::read_range_lng(time_constant) < kLowestInterruptPreload;
}

// The period is a whole number of microseconds, (time constant + 1). Dividing that count by 10^6
// gives the double nearest to the exact decimal number of seconds, which the pattern reads back
// as that decimal, so a tie such as 50 us (0.00005 s) rounds up as written. Multiplying by
// 0.000001 instead lands a third of the ties just below them (50 * 0.000001 is 4.9999...e-05).
std::string period_caption(std::int32_t time_constant) {
  const double microseconds = TcSimple::read_range_lng(time_constant) + 1;
  return "T =" + format_text(microseconds / 1e6, "0.0000") + "S";
}

}  // namespace

void TcSimple::wire_handlers() {
  Cmd_set0.on_click = [this] { Cmd_set0_Click(); };
  reload_value0.on_key_press = [this](int& key_code) { reload_value0_KeyPress(key_code); };
  start_tc.on_click = [this] { start_tc_Click(); };
  stop_tc.on_click = [this] { stop_tc_Click(); };
  clear.on_click = [this] { clear_Click(); };
  Timer1.on_tick = [this] { Timer1_Timer(); };
  com_read_tc.on_click = [this] { com_read_tc_Click(); };
  com_set_tc.on_click = [this] { com_set_tc_Click(); };
  chk_exit.on_click = [this] { chk_exit_Click(); };
}

// ---- Reporting

void TcSimple::report(StatusCode status) {
  panel_.interrupt().error_code(status);
}

void TcSimple::store_and_report(StatusCode status) {
  panel_.global().last_status = status;
  report(status);
}

void TcSimple::message(std::string_view prompt) {
  panel_.runtime().message_box(prompt);
}

bool TcSimple::start_allowed(CardNo card) {
  Global& g = panel_.global();
  // The test is on the time constant the card holds, not on a text typed but not yet set.
  std::int32_t time_constant = 0;
  g.last_status = to_status(panel_.driver().QL60258_TC_read(card, kTcPreload, &time_constant));
  if (start_floods_interrupts(tc_interrupts_on(card), time_constant)) {
    message(kPreloadWarning);
    return false;
  }
  return true;
}

bool TcSimple::tc_interrupts_on(CardNo card) {
  // Both boxes are read on every call, in this order, whatever the first one holds (reading them
  // may create the Interrupt window, whose Read_irq then writes the card's TC mask back).
  const int mask = panel_.interrupt().tc1.value();
  const int enabled = panel_.interrupt().enable_irq.value();
  // The boxes, or what the panel has done to the card: a re-created Interrupt window shows its
  // boxes unticked while the card it left enabled goes on interrupting.
  return (mask == 1 && enabled == 1) || panel_.irq_record().tc_interrupts_on(card);
}

// ---- Creation and exit

void TcSimple::Load() {
  set_tc.set_list_index(kTcControl);
  load_timer();
}

void TcSimple::load_timer() {
  const CardNo card = panel_.global().card_no;
  std::int32_t value = 0;
  store_and_report(to_status(panel_.driver().QL60258_TC_read(card, kTcPreload, &value)));
  // Written whatever the status: a value the driver left alone shows as "0".
  reload_value0.set_text(plain_dec_text(read_range_lng(value)));
}

double TcSimple::read_range_lng(std::int32_t temp) {
  return to_unsigned32(temp);
}

void TcSimple::chk_exit_Click() {
  hide();
  // Unticking runs this handler once more; it then finds the window hidden and the box at 0.
  chk_exit.set_value(0);
}

// ---- Time constant, start, stop and clear

void TcSimple::SetTimerValue() {
  const CardNo card = panel_.global().card_no;
  const double v = parse_number(reload_value0.text());

  // The tests run in this order on the number as parsed, before any rounding: with TC interrupts
  // on, a negative number or an empty box brings the warning, not the range message.
  if (tc_interrupts_on(card) && v < kLowestInterruptPreload) {
    message(kPreloadWarning);
    return;
  }
  if (v >= 0 && v < kTwoPow32) {
    const std::optional<std::int32_t> time_constant = to_int32(to_signed32(v));
    if (!time_constant) {
      message(kNot32Bit);
      return;
    }
    // Reported only: last_status keeps the status of the window's last stored call.
    report(to_status(panel_.driver().QL60258_timer_set(card, *time_constant)));
    return;
  }
  if (v < 0) {
    message(kBelowZero);
    reload_value0.set_text("0");
    return;
  }
  message(kOverflow);
  reload_value0.set_text(plain_dec_text(kLargestUnsigned32));
}

void TcSimple::Cmd_set0_Click() {
  SetTimerValue();
}

void TcSimple::reload_value0_KeyPress(int& key_code) {
  // Enter sets the time constant; the key itself is left alone (every other key just types).
  if (key_code == rt::kKeyEnter) SetTimerValue();
}

void TcSimple::start_tc_Click() {
  const CardNo card = panel_.global().card_no;
  if (!start_allowed(card)) return;
  store_and_report(to_status(panel_.driver().QL60258_timer_start(card)));
}

void TcSimple::stop_tc_Click() {
  const CardNo card = panel_.global().card_no;
  store_and_report(to_status(panel_.driver().QL60258_timer_stop(card)));
}

void TcSimple::clear_Click() {
  const CardNo card = panel_.global().card_no;
  // The timer is stopped before 0 is written, so no interrupt-rate test applies; both calls are
  // made and reported whatever the first one returned.
  report(to_status(panel_.driver().QL60258_timer_stop(card)));
  report(to_status(panel_.driver().QL60258_timer_set(card, 0)));
  reload_value0.set_text("0");
  text_tc_data.set_text("0");
}

// ---- Counter monitor

void TcSimple::Timer1_Timer() {
  Global& g = panel_.global();
  const CardNo card = g.card_no;
  CardDriver& driver = panel_.driver();

  // A card number without a table slot has no count: it shows 0. The texts are made only when
  // their values change (the counter stands still while the timer is stopped).
  const std::int32_t count = load_slot(g.tc_irq_count, card_slot(card));
  TC_label.set_caption(count_text_.text_for(
      count, [](std::int32_t value) { return "TC Counter : " + dec_text(std::int64_t{value}); }));

  std::int32_t counter = 0;
  report(to_status(driver.QL60258_TC_read(card, kTcTimer, &counter)));
  Txt_current0.set_caption(counter_text_.text_for(
      counter, [](std::int32_t value) { return plain_dec_text(read_range_lng(value)); }));

  std::int32_t time_constant = 0;
  report(to_status(driver.QL60258_TC_read(card, kTcPreload, &time_constant)));
  t.set_caption(period_text_.text_for(time_constant, period_caption));
}

// ---- TC registers

void TcSimple::com_read_tc_Click() {
  const CardNo card = panel_.global().card_no;
  const int index = set_tc.list_index();
  if (index < 0) return;  // no register chosen (the window always selects one at creation)

  std::int32_t value = 0;
  report(
      to_status(panel_.driver().QL60258_TC_read(card, static_cast<std::int16_t>(index), &value)));
  const std::string text = plain_dec_text(read_range_lng(value));
  text_tc_data.set_text(text);
  if (set_tc.list_index() == kTcPreload) reload_value0.set_text(text);
}

void TcSimple::com_set_tc_Click() {
  const CardNo card = panel_.global().card_no;
  const std::string text = text_tc_data.text();
  const double twin = to_signed32(parse_number(text));

  switch (set_tc.list_index()) {
    case kTcControl:
      set_tc_control(card, text, twin);
      break;
    case kTcPreload:
      // The text itself, not the number: SetTimerValue parses it again under its own rules.
      reload_value0.set_text(text);
      SetTimerValue();
      break;
    case kTcTimer:
      set_tc_timer(card, text, twin);
      break;
    default:
      break;  // no register chosen
  }
}

void TcSimple::set_tc_control(CardNo card, std::string_view text, double twin) {
  if (twin > 1) {
    message(kTcControlAboveOne);
    return;
  }
  // Only what the operator typed is written: the twin must not turn 4294967296 into a stop.
  const std::optional<std::int32_t> typed = to_int32(parse_number(text));
  if (!has_leading_number(text) || !typed || (*typed != 0 && *typed != 1)) {
    message(kTcControlRange);
    return;
  }
  // Bit 0 of the control register runs the timer: 1 starts it, under the same interrupt-rate
  // rule as "Start TC"; 0 stops it, which needs no test.
  if (*typed == 1 && !start_allowed(card)) return;
  store_and_report(to_status(panel_.driver().QL60258_TC_set(card, kTcControl, *typed)));
}

void TcSimple::set_tc_timer(CardNo card, std::string_view text, double twin) {
  const double typed = parse_number(text);
  const std::optional<std::int32_t> value = to_int32(twin);
  if (!has_leading_number(text) || typed < 0 || typed > kLargestUnsigned32 || !value) {
    message(kTimerRange);
    return;
  }
  const auto reg = static_cast<std::int16_t>(set_tc.list_index());
  store_and_report(to_status(panel_.driver().QL60258_TC_set(card, reg, *value)));
}

}  // namespace ql
