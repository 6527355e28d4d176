// The fault sweep: every driver routine failing with a range of statuses, once from before
// start-up and once from a call on while the panel runs with every window open, AUTO walking and
// interrupts counting. Each row checks that the panel does what its failure rules say for that
// routine (a message box, the error text, the end of the program, or nothing), that it never
// hangs and never opens a second message box while one is open, and that it works again once the
// card answers again: the error text gives way to "0", the interrupt counter moves, AUTO walks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversions.h"
#include "core/status.h"
#include "tests/support/panel_harness.h"
#include "tests/support/row_names.h"
#include "tests/support/trace_matchers.h"

namespace ql {
namespace {

using test::CallTo;
using test::lines_matching;
using test::PanelHarness;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// What a failing routine makes visible.
enum class Outcome {
  EndsProgram,  // the error message box, then the program ends
  MessageBox,   // the error message box, and the panel goes on
  ErrorText,    // the error text on the main window
  Nothing,      // nothing: the status is stored, ignored, or the routine is not called
};

// What the operator does once the routine fails, so that the panel calls it. Periodic work (the
// input monitor, the status refresh, the counter monitor, the AUTO walk) needs no action.
enum class Action {
  None,
  PickCard,            // picks the current card from the selector's list
  PortToInput,         // sets "Port0" to "Input Mode"
  ChooseDebounce,      // chooses "1 KHz" for "Port0"
  ClickDioMask,        // ticks "IN 01" of the DIO interrupt mask
  ClickPolarity,       // ticks the polarity box of IN 00
  ReEnable,            // unticks "Enable_IRQ" and ticks it again
  SetTimeConstant,     // "Set timer" with a safe time constant
  StartTimer,          // "Start TC"
  StopTimer,           // "Stop TC"
  WriteTimerRegister,  // "Set_TC" on "TIMER"
};

struct RoutineRules {
  std::string_view routine;
  // Failing from before start-up.
  Outcome at_start_up;
  int start_up_boxes = 0;  // message boxes that start-up shows, one after the other
  int exit_code = 0;       // EndsProgram: the program's exit status
  bool closes = false;     // EndsProgram: the driver is closed before the end
  // Failing from a call on, while the panel runs.
  Action action = Action::None;
  Outcome running = Outcome::Nothing;
  int running_boxes = 0;
  // The card's interrupt stays linked, enabled and masked through the failure, so the counter
  // moves again without the operator's help. False where the failure rules themselves switch
  // something off (a mask read that fails clears the boxes, which write the masks back; an enable
  // that fails leaves the card disabled); the operator then ticks the boxes again.
  bool interrupts_survive = true;
};

// Per routine, in the order of kRoutineNames.
const RoutineRules kRules[] = {
    {.routine = "QL60258_initial",
     .at_start_up = Outcome::EndsProgram,
     .start_up_boxes = 1,
     .exit_code = kExitDriverInitFailed,
     .closes = true},
    {.routine = "QL60258_close", .at_start_up = Outcome::Nothing},
    // A card that does not answer the probe is skipped without a message; start-up goes on with
    // card 0.
    {.routine = "QL60258_info",
     .at_start_up = Outcome::Nothing,
     .action = Action::PickCard,
     .running = Outcome::MessageBox,
     .running_boxes = 1},
    // At a card change the configuration read is neither stored nor shown.
    {.routine = "QL60258_config_read",
     .at_start_up = Outcome::EndsProgram,
     .start_up_boxes = 1,
     .exit_code = kExitConfigReadFailed,
     .closes = false,
     .action = Action::PickCard,
     .running = Outcome::Nothing},
    // Start-up writes one whole word; while AUTO runs, the operator's change and the next tick's
    // change back each write one.
    {.routine = "QL60258_config_set",
     .at_start_up = Outcome::MessageBox,
     .start_up_boxes = 1,
     .action = Action::PortToInput,
     .running = Outcome::MessageBox,
     .running_boxes = 2},
    {.routine = "QL60258_port_read", .at_start_up = Outcome::Nothing},
    {.routine = "QL60258_port_set", .at_start_up = Outcome::Nothing},  // results ignored
    {.routine = "QL60258_point_read",
     .at_start_up = Outcome::ErrorText,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_point_set",
     .at_start_up = Outcome::Nothing,
     .running = Outcome::ErrorText},
    // Each of the six default debounce writes opens its own box, one after the other.
    {.routine = "QL60258_debounce_time_set",
     .at_start_up = Outcome::MessageBox,
     .start_up_boxes = 6,
     .action = Action::ChooseDebounce,
     .running = Outcome::MessageBox,
     .running_boxes = 1},
    {.routine = "QL60258_debounce_time_read", .at_start_up = Outcome::Nothing},
    {.routine = "QL60258_IRQ_mask_set",
     .at_start_up = Outcome::Nothing,
     .action = Action::ClickDioMask,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_IRQ_mask_read",
     .at_start_up = Outcome::ErrorText,
     .action = Action::PickCard,
     .running = Outcome::ErrorText,
     .interrupts_survive = false},
    // While interrupts come, the service routine's reads fail silently and the card waits for
    // its status to be read; the refresh then polls and reports.
    {.routine = "QL60258_IRQ_status_read",
     .at_start_up = Outcome::ErrorText,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_IRQ_polarity_set",
     .at_start_up = Outcome::Nothing,
     .action = Action::ClickPolarity,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_IRQ_polarity_read",
     .at_start_up = Outcome::ErrorText,
     .action = Action::PickCard,
     .running = Outcome::ErrorText},
    // The card keeps the routine linked before, so its interrupts still arrive.
    {.routine = "QL60258_IRQ_process_link",
     .at_start_up = Outcome::Nothing,
     .action = Action::ReEnable,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_IRQ_enable",
     .at_start_up = Outcome::Nothing,
     .action = Action::ReEnable,
     .running = Outcome::ErrorText,
     .interrupts_survive = false},
    {.routine = "QL60258_IRQ_disable",
     .at_start_up = Outcome::Nothing,
     .action = Action::ReEnable,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_TC_read",
     .at_start_up = Outcome::ErrorText,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_TC_set",
     .at_start_up = Outcome::Nothing,
     .action = Action::WriteTimerRegister,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_timer_set",
     .at_start_up = Outcome::Nothing,
     .action = Action::SetTimeConstant,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_timer_start",
     .at_start_up = Outcome::Nothing,
     .action = Action::StartTimer,
     .running = Outcome::ErrorText},
    {.routine = "QL60258_timer_stop",
     .at_start_up = Outcome::Nothing,
     .action = Action::StopTimer,
     .running = Outcome::ErrorText},
};

constexpr Status32 kStatuses[] = {1, 5, -1, 32767, -32768};

enum class Phase { AtStartUp, WhileRunning };

struct SweepRow {
  const RoutineRules* rules;
  Status32 status;
  Phase phase;
};

std::string row_label(const SweepRow& row) {
  std::string_view name = row.rules->routine;
  name.remove_prefix(std::string_view("QL60258_").size());
  return test::row_name(name) + "_" + test::spelled(std::to_string(row.status)) +
         (row.phase == Phase::AtStartUp ? "_AtStartUp" : "_WhileRunning");
}
void PrintTo(const SweepRow& row, std::ostream* out) {
  *out << row_label(row);
}

std::vector<SweepRow> sweep_rows() {
  std::vector<SweepRow> rows;
  for (const Phase phase : {Phase::AtStartUp, Phase::WhileRunning}) {
    for (const RoutineRules& rules : kRules) {
      for (const Status32 status : kStatuses) rows.push_back({&rules, status, phase});
    }
  }
  return rows;
}

// The time constant the timer runs with: a period of 100 ms, well above the interrupt-rate limit.
constexpr std::int32_t kSafeTimeConstant = 99999;
// How long the operator takes to read a message box and press OK.
constexpr std::int64_t kBoxHeldMs = 700;
// How long the failure lasts.
constexpr std::int64_t kFaultMs = 2000;
// The error text gives way to "0" 5000 ms after the last report; one monitor tick of margin.
constexpr std::int64_t kErrorClearedMs = 5000 + 200;
// A bound far above what the panel calls in normal running (the input monitor alone makes 240
// calls a second): more means something runs away.
constexpr std::int64_t kMostCallsPerSecond = 1000;

class FaultSweep : public ::testing::TestWithParam<SweepRow> {
 protected:
  void SetUp() override {
    // The operator reads every box for a while: the clocks run meanwhile, and no timer may open
    // another box on top of it.
    h.messages.while_open = [this](std::string_view) { h.advance(kBoxHeldMs); };
  }

