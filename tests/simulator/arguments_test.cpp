// Absent cards, a closed driver, arguments out of range and null out-cells.
#include <gtest/gtest.h>

#include "tests/simulator/routine_table.h"
#include "tests/simulator/simulator_fixture.h"
#include "tests/support/row_names.h"

namespace ql::sim {
namespace {

using test::every_routine;
using test::ManualCards;
using test::OutCells;
using test::read_status;

// Duplicates collapse, -1 and 48 fall outside the card range and the rest come back sorted: {5,
// 47, 5, -1, 48, 2} gives {2, 5, 47}.
TEST(Cards, OnlyTheListedNumbersWithinRangeArePresent) {
  auto clock = std::make_shared<ManualClock>();
  SimulatedCards cards({5, 47, 5, -1, 48, 2}, clock, Delivery::Manual);
  EXPECT_EQ(cards.card_numbers(), (std::vector<CardNo>{2, 5, 47}));
}

TEST(Cards, InfoGivesEachCardTwoDistinctAddresses) {
  ManualCards rig({0, 3, 47});
  std::vector<std::int32_t> seen;
  for (CardNo card : {0, 3, 47}) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    // Each present card writes two address cells, so three cards give six values in seen.
    ASSERT_EQ(rig.cards.QL60258_info(card, &a, &b), kSuccess);
    seen.push_back(a);
    seen.push_back(b);
  }
  // After sorting, std::unique returns end() only when no two values were equal.
  std::vector<std::int32_t> unique = seen;
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
  // seen[2] and seen[3] are card 3's pair, following the start-up log's D800 for card 0 and D900
  // for card 1: 0xD800 plus 3 × 0x100 gives 0xDB00 to 0xDBFF.
  EXPECT_EQ(seen[2], 0xDB00);
  EXPECT_EQ(seen[3], 0xDBFF);
}

TEST(Cards, EveryCardRoutineRefusesAnAbsentCard) {
  ManualCards rig({0, 1});
  // Numbers at the edges: negative ones, the first absent number above the present cards, the top
  // and first number past the card range, and the limits of a 16-bit card number.
  for (CardNo card : {CardNo{-1}, CardNo{-32768}, CardNo{2}, CardNo{47}, CardNo{48}, CardNo{255},
                      CardNo{32767}}) {
    for (const auto& routine : every_routine()) {
      // Routines without a card argument cannot be refused for an absent card and are skipped.
      if (!routine.takes_card) continue;
      SCOPED_TRACE(::testing::Message() << routine.name << " card " << card);
      OutCells cells;
      EXPECT_EQ(routine.call(rig.cards, card, cells), kNoSuchCard);
      // A refusal must leave every out-cell as it was, not partly filled.
      EXPECT_TRUE(cells.untouched());
    }
  }
}

TEST(Cards, CardRoutinesNeedAnInitialisedDriver) {
  auto clock = std::make_shared<ManualClock>();
  SimulatedCards cards({0}, clock, Delivery::Manual);
  // Round 0 runs before any initial; round 1 after an initial and a close, showing that close
  // returns the driver to the uninitialised state.
  for (int round = 0; round < 2; ++round) {
    for (const auto& routine : every_routine()) {
      if (!routine.takes_card) continue;
      SCOPED_TRACE(::testing::Message() << routine.name << " round " << round);
      OutCells cells;
      EXPECT_EQ(routine.call(cards, 0, cells), kNotInitialised);
      // Card 9 is not present, yet the answer is kNotInitialised, so the driver check comes before
      // the card check.
      EXPECT_EQ(routine.call(cards, 9, cells), kNotInitialised);
      EXPECT_TRUE(cells.untouched());
    }
    // Second round: after an initial and a close.
    ASSERT_EQ(cards.QL60258_initial(), kSuccess);
    ASSERT_EQ(cards.QL60258_close(), kSuccess);
  }
  // A second close on a closed driver still returns kSuccess.
  EXPECT_EQ(cards.QL60258_close(), kSuccess) << "closing a closed driver is harmless";
}

// Names one call with one argument out of range; the cells give it somewhere to write should the
// driver wrongly write.
struct BadCall {
  const char* name;
  std::function<Status32(CardDriver&, OutCells&)> call;
};

const std::vector<BadCall>& bad_calls() {
  // A function-local static, built once and kept alive for the parameterised suite that holds
  // references into it. The ranges tried are ports 0 to 5, bits 0 to 7, port values 0 to 255,
  // point states 0 and 1, debounce codes 0 to 3, DIO masks and polarity to 255, a TC mask of 0 or
  // 1 and a TC control of 0 or 1; 0x40 is the first mode bit past the six ports.
  static const std::vector<BadCall> calls = {
      {"port_read port -1",
       [](CardDriver& d, OutCells& o) { return d.QL60258_port_read(0, -1, &o.cell16); }},
      {"port_read port 6",
       [](CardDriver& d, OutCells& o) { return d.QL60258_port_read(0, 6, &o.cell16); }},
      {"port_set port 6", [](CardDriver& d, OutCells&) { return d.QL60258_port_set(0, 6, 1); }},
      {"port_set port -1", [](CardDriver& d, OutCells&) { return d.QL60258_port_set(0, -1, 1); }},
      {"port_set value 256",
       [](CardDriver& d, OutCells&) { return d.QL60258_port_set(0, 3, 256); }},
      {"port_set value -1", [](CardDriver& d, OutCells&) { return d.QL60258_port_set(0, 3, -1); }},
      {"point_read port 6",
       [](CardDriver& d, OutCells& o) { return d.QL60258_point_read(0, 6, 0, &o.cell16); }},
      {"point_read bit 8",
       [](CardDriver& d, OutCells& o) { return d.QL60258_point_read(0, 0, 8, &o.cell16); }},
      {"point_read bit -1",
       [](CardDriver& d, OutCells& o) { return d.QL60258_point_read(0, 0, -1, &o.cell16); }},
      {"point_set port -2",
       [](CardDriver& d, OutCells&) { return d.QL60258_point_set(0, -2, 0, 1); }},
      {"point_set bit 8", [](CardDriver& d, OutCells&) { return d.QL60258_point_set(0, 0, 8, 1); }},
      {"point_set state 2",
       [](CardDriver& d, OutCells&) { return d.QL60258_point_set(0, 3, 0, 2); }},
      {"point_set state -1",
       [](CardDriver& d, OutCells&) { return d.QL60258_point_set(0, 3, 0, -1); }},
      {"config_set 0x40", [](CardDriver& d, OutCells&) { return d.QL60258_config_set(0, 0x40); }},
      {"debounce_time_set code 4",
       [](CardDriver& d, OutCells&) { return d.QL60258_debounce_time_set(0, 0, 4); }},
      {"debounce_time_set code -1",
       [](CardDriver& d, OutCells&) { return d.QL60258_debounce_time_set(0, 0, -1); }},
      {"debounce_time_set port 6",
       [](CardDriver& d, OutCells&) { return d.QL60258_debounce_time_set(0, 6, 1); }},
      {"debounce_time_read port 6",
       [](CardDriver& d, OutCells& o) { return d.QL60258_debounce_time_read(0, 6, &o.cell16); }},
      {"IRQ_mask_set source 2",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_mask_set(0, 2, 1); }},
      {"IRQ_mask_set source -1",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_mask_set(0, -1, 1); }},
      {"IRQ_mask_set DIO mask 256",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_mask_set(0, kIrqDio, 256); }},
      {"IRQ_mask_set TC mask 2",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_mask_set(0, kIrqTc, 2); }},
      {"IRQ_mask_read source 2",
       [](CardDriver& d, OutCells& o) { return d.QL60258_IRQ_mask_read(0, 2, &o.cell16); }},
      {"IRQ_status_read item 3",
       [](CardDriver& d, OutCells& o) { return d.QL60258_IRQ_status_read(0, 3, &o.cell16); }},
      {"IRQ_status_read item -1",
       [](CardDriver& d, OutCells& o) { return d.QL60258_IRQ_status_read(0, -1, &o.cell16); }},
      {"IRQ_polarity_set 256",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_polarity_set(0, 256); }},
      {"IRQ_polarity_set -1",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_polarity_set(0, -1); }},
      {"IRQ_process_link null routine",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_process_link(0, nullptr); }},
      {"TC_read register 3",
       [](CardDriver& d, OutCells& o) { return d.QL60258_TC_read(0, 3, &o.cell32a); }},
      {"TC_read register -1",
       [](CardDriver& d, OutCells& o) { return d.QL60258_TC_read(0, -1, &o.cell32a); }},
      {"TC_set register 3", [](CardDriver& d, OutCells&) { return d.QL60258_TC_set(0, 3, 0); }},
      {"TC_set control 2",
       [](CardDriver& d, OutCells&) { return d.QL60258_TC_set(0, kTcControl, 2); }},
      {"TC_set control -1",
       [](CardDriver& d, OutCells&) { return d.QL60258_TC_set(0, kTcControl, -1); }},
  };
  return calls;
}

