// Picking a card from the main window's card selector: the sequence that brings the three windows
// in line with the picked card, its order, its failures and the interrupts of both cards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/panel_harness.h"
#include "tests/support/row_names.h"

namespace ql {
namespace {

using test::PanelHarness;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The panel starts on cards {2, 5} with card 5 selected; the tests pick card 2, entry 0.
constexpr CardNo kEarlier = 5;
constexpr CardNo kPicked = 2;
constexpr int kPickedEntry = 0;

std::string call(const std::string& routine, const std::string& arguments, int status = 0) {
  return "QL60258_" + routine + "(" + arguments + ") = " + std::to_string(status);
}

bool names_card(const std::string& line, CardNo card) {
  return line.find("(" + std::to_string(card) + ",") != std::string::npos ||
         line.find("(" + std::to_string(card) + ")") != std::string::npos;
}

std::vector<int> selector_entries(PanelHarness& h) {
  std::vector<int> entries;
  for (std::size_t p = 0; p < 6; ++p) entries.push_back(h.main().switch_[p].list_index());
  return entries;
}

std::vector<int> bits_of(int word) {
  std::vector<int> bits;
  for (int p = 0; p < 6; ++p) bits.push_back((word >> p) & 1);
  return bits;
}

std::vector<int> box_values(const rt::ControlArray<rt::CheckBox>& boxes) {
  std::vector<int> values;
  for (const auto& box : boxes) values.push_back(box->value());
  return values;
}

// Sets up the simulated cards through the driver itself (untraced) before the panel starts.
void before_start(PanelHarness& h, const std::function<void(sim::SimulatedCards&)>& setup) {
  ASSERT_EQ(h.sim.QL60258_initial(), 0);
  setup(h.sim);
  ASSERT_EQ(h.sim.QL60258_close(), 0);
}

void start(PanelHarness& h) {
  ASSERT_TRUE(h.start());
  ASSERT_EQ(h.main().ID.text(), "5");
  h.take_calls();
  h.take_messages();
}

// ---- The sequence

TEST(CardSelectionSequence, RunsItsStepsInOrderOnThePickedCardOnly) {
  PanelHarness h({kEarlier, kPicked});
  before_start(h, [](sim::SimulatedCards& cards) {
    cards.QL60258_TC_set(kPicked, kTcPreload, 65536);
    cards.QL60258_config_set(kPicked, 5);
  });
  start(h);

  h.main().ID.user_pick(kPickedEntry);

  const std::vector<std::string> calls = h.take_calls();
  ASSERT_GE(calls.size(), 6u);
  // Steps 1, 3 and 5 (the enable state matches the box: no link calls).
  EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              ElementsAre(call("TC_read", "2, 1, &65536"), call("IRQ_status_read", "2, 2, &0"),
                          call("info", "2, &55808, &56063")));
  // Step 6, Read_irq: the picked card's interrupt settings, read first and polarity last.
  const std::vector<std::string> read_irq(calls.begin() + 3, calls.end() - 2);
  ASSERT_FALSE(read_irq.empty());
  EXPECT_THAT(read_irq.front(), StartsWith("QL60258_IRQ_mask_read(2, 0, "));
  EXPECT_THAT(read_irq.back(), StartsWith("QL60258_IRQ_polarity_read(2, "));
  for (const std::string& line : read_irq) {
    EXPECT_THAT(line, StartsWith("QL60258_IRQ_"));
    EXPECT_TRUE(names_card(line, kPicked)) << line;
  }
  // Steps 7 and 8: the configuration read, then one complete write of it.
  EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()),
              ElementsAre(call("config_read", "2, &5"), call("config_set", "2, 5")));
  for (const std::string& line : calls) EXPECT_FALSE(names_card(line, kEarlier)) << line;

  EXPECT_EQ(h.global.card_no.load(), kPicked);
  EXPECT_EQ(h.main().ID.text(), " 2");
  EXPECT_EQ(h.main().LAddress.caption(), "Address : DA00-DAFF(H)");
  EXPECT_EQ(h.timer().reload_value0.text(), "65536");
  EXPECT_THAT(h.take_messages(), IsEmpty());
}

struct RefusedStep {
  const char* routine;
  const char* step;
};

std::string row_label(const RefusedStep& row) {
  return "Step" + test::row_name(row.step);
}
void PrintTo(const RefusedStep& row, std::ostream* out) {
  *out << row_label(row);
}

const RefusedStep kRefusedSteps[] = {
    {"QL60258_TC_read", "1, preload"},
    {"QL60258_IRQ_status_read", "3, enable state"},
    {"QL60258_info", "5, addresses"},
    {"QL60258_config_set", "8, the port modes"},
};