  const RoutineRules& rules() const { return *GetParam().rules; }
  Status32 status() const { return GetParam().status; }
  std::string failure_text() const { return error_text(to_status(status())); }

  void plant_failure() {
    ASSERT_TRUE(h.backdoor().fail(rules().routine, status(), sim::FaultRepeat::Always));
  }

  // Every window open, the DIO and TC interrupt masks set, the interrupt linked and enabled, the
  // timer running at a safe rate, AUTO walking. Also what the operator does to set things going
  // again after a failure switched some of it off.
  void run_everything() {
    FrmMain& main = h.main();
    FrmInterrupt& irq = h.interrupt();
    TcSimple& timer = h.timer();
    // No card answered the probe: the panel runs on card 0, but an empty selector names no
    // interrupt link cell, so the operator types the number in.
    if (main.ID.text().empty()) main.ID.user_edit("0");
    main.Interrupt.user_click();
    main.Timer.user_click();
    if (irq.dio_in[0].value() == 0) irq.dio_in[0].user_click();
    if (irq.tc1.value() == 0) irq.tc1.user_click();
    if (irq.enable_irq.value() != 0) irq.enable_irq.user_click();
    irq.enable_irq.user_click();
    timer.reload_value0.user_edit(std::to_string(kSafeTimeConstant));
    timer.Cmd_set0.user_click();
    timer.start_tc.user_click();
    if (main.chkAuto.value() == 0) main.chkAuto.user_click();
  }

