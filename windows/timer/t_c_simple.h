// The Timer window: the card's 32-bit timer/counter. The operator loads its time constant (the
// preload), starts, halts and clears it, watches the running counter, its period and the count of
// TC interrupts, and reads or writes the three TC registers one by one.
//
// Every driver call of the window addresses the card global().card_no, read once at the start of
// each handler or procedure; the window never reads the main window's card selector.
//
// The time constant is an unsigned 32-bit count that travels to and from the driver as a signed
// 32-bit integer: a value above 2147483647 is written as its value minus 4294967296, and a value
// read back negative is shown as its value plus 4294967296 (read_range_lng).
//
// Refusals of this window (each one shown in the message box, nothing written to the card):
// - SetTimerValue, with TC interrupts on and a time constant below 65536: kPreloadWarning.
//   Interrupts that come faster than one per 65.537 ms swamp the program, so such a time
//   constant is never written while TC interrupts are on. "On" is what the Interrupt window's tc1
//   and enable_irq say when both are ticked, and also what the panel has done to the card
//   (tc_interrupts_on): a card the panel enabled with its TC mask on counts as on until the panel
//   disables it or clears the mask, also when the Interrupt window has been closed and re-created
//   with its boxes unticked. Either one saying on is enough to refuse.
// - SetTimerValue, below 0: kBelowZero and the preload box becomes "0"; 4294967296 or more:
//   kOverflow and the box becomes "4294967295".
// - SetTimerValue with a number between 2147483647 and 2147483647.5 (only a program can put such a
//   text into the 10-character box): it is in range, yet its signed twin rounds to -2147483649,
//   which no 32-bit cell holds. kNot32Bit; the box keeps its text.
//   (A number from 4294967295.5 up to 4294967296 rounds to 0 through its twin and is written as 0,
//   the same wrap the card's own 32-bit count makes.)
// - Set_TC on TC_CONTROL: a number above 1 (after taking the signed twin) brings
//   kTcControlAboveOne. The values admitted below that are written to the control register with
//   QL60258_TC_set(card, 0, v) only when the typed number rounds to 0 (stop) or 1 (start); a
//   negative number, a text without a number, or a number that only the twin brings down to 0 or
//   1 (4294967296, 4294967297) is refused with kTcControlRange instead of writing something the
//   operator did not type. A 1 starts the timer, so it passes the same interrupt-rate rule as
//   Start first (below); a 0 stops it and is never refused.
// - Set_TC on TIMER: a text that is no number from 0 to 4294967295 (negative, 4294967296 or more,
//   or no number at all) is refused with kTimerRange; the counter is left as it is.
// - Start, with TC interrupts on (as above) and the card holding a time constant below 65536:
//   kPreloadWarning; the timer is not started (start_allowed, the one check before anything
//   starts the timer). Clear writes 0 without that test: it stops the timer first.
//
// Texts are read by their leading number ('12abc' is 12, a text without a number is 0, except
// where a refusal above says otherwise) and whole values are rounded half to even. Read_TC and
// Set_TC with no register chosen do nothing; only a program can clear the selector, and Load
// always selects TC_CONTROL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cached_text.h"
#include "core/status.h"
#include "runtime/model/controls.h"
#include "runtime/model/window.h"

namespace ql {

class Panel;

namespace timer_window {

inline constexpr std::string_view kPreloadWarning =
    "Warning:To preload system hanged use time constant greater than 65535";
inline constexpr std::string_view kBelowZero = "Your data is smaller than 0";
inline constexpr std::string_view kOverflow = "Your data is overflow";
inline constexpr std::string_view kNot32Bit =
    "Your data can not be written as a 32-bit time constant";
inline constexpr std::string_view kTcControlAboveOne =
    "We use TC_CONTROL to be smaller than equaling one";
inline constexpr std::string_view kTcControlRange = "TC_CONTROL takes 0 (stop) or 1 (start)";
inline constexpr std::string_view kTimerRange = "TIMER takes a number from 0 to 4294967295";

// The smallest time constant allowed while TC interrupts are on.
inline constexpr double kLowestInterruptPreload = 65536;

}  // namespace timer_window

class TcSimple : public rt::Window {
 public:
  explicit TcSimple(Panel& panel);

  // Procedures of the window.
  // Writes the preload box to the card as the time constant, after the range and interrupt-rate
  // checks described above.
  void SetTimerValue();
  // Reads the card's time constant into the preload box.
  void load_timer();
  // The unsigned view of a 32-bit register value: temp + 4294967296 when temp is negative.
  static double read_range_lng(std::int32_t temp);

  // ---- Controls, in the order of the layout. Frame1 and Label1 are arrays of which only these
  // members exist.
  rt::Frame Frame1_0;
  rt::Label Label1_4;
  rt::Label Txt_current0;
  rt::Label Label4;
  rt::Label Label3;
  rt::TextBox reload_value0;
  rt::Button Cmd_set0;
  rt::Label Label2;
  rt::Label t;
  rt::Button start_tc;
  rt::Button stop_tc;
  rt::Frame Frame2;
  rt::Label Index;
  rt::ListSelector set_tc;
  rt::Button com_read_tc;
  rt::Label Label1_0;
  rt::TextBox text_tc_data;
  rt::Button com_set_tc;
  rt::Button clear;
  rt::Timer Timer1;
  rt::Label TC_label;
  rt::Label tc_irq;
  rt::CheckBox chk_exit;

 protected:
  void Load() override;

 private:
  void wire_handlers();

  void Cmd_set0_Click();
  void reload_value0_KeyPress(int& key_code);
  void start_tc_Click();
  void stop_tc_Click();
  void clear_Click();
  void Timer1_Timer();
  void com_read_tc_Click();
  void com_set_tc_Click();
  void chk_exit_Click();

  // Set_TC on the two registers written directly.
  void set_tc_control(CardNo card, std::string_view text, double twin);
  void set_tc_timer(CardNo card, std::string_view text, double twin);

  // The interrupt-rate rule before anything starts the timer ("Start TC", and Set_TC writing 1
  // to TC_CONTROL): reads the time constant the card holds (its status stored in last_status,
  // not reported), then tc1 and enable_irq. With TC interrupts on (tc_interrupts_on) and a time
  // constant below 65536 it shows kPreloadWarning and returns false; the caller then writes
  // nothing.
  bool start_allowed(CardNo card);
  // True when TC interrupts of `card` can be on: the Interrupt window has both the TC interrupt
  // mask and the interrupt enable ticked, or the panel has enabled the card's interrupt with its
  // TC mask on and not switched either off since (IrqRecord). Reads tc1, then enable_irq, which
  // creates that window if it does not exist; makes no driver call of its own.
  bool tc_interrupts_on(CardNo card);
  // Stores the status in last_status and shows a nonzero one on the main window.
  void store_and_report(StatusCode status);
  void report(StatusCode status);
  void message(std::string_view prompt);

  Panel& panel_;
  // The monitor's texts, made again only when their values change.
  CachedText<std::int32_t> count_text_;
  CachedText<std::int32_t> counter_text_;
  CachedText<std::int32_t> period_text_;
};

}  // namespace ql