class CardNoDuringTheSequence : public ::testing::TestWithParam<RefusedStep> {};

TEST_P(CardNoDuringTheSequence, HoldsTheEarlierCardUntilTheLastStep) {
  const RefusedStep& c = GetParam();
  // Each routine refused for the picked card opens a box at its step; card_no is read there.
  PanelHarness h({kEarlier, kPicked});
  before_start(h, [](sim::SimulatedCards& cards) { cards.QL60258_config_set(kPicked, 5); });
  start(h);
  h.backdoor().fail(c.routine, 6, sim::FaultRepeat::Once, kPicked);
  std::vector<std::int16_t> card_no_at_box;
  h.messages.while_open = [&](std::string_view) {
    card_no_at_box.push_back(h.global.card_no.load());
  };

  h.main().ID.user_pick(kPickedEntry);

  EXPECT_THAT(h.take_messages(), ElementsAre("QL60258 Error   (Code# 6)"));
  EXPECT_THAT(card_no_at_box, ElementsAre(kEarlier));
  EXPECT_EQ(h.global.card_no.load(), kPicked);
}

INSTANTIATE_TEST_SUITE_P(CardSelectionSequence, CardNoDuringTheSequence,
                         ::testing::ValuesIn(kRefusedSteps), test::RowLabel{});

struct PickedPreload {
  std::int32_t preload;
  const char* shown;
};

std::string row_label(const PickedPreload& row) {
  return "Preload" + test::spelled(std::to_string(row.preload));
}
void PrintTo(const PickedPreload& row, std::ostream* out) {
  *out << row_label(row);
}

const PickedPreload kPickedPreloads[] = {
    {65536, "65536"}, {-1, "4294967295"},  // every bit set: the unsigned view
    {0, "0"},         {INT32_MIN, "2147483648"}, {INT32_MAX, "2147483647"},
};

class PickedCardsPreload : public ::testing::TestWithParam<PickedPreload> {};