class OutOfRange : public ::testing::TestWithParam<BadCall> {};

TEST_P(OutOfRange, IsRefusedAndChangesNothing) {
  const BadCall& bad = GetParam();
  ManualCards rig;
  // Something other than power-up state, so that a stray write would show.
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 0x08), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_port_set(0, 3, 0x5C), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_timer_set(0, 500), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_timer_start(0), kSuccess);
  // A snapshot of card 0's whole state, compared after the refused call.
  const auto before = rig.cards.backdoor().inspect(0);
  OutCells cells;
  // Every row must be refused with kBadArgument, not some other status.
  EXPECT_EQ(bad.call(rig.cards, cells), kBadArgument);
  EXPECT_TRUE(cells.untouched());
  EXPECT_EQ(rig.cards.backdoor().inspect(0), before);
}

// row_name turns the description into a name gtest accepts for the parameter.
INSTANTIATE_TEST_SUITE_P(Arguments, OutOfRange, ::testing::ValuesIn(bad_calls()),
                         [](const auto& row) { return test::row_name(row.param.name); });

TEST(Arguments, NullOutCellsAreRefused) {
  ManualCards rig;
  // Each call leaves exactly one out pointer null, with any others pointing at real cells.
  const std::vector<BadCall> null_calls = {
      {"info a", [](CardDriver& d, OutCells& o) { return d.QL60258_info(0, nullptr, &o.cell32b); }},
      {"info b", [](CardDriver& d, OutCells& o) { return d.QL60258_info(0, &o.cell32a, nullptr); }},
      {"config_read", [](CardDriver& d, OutCells&) { return d.QL60258_config_read(0, nullptr); }},
      {"port_read", [](CardDriver& d, OutCells&) { return d.QL60258_port_read(0, 0, nullptr); }},
      {"point_read",
       [](CardDriver& d, OutCells&) { return d.QL60258_point_read(0, 0, 0, nullptr); }},
      {"debounce_time_read",
       [](CardDriver& d, OutCells&) { return d.QL60258_debounce_time_read(0, 0, nullptr); }},
      {"IRQ_mask_read",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_mask_read(0, 0, nullptr); }},
      {"IRQ_status_read",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_status_read(0, 0, nullptr); }},
      {"IRQ_polarity_read",
       [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_polarity_read(0, nullptr); }},
      {"IRQ_enable", [](CardDriver& d, OutCells&) { return d.QL60258_IRQ_enable(0, nullptr); }},
      {"TC_read", [](CardDriver& d, OutCells&) { return d.QL60258_TC_read(0, kTcTimer, nullptr); }},
  };
  for (const auto& bad : null_calls) {
    SCOPED_TRACE(bad.name);
    OutCells cells;
    EXPECT_EQ(bad.call(rig.cards, cells), kBadArgument);
    EXPECT_TRUE(cells.untouched());
  }
  // The refused IRQ_enable call left the enable status at 0.
  EXPECT_EQ(read_status(rig.cards, 0, kStatusEnable), 0) << "a refused enable enables nothing";
}

TEST(Arguments, StatusReadWithNullCellKeepsTheStatusWord) {
  ManualCards rig;
  // Masking DIO bit 0 and raising IN 00 latches 0x01 in the DIO status word.
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0x01), kSuccess);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 0, 0, true));
  // The refused read with a null cell must leave the latched 0x01 in place for the next read.
  EXPECT_EQ(rig.cards.QL60258_IRQ_status_read(0, kStatusDio, nullptr), kBadArgument);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x01);
}

}  // namespace
}  // namespace ql::sim