  void act() {
    FrmMain& main = h.main();
    FrmInterrupt& irq = h.interrupt();
    TcSimple& timer = h.timer();
    switch (rules().action) {
      case Action::None:
        break;
      case Action::PickCard:
        main.ID.user_pick(static_cast<int>(main.ID.items().size()) - 1);
        break;
      case Action::PortToInput:
        main.switch_[0].user_select(0);
        break;
      case Action::ChooseDebounce:
        main.cboDebounce[0].user_select(3);
        break;
      case Action::ClickDioMask:
        irq.dio_in[1].user_click();
        break;
      case Action::ClickPolarity:
        irq.pol_1[0].user_click();
        break;
      case Action::ReEnable:
        irq.enable_irq.user_click();
        irq.enable_irq.user_click();
        break;
      case Action::SetTimeConstant:
        timer.reload_value0.user_edit(std::to_string(kSafeTimeConstant));
        timer.Cmd_set0.user_click();
        break;
      case Action::StartTimer:
        timer.start_tc.user_click();
        break;
      case Action::StopTimer:
        timer.stop_tc.user_click();
        break;
      case Action::WriteTimerRegister:
        timer.set_tc.user_select(kTcTimer);
        timer.text_tc_data.user_edit("1000");
        timer.com_set_tc.user_click();
        break;
    }
  }

  const std::string& error() { return h.main().error.caption_now(); }
  std::int32_t tc_count() { return h.global.tc_irq_count[card_slot()].load(); }
  std::size_t card_slot() { return static_cast<std::size_t>(h.global.card_no.load()); }

  // The point whose output box AUTO has ticked, -1 for none.
  int walking_point() {
    for (int n = 0; n < kPointCount; ++n) {
      if (h.main().OutP[static_cast<std::size_t>(n)].value_now() != 0) return n;
    }
    return -1;
  }
  bool high_on_card(int point) {
    const auto card = h.backdoor().inspect(h.global.card_no.load());
    return card && point >= 0 &&
           (card->latches[static_cast<std::size_t>(point / kBitsPerPort)] >> point % kBitsPerPort &
            1U) != 0;
  }

  // Lets `ms` pass and checks that the calls made meanwhile stay within the bound.
  void run_for(std::int64_t ms) {
    const std::int64_t from = h.time.now_ms();
    h.take_calls();
    h.advance(ms);
    const auto seconds = std::max<std::int64_t>(1, (h.time.now_ms() - from + 999) / 1000);
    EXPECT_LE(static_cast<std::int64_t>(h.take_calls().size()), kMostCallsPerSecond * seconds)
        << "the panel ran away while the card failed";
  }