TEST_P(PickedCardsPreload, IsPutInTheTimerWindow) {
  const PickedPreload& c = GetParam();
  PanelHarness h({kEarlier, kPicked});
  before_start(h, [&](sim::SimulatedCards& cards) {
    cards.QL60258_TC_set(kEarlier, kTcPreload, 77);
    cards.QL60258_TC_set(kPicked, kTcPreload, c.preload);
  });
  start(h);
  ASSERT_EQ(h.timer().reload_value0.text(), "77");

  h.main().ID.user_pick(kPickedEntry);

  EXPECT_EQ(h.timer().reload_value0.text(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(CardSelectionSequence, PickedCardsPreload,
                         ::testing::ValuesIn(kPickedPreloads), test::RowLabel{});

TEST(CardSelectionSequence, ShowsThePickedCardsInterruptSettingsAndLeavesThemOnTheCard) {
  PanelHarness h({kEarlier, kPicked});
  before_start(h, [](sim::SimulatedCards& cards) {
    cards.QL60258_IRQ_mask_set(kPicked, kIrqDio, 0b101);
    cards.QL60258_IRQ_mask_set(kPicked, kIrqTc, 1);
    cards.QL60258_IRQ_polarity_set(kPicked, 0b11);
  });
  start(h);
  ASSERT_EQ(h.interrupt().dio_in[0].value(), 0);

  h.main().ID.user_pick(kPickedEntry);

  EXPECT_THAT(box_values(h.interrupt().dio_in), ElementsAre(1, 0, 1, 0, 0, 0, 0, 0));
  EXPECT_THAT(box_values(h.interrupt().pol_1), ElementsAre(1, 1, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(h.interrupt().tc1.value(), 1);
  const auto picked = h.sim.backdoor().inspect(kPicked);
  EXPECT_EQ(picked->dio_mask, 0b101);
  EXPECT_TRUE(picked->tc_mask);
  EXPECT_EQ(picked->polarity, 0b11);
  const auto earlier = h.sim.backdoor().inspect(kEarlier);
  EXPECT_EQ(earlier->dio_mask, 0);
  EXPECT_FALSE(earlier->tc_mask);
  EXPECT_EQ(earlier->polarity, 0);
}

TEST(CardSelectionSequence, AfterwardsTheTimerWindowWorksOnThePickedCard) {
  PanelHarness h({kEarlier, kPicked});
  before_start(h,
               [](sim::SimulatedCards& cards) { cards.QL60258_TC_set(kPicked, kTcPreload, 1000); });
  start(h);

  h.main().ID.user_pick(kPickedEntry);
  h.take_calls();
  h.timer().start_tc.user_click();

  EXPECT_THAT(h.take_calls("QL60258_timer_start"), ElementsAre(call("timer_start", "2")));
  EXPECT_TRUE(h.sim.backdoor().inspect(kPicked)->timer_running);
  EXPECT_FALSE(h.sim.backdoor().inspect(kEarlier)->timer_running);
}

// ---- Port modes

struct ModeChange {
  std::int16_t shown;   // the earlier card's modes, in the selectors
  std::int16_t picked;  // the picked card's configuration
};

std::string row_label(const ModeChange& row) {
  return "Shown" + std::to_string(row.shown) + "_Picked" + std::to_string(row.picked);
}
void PrintTo(const ModeChange& row, std::ostream* out) {
  *out << row_label(row);
}

const ModeChange kModeChanges[] = {
    {48, 3}, {63, 0}, {0, 63}, {21, 42}, {1, 33}, {5, 5},  // the same word: nothing to write
    {0, 0},
};

class PickedCardsConfiguration : public ::testing::TestWithParam<ModeChange> {};

TEST_P(PickedCardsConfiguration, IsWrittenOnceAndWholeOrNotAtAll) {
  const ModeChange& c = GetParam();
  PanelHarness h({kEarlier, kPicked});
  before_start(h, [&](sim::SimulatedCards& cards) {
    cards.QL60258_config_set(kEarlier, c.shown);
    cards.QL60258_config_set(kPicked, c.picked);
  });
  start(h);
  ASSERT_EQ(selector_entries(h), bits_of(c.shown));

  h.main().ID.user_pick(kPickedEntry);

  // Never a mix of both cards' modes, which would drive the picked card's input lines.
  std::vector<std::string> expected;
  if (c.shown != c.picked) expected.push_back(call("config_set", "2, " + std::to_string(c.picked)));
  EXPECT_THAT(h.take_calls("QL60258_config_set"), ElementsAreArray(expected));
  EXPECT_EQ(h.sim.backdoor().inspect(kPicked)->config, c.picked);
  EXPECT_EQ(h.sim.backdoor().inspect(kEarlier)->config, c.shown);
  EXPECT_EQ(selector_entries(h), bits_of(c.picked));
  for (int n = 0; n < 48; ++n) {
    const auto i = static_cast<std::size_t>(n);
    const bool output = ((c.picked >> (n / 8)) & 1) != 0;
    const std::string label = std::to_string(n / 8) + std::to_string(n % 8);
    EXPECT_EQ(h.main().OutP[i].caption(), (output ? "OUT " : "Reg ") + label);
    EXPECT_EQ(h.main().Inp[i].visible(), !output);
  }
}

INSTANTIATE_TEST_SUITE_P(CardSelectionPorts, PickedCardsConfiguration,
                         ::testing::ValuesIn(kModeChanges), test::RowLabel{});

// ---- Failures

struct StepFailure {
  const char* routine;
  std::optional<std::string> message;  // the box shown, if any
  std::function<void(PanelHarness&)> setup;
  std::function<void(PanelHarness&)> check;
};

std::string row_label(const StepFailure& row) {
  return test::row_name(row.routine);
}
void PrintTo(const StepFailure& row, std::ostream* out) {
  *out << row_label(row);
}

const StepFailure kStepFailures[] = {
    {"QL60258_TC_read", "QL60258 Error   (Code# 6)", nullptr,
     [](PanelHarness& h) {
       // Written although the read failed, from the variable the refused read left at 0.
       EXPECT_EQ(h.timer().reload_value0.text(), "0");
       EXPECT_EQ(h.main().LAddress.caption(), "Address : DA00-DAFF(H)");
     }},
    {"QL60258_IRQ_status_read", "QL60258 Error   (Code# 6)",
     [](PanelHarness& h) {
       // Both cards linked and enabled, the box ticked: the refused read gives state 0.
       h.interrupt().enable_irq.user_click();
       h.sim.QL60258_IRQ_process_link(kPicked, &irq_service);
       h.sim.QL60258_IRQ_enable(kPicked, &h.global.irq_link_cell[kPicked]);
       h.take_calls();
     },
     [](PanelHarness& h) {
       EXPECT_EQ(h.interrupt().enable_irq.value(), 0);
       EXPECT_EQ(h.interrupt().link_status.value(), 0);
       EXPECT_FALSE(h.sim.backdoor().inspect(kPicked)->enabled);
       EXPECT_TRUE(h.sim.backdoor().inspect(kEarlier)->enabled);
     }},
    {"QL60258_info", "QL60258 Error   (Code# 6)", nullptr,
     [](PanelHarness& h) {
       EXPECT_EQ(h.main().LAddress.caption(), "Address : DD00-DDFF(H)");
       EXPECT_EQ(h.timer().reload_value0.text(), "65536");
     }},
    {"QL60258_config_read", std::nullopt,
     [](PanelHarness& h) {
       h.main().switch_[1].user_select(1);  // the earlier card's selectors show the word 2
       h.take_calls();
     },
     [](PanelHarness& h) {
       // The word variable stays 0: the selectors go back to input mode with one write of 0
       // to the picked card, whose own configuration (5) is never seen.
       EXPECT_EQ(selector_entries(h), bits_of(0));
       EXPECT_EQ(h.sim.backdoor().inspect(kPicked)->config, 0);
       EXPECT_EQ(h.main().error.caption(), "0");
     }},
};

class CardSelectionFailure : public ::testing::TestWithParam<StepFailure> {};

TEST_P(CardSelectionFailure, IsHandledAtItsStepAndTheSequenceGoesOn) {
  const StepFailure& c = GetParam();
  PanelHarness h({kEarlier, kPicked});
  before_start(h, [](sim::SimulatedCards& cards) {
    cards.QL60258_TC_set(kEarlier, kTcPreload, 77);
    cards.QL60258_TC_set(kPicked, kTcPreload, 65536);
    cards.QL60258_config_set(kPicked, 5);
  });
  start(h);
  ASSERT_EQ(h.timer().reload_value0.text(), "77");
  if (c.setup) c.setup(h);
  h.backdoor().fail(c.routine, 6, sim::FaultRepeat::Once, kPicked);
  std::vector<std::string> last_call_at_box;
  h.messages.while_open = [&](std::string_view) {
    last_call_at_box.push_back(h.trace.lines().back());
  };

  h.main().ID.user_pick(kPickedEntry);

  if (c.message) {
    EXPECT_THAT(h.take_messages(), ElementsAre(*c.message));
    // The box opens right after the refused call, before anything else is called.
    ASSERT_EQ(last_call_at_box.size(), 1u);
    EXPECT_THAT(last_call_at_box[0], StartsWith(std::string(c.routine) + "(2, "));
  } else {
    EXPECT_THAT(h.take_messages(), IsEmpty());
  }
  c.check(h);
  // Every step ran: the configuration was read and card_no set.
  const auto calls = h.take_calls();
  EXPECT_THAT(calls, Contains(StartsWith("QL60258_config_read(2, ")).Times(1));
  EXPECT_EQ(h.global.card_no.load(), kPicked);
}

INSTANTIATE_TEST_SUITE_P(CardSelectionFailures, CardSelectionFailure,
                         ::testing::ValuesIn(kStepFailures), test::RowLabel{});

// ---- Interrupt enable state

struct EnableState {
  const char* name;
  bool picked_enabled;
  bool box_ticked_before;
  std::vector<std::string> enable_calls;  // between the enable state read and the address read
};

std::string row_label(const EnableState& row) {
  return test::row_name(row.name);
}
void PrintTo(const EnableState& row, std::ostream* out) {
  *out << row_label(row);
}

const EnableState kEnableStates[] = {
    {"enabled card, box clear: linked and enabled",
     true,
     false,
     {call("IRQ_process_link", "2, irq_service"), call("IRQ_enable", "2, &0")}},
    {"enabled card, box ticked: nothing to do", true, true, {}},
    {"card not enabled, box ticked: disabled", false, true, {call("IRQ_disable", "2")}},
    {"card not enabled, box clear: nothing to do", false, false, {}},
};

class EnableBox : public ::testing::TestWithParam<EnableState> {};

TEST_P(EnableBox, FollowsThePickedCard) {
  const EnableState& c = GetParam();
  std::int32_t foreign_cell = 0;  // outlives the cards that hold its address
  PanelHarness h({kEarlier, kPicked});
  start(h);
  if (c.box_ticked_before) h.interrupt().enable_irq.user_click();
  if (c.picked_enabled) {
    // Linked and enabled before, with a cell that is not the panel's.
    h.sim.QL60258_IRQ_process_link(kPicked, &irq_service);
    h.sim.QL60258_IRQ_enable(kPicked, &foreign_cell);
  }
  h.take_calls();

  h.main().ID.user_pick(kPickedEntry);

  std::vector<std::string> expected = {
      call("TC_read", "2, 1, &0"),
      call("IRQ_status_read", "2, 2, &" + std::to_string(c.picked_enabled ? 1 : 0))};
  expected.insert(expected.end(), c.enable_calls.begin(), c.enable_calls.end());
  expected.push_back(call("info", "2, &55808, &56063"));
  auto calls = h.take_calls();
  ASSERT_GE(calls.size(), expected.size());
  calls.resize(expected.size());
  EXPECT_THAT(calls, ElementsAreArray(expected));

  EXPECT_EQ(h.interrupt().enable_irq.value(), c.picked_enabled ? 1 : 0);
  EXPECT_EQ(h.interrupt().link_status.value(), c.picked_enabled ? 1 : 0);
  const auto picked = h.sim.backdoor().inspect(kPicked);
  EXPECT_EQ(picked->enabled, c.picked_enabled);
  if (!c.picked_enabled && c.box_ticked_before) {
    // The earlier card, linked by the box before the pick, is left as it was.
    const auto earlier = h.sim.backdoor().inspect(kEarlier);
    EXPECT_TRUE(earlier->enabled);
    EXPECT_NE(earlier->routine, nullptr);
  }
  if (!c.enable_calls.empty() && c.picked_enabled) {
    EXPECT_EQ(picked->enable_cell, &h.global.irq_link_cell[kPicked]);
  }
}

INSTANTIATE_TEST_SUITE_P(CardSelectionInterrupts, EnableBox, ::testing::ValuesIn(kEnableStates),
                         test::RowLabel{});

TEST(CardSelectionInterrupts, TheEarlierCardGoesOnCountingItsOwnInterrupts) {
  PanelHarness h({kEarlier, kPicked});
  start(h);
  // On card 5: link and enable, and count rising edges of input 0 of port 0.
  h.interrupt().enable_irq.user_click();
  h.interrupt().dio_in[0].user_click();
  ASSERT_TRUE(h.sim.backdoor().inspect(kEarlier)->enabled);
  ASSERT_EQ(h.sim.backdoor().inspect(kEarlier)->dio_mask, 1);

  h.main().ID.user_pick(kPickedEntry);
  ASSERT_EQ(h.interrupt().enable_irq.value(), 0);
  h.take_calls();

  // An edge on each card's input 0 (port 0 in input mode on both).
  ASSERT_TRUE(h.backdoor().set_field_point(kEarlier, 0, 0, true));
  ASSERT_TRUE(h.backdoor().set_field_point(kPicked, 0, 0, true));
  h.advance(200);

  EXPECT_EQ(h.global.dio_irq_count[kEarlier].load(), 1);
  EXPECT_EQ(h.global.dio_irq_count[kPicked].load(), 0);
  // The service routine read card 5's status words.
  const auto calls = h.take_calls("QL60258_IRQ_status_read");
  EXPECT_NE(std::find(calls.begin(), calls.end(), call("IRQ_status_read", "5, 0, &1")),
            calls.end());
  // The main window shows the picked card's counter.
  EXPECT_EQ(h.main().IRQ_cnt.caption(), "DIO IRQ Counter :  0");
  const auto earlier = h.sim.backdoor().inspect(kEarlier);
  EXPECT_TRUE(earlier->enabled);
  EXPECT_EQ(earlier->enable_cell, &h.global.irq_link_cell[kEarlier]);
}

// ---- Typing into the selector

TEST(CardSelectionTyping, ATypedNumberRunsNoneOfTheSequence) {
  PanelHarness h({kEarlier, kPicked});
  before_start(h, [](sim::SimulatedCards& cards) {
    cards.QL60258_TC_set(kPicked, kTcPreload, 65536);
    cards.QL60258_config_set(kPicked, 5);
  });
  start(h);
  const std::string preload_before = h.timer().reload_value0.text();
  const std::string address_before = h.main().LAddress.caption();

  h.main().ID.user_edit("2");

  EXPECT_THAT(h.take_calls(), IsEmpty());
  EXPECT_EQ(h.global.card_no.load(), kEarlier);
  EXPECT_EQ(h.timer().reload_value0.text(), preload_before);
  EXPECT_EQ(h.main().LAddress.caption(), address_before);
  EXPECT_EQ(selector_entries(h), bits_of(0));

  // The main window's next scan already reads the typed card.
  h.advance(200);
  const auto reads = h.take_calls("QL60258_point_read");
  ASSERT_EQ(reads.size(), 48u);
  for (const std::string& line : reads) EXPECT_THAT(line, StartsWith("QL60258_point_read(2, "));
}

}  // namespace
}  // namespace ql