  // The panel works: no error text, no box, the TC interrupt counter moves, AUTO walks and the
  // card follows it.
  void expect_everything_runs(std::string_view when) {
    SCOPED_TRACE(when);
    const std::int32_t count_before = tc_count();
    const int point_before = walking_point();
    run_for(1000);
    EXPECT_EQ(error(), "0");
    EXPECT_THAT(h.take_messages(), IsEmpty());
    EXPECT_GT(tc_count(), count_before) << "the TC interrupt counter stands still";
    const int point = walking_point();
    EXPECT_NE(point, point_before) << "AUTO does not walk";
    EXPECT_TRUE(high_on_card(point)) << "the card does not follow AUTO at point " << point;
    EXPECT_EQ(h.timer().TC_label.caption_now(),
              "TC Counter : " + dec_text(std::int64_t{tc_count()}));
  }

  // What the failure made visible, with `boxes` message boxes expected for Outcome::MessageBox.
  void expect_outcome(Outcome outcome, int boxes) {
    const std::vector<std::string> prompts = h.take_messages();
    switch (outcome) {
      case Outcome::MessageBox:
        EXPECT_THAT(prompts, ElementsAreArray(std::vector<std::string>(
                                 static_cast<std::size_t>(boxes), failure_text())));
        EXPECT_EQ(error(), "0") << "the message box does not touch the error text";
        break;
      case Outcome::ErrorText:
        EXPECT_THAT(prompts, IsEmpty());
        EXPECT_EQ(error(), failure_text());
        break;
      case Outcome::Nothing:
        EXPECT_THAT(prompts, IsEmpty());
        EXPECT_EQ(error(), "0");
        break;
      case Outcome::EndsProgram:
        ADD_FAILURE() << "the program was expected to end";
        break;
    }
    EXPECT_LE(h.messages.most_open, 1) << "a message box came up over another";
  }

  // The failure clears; after the operator has set going what the failure rules switched off,
  // the error text gives way and everything runs again.
  void expect_recovery(bool operator_restarts) {
    h.backdoor().clear_faults();
    if (operator_restarts) run_everything();
    run_for(kErrorClearedMs);
    expect_everything_runs("after the card answers again");
  }

  void sweep_at_start_up() {
    plant_failure();
    const bool started = h.start();
    if (rules().at_start_up == Outcome::EndsProgram) {
      EXPECT_FALSE(started);
      EXPECT_EQ(h.runtime.exit_code(), rules().exit_code);
      EXPECT_THAT(h.take_messages(), ElementsAreArray({failure_text()}));
      EXPECT_LE(h.messages.most_open, 1);
      EXPECT_EQ(lines_matching(h.take_calls(), CallTo("QL60258_close")).size(),
                rules().closes ? 1U : 0U);
      h.advance(kFaultMs);
      EXPECT_THAT(h.take_calls(), IsEmpty()) << "nothing runs after the end";
      EXPECT_THAT(h.take_messages(), IsEmpty());
      return;
    }
    ASSERT_TRUE(started) << "start-up ended the program";
    run_for(kFaultMs);
    expect_outcome(rules().at_start_up, rules().start_up_boxes);
    expect_recovery(true);
  }

  void sweep_while_running() {
    ASSERT_TRUE(h.start());
    run_everything();
    expect_everything_runs("before the failure");

    plant_failure();
    act();
    run_for(kFaultMs);
    expect_outcome(rules().running, rules().running_boxes);
    expect_recovery(!rules().interrupts_survive);
  }

  PanelHarness h;
};

TEST_P(FaultSweep, FollowsTheFailureRulesAndRecovers) {
  if (GetParam().phase == Phase::AtStartUp) {
    sweep_at_start_up();
  } else {
    sweep_while_running();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRoutine, FaultSweep, ::testing::ValuesIn(sweep_rows()),
                         test::RowLabel{});

TEST(FaultSweepTable, HasOneRowPerRoutineInTheDriversOrder) {
  std::vector<std::string_view> routines;
  for (const RoutineRules& rules : kRules) routines.push_back(rules.routine);
  EXPECT_THAT(routines, ElementsAreArray(kRoutineNames));
}

}  // namespace
}  // namespace ql
