// Defects of a simulated card, seen through the driver routines as on a faulty card on the bench.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/simulator/simulator_fixture.h"
#include "tests/support/row_names.h"

namespace ql::sim {
namespace {

using test::ManualCards;
using test::read_point;
using test::read_port;
using test::read_status;
using test::read_tc;
using namespace std::chrono_literals;

// A stuck-at defect on one point of one side of a port. level true gives stuck at 1, false gives
// stuck at 0.
Defect stuck(bool level, Side side, int port, int bit) {
  return {.kind = level ? DefectKind::kStuckAt1 : DefectKind::kStuckAt0,
          .side = side,
          .port = port,
          .bit = bit};
}

// A bridge between two bits of one port on one side. wired_and selects the AND of the two lines;
// otherwise they carry the OR.
Defect bridge(bool wired_and, Side side, int port, int bit, int other_bit) {
  return {.kind = wired_and ? DefectKind::kBridgeAnd : DefectKind::kBridgeOr,
          .side = side,
          .port = port,
          .bit = bit,
          .other_bit = other_bit};
}

// Puts `driver` in output mode driving `value` into its partner (input mode).
void drive(ManualCards& rig, CardNo card, int driver, std::uint8_t value) {
  // The config word has one bit per port. Setting only the driver's bit puts it alone in output
  // mode and every other port, its partner included, in input mode.
  ASSERT_EQ(rig.cards.QL60258_config_set(card, static_cast<std::int16_t>(1 << driver)), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_port_set(card, static_cast<std::int16_t>(driver), value), kSuccess);
}

// The port the loopback plug joins `port` with.
int partner(int port) {
  // Ports pair across the two halves, wrapping, so partner is symmetric. The tests below rely on 4
  // pairing with 1, 5 with 2 and 3 with 0.
  return (port + kPortCount / 2) % kPortCount;
}

// What a port pair reads with one side driving: the driver's read-back and the partner's input.
struct Reading {
  // Port put in output mode.
  int driver;
  // Value written to the driver's latch.
  std::uint8_t written;
  // What the driver port itself reads back.
  int read_back;
  // What the partner port reads as input.
  int received;
};

// Rows run in order on the same rig. drive rewrites the config word each time, so each row sets
// its own direction. The partner is checked both as a whole port and bit by bit, so a defect must
// look the same through the port and point routines.
void expect_readings(ManualCards& rig, CardNo card, const std::vector<Reading>& readings) {
  for (const Reading& r : readings) {
    SCOPED_TRACE(::testing::Message() << "port " << r.driver << " drives " << int{r.written});
    drive(rig, card, r.driver, r.written);
    EXPECT_EQ(read_port(rig.cards, card, r.driver), r.read_back);
    EXPECT_EQ(read_port(rig.cards, card, partner(r.driver)), r.received);
    for (int bit = 0; bit < kBitsPerPort; ++bit) {
      EXPECT_EQ(read_point(rig.cards, card, partner(r.driver), bit), r.received >> bit & 1);
    }
  }
}

// Output-side stuck-at-1 on card 1, port 4, bit 1. While port 4 drives, bit 1 is high in its
// read-back and in port 1, whatever the latch holds. When port 1 drives, port 4 is an input with
// its driver off, so 0x00 and 0x02 arrive unchanged. Card 0 with the same drive is unaffected.
TEST(Defects, StuckOutputDriverShowsOnItsPinsOnlyWhileItDrives) {
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().add_defect(1, stuck(true, Side::kOutput, 4, 1)));
  expect_readings(rig, 1,
                  {
                      {4, 0x00, 0x02, 0x02},  // the pin is high whatever the latch
                      {4, 0xFF, 0xFF, 0xFF},
                      {1, 0x00, 0x00, 0x00},  // port 4 in input mode: its driver is off
                      {1, 0x02, 0x02, 0x02},
                  });
  expect_readings(rig, 0, {{4, 0x00, 0x00, 0x00}});  // the other card is good
}

// Input stuck at 1 on port 2, bit 3. When port 5 drives, port 2 reads bit 3 high: 0x00 reads 0x08
// and 0xF7 reads 0xFF. When port 2 drives 0x00, its own read-back also passes the stuck stage and
// shows 0x08, while port 5 receives the true 0x00.
TEST(Defects, StuckInputStageShowsOnEveryReadOfThatPoint) {
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().add_defect(0, stuck(true, Side::kInput, 2, 3)));
  expect_readings(rig, 0,
                  {
                      {5, 0x00, 0x00, 0x08},  // IN 23 never follows OUT 53
                      {5, 0xF7, 0xF7, 0xFF},
                      {2, 0x00, 0x08, 0x00},  // port 2's read-back passes its input stage
                      {2, 0xFF, 0xFF, 0xFF},
                  });
}

// A second defect on the same point and side replaces the first instead of stacking. Stuck at 0
// turns 0xFF into 0xFE; then stuck at 1 turns 0x00 into 0x01.
TEST(Defects, StuckAtZeroAndALaterDefectOfThePointReplacesIt) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_TRUE(backdoor.add_defect(0, stuck(false, Side::kInput, 0, 0)));
  expect_readings(rig, 0, {{3, 0xFF, 0xFF, 0xFE}});
  ASSERT_TRUE(backdoor.add_defect(0, stuck(true, Side::kInput, 0, 0)));
  expect_readings(rig, 0, {{3, 0x00, 0x00, 0x01}});
}

// OUT 41 and OUT 42 bridged: what port 4 drives when its latch holds `written`.
struct BridgedLatch {
  bool wired_and;
  std::uint8_t written;
  // Value on the pins of port 4 after the bridge.
  std::uint8_t seen;
};

// Row name from the bridge kind and the latch in two hex digits, e.g. WiredAnd_Latch06. PrintTo
// uses the same label for gtest output.
std::string row_label(const BridgedLatch& row) {
  char written[8];
  std::snprintf(written, sizeof written, "%02X", row.written);
  return std::string(row.wired_and ? "WiredAnd" : "WiredOr") + "_Latch" + written;
}
void PrintTo(const BridgedLatch& row, std::ostream* out) {
  *out << row_label(row);
}

// Bits 1 and 2 both carry the AND or OR of their two latch bits; other bits pass unchanged. For
// example, AND with 0x02 gives 1 AND 0 on both bits, so 0x00. OR with 0x04 gives 1 on both, so
// 0x06. OR with 0xFB sets bit 2 from bit 1, so 0xFF.
const BridgedLatch kBridgedLatches[] = {
    {true, 0x02, 0x00},  {true, 0x04, 0x00},  {true, 0x06, 0x06},  {true, 0xF9, 0xF9},
    {false, 0x02, 0x06}, {false, 0x04, 0x06}, {false, 0x00, 0x00}, {false, 0xFB, 0xFF},
};

class BridgedDrivers : public ::testing::TestWithParam<BridgedLatch> {};

TEST_P(BridgedDrivers, CarryTheWiredFunctionOfTheirLatches) {
  const BridgedLatch& c = GetParam();
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().add_defect(1, bridge(c.wired_and, Side::kOutput, 4, 1, 2)));
  // In the second row port 1 drives and port 4 is an input, so the output-side bridge does nothing
  // and the value passes unchanged both ways.
  expect_readings(rig, 1, {{4, c.written, c.seen, c.seen}, {1, c.written, c.written, c.written}});
}

INSTANTIATE_TEST_SUITE_P(Defects, BridgedDrivers, ::testing::ValuesIn(kBridgedLatches),
                         test::RowLabel{});

// OR bridge of bits 3 and 4 on port 2's input side. Receiving 0x08 or 0x10 from port 5 reads 0x18.
// When port 2 drives 0x08, its read-back passes the bridge and shows 0x18, while port 5 gets the
// true 0x08.
TEST(Defects, BridgedInputStagesPassTheWiredFunctionOfTheirPins) {
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().add_defect(0, bridge(false, Side::kInput, 2, 3, 4)));
  expect_readings(rig, 0,
                  {
                      {5, 0x08, 0x08, 0x18},
                      {5, 0x10, 0x10, 0x18},
                      {2, 0x08, 0x18, 0x08},
                      {5, 0x00, 0x00, 0x00},
                  });
}

// The line 23-53 cut, named by either of its ends.
class OpenLineNamedAtPort : public ::testing::TestWithParam<int> {};

// Whichever end names the cut line, the receiving side loses bit 3 in both directions (0xFF reads
// 0xF7, 0x08 reads 0x00). The driver's read-back still shows its own latch.
TEST_P(OpenLineNamedAtPort, ReadsZeroFromTheOtherSideAndEachSideReadsBackItsOwn) {
  const int named_port = GetParam();
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().add_defect(
      0, {.kind = DefectKind::kOpenLine, .port = named_port, .bit = 3}));
  expect_readings(rig, 0, {{2, 0xFF, 0xFF, 0xF7}, {5, 0xFF, 0xFF, 0xF7}, {5, 0x08, 0x08, 0x00}});
}

INSTANTIATE_TEST_SUITE_P(Defects, OpenLineNamedAtPort, ::testing::Values(2, 5),
                         [](const auto& row) { return "Port" + std::to_string(row.param); });

// The field raises inputs 1 and 2 (0x06), but input 2 is stuck at 0 behind its input stage. Only
// input 1 latches an edge (0x02), so edges are taken from the value after the input stage.
TEST(Defects, AStuckInputNeverShowsAnEdgeButAFieldChangeOfAGoodOne) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_TRUE(backdoor.add_defect(0, stuck(false, Side::kInput, 0, 2)));
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), kSuccess);
  ASSERT_TRUE(backdoor.set_field_port(0, 0, 0x06));
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x02);
}

TEST(Defects, DeadDioInputLatchesNoInterruptWhileTheOthersDo) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_TRUE(backdoor.add_defect(0, {.kind = DefectKind::kNoDioInterrupt, .bit = 5}));
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), kSuccess);
  // Polarity bit 5 makes input 5 count falling edges; input 0 keeps counting rising ones.
  ASSERT_EQ(rig.cards.QL60258_IRQ_polarity_set(0, 0x20), kSuccess);
  ASSERT_TRUE(backdoor.set_field_port(0, 0, 0x21));  // both rise
  ASSERT_TRUE(backdoor.set_field_port(0, 0, 0x01));  // input 5 falls: its counted edge
  // Input 0's rise is latched. Input 5's fall would count under its polarity but is dropped by the
  // defect.
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x01);
  EXPECT_EQ(read_point(rig.cards, 0, 0, 5), 0) << "the input itself still reads";
  EXPECT_FALSE(backdoor.inspect(0)->interrupt_requested);
}

// A counter running `percent` fast or slow, and what it counts in a second.
struct CounterRate {
  // Which way the counter is off.
  DefectKind kind;
  // How far off, in percent.
  int percent;
  // How much the count drops over one second.
  std::uint32_t ticks_per_second;
};

std::string row_label(const CounterRate& row) {
  return std::string(row.kind == DefectKind::kCounterFast ? "Fast" : "Slow") +
         std::to_string(row.percent) + "Percent";
}
void PrintTo(const CounterRate& row, std::ostream* out) {
  *out << row_label(row);
}

// A good card drops 1 000 000 in a second, one tick per microsecond. Fast 5% gives 1 050 000, slow
// 99% leaves 10 000, and fast 1% gives 1 010 000.
const CounterRate kCounterRates[] = {
    {DefectKind::kCounterFast, 5, 1'050'000},
    {DefectKind::kCounterSlow, 5, 950'000},
    {DefectKind::kCounterSlow, 99, 10'000},
    {DefectKind::kCounterFast, 1, 1'010'000},
};

class OffRateCounter : public ::testing::TestWithParam<CounterRate> {};

// Only card 0 gets the defect. Both cards are loaded with 0x7FFFFFFF and started, so the drop
// after one second is the number of ticks.
TEST_P(OffRateCounter, RunsTheGivenPercentageFastOrSlow) {
  const CounterRate& c = GetParam();
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().add_defect(0, {.kind = c.kind, .percent = c.percent}));
  for (CardNo card : {0, 1}) {
    ASSERT_EQ(rig.cards.QL60258_timer_set(card, 0x7FFFFFFF), kSuccess);
    ASSERT_EQ(rig.cards.QL60258_timer_start(card), kSuccess);
  }
  // Read often, so that the fractions are carried from read to read.
  for (int step = 0; step < 1000; ++step) {
    rig.clock->advance(1ms);
    read_tc(rig.cards, 0, kTcTimer);
  }
  EXPECT_EQ(0x7FFFFFFFu - read_tc(rig.cards, 0, kTcTimer), c.ticks_per_second);
  EXPECT_EQ(0x7FFFFFFFu - read_tc(rig.cards, 1, kTcTimer), 1'000'000u) << "the good card";
}

INSTANTIATE_TEST_SUITE_P(Defects, OffRateCounter, ::testing::ValuesIn(kCounterRates),
                         test::RowLabel{});

// The counter's rate in percent of 1 MHz.
class CounterAtRate : public ::testing::TestWithParam<int> {};

// Both counters are set up alike. One advances to 500 us in a single call; the other one
// microsecond at a time. The expected total assumes the first terminal count on tick 4 (count 3
// plus one) and one every 8 ticks after that (preload 7 plus one). At 100%, 500 ticks give 496 / 8
// + 1 = 63. At 37%, 185 ticks give 23.
TEST_P(CounterAtRate, AgreesWithTickingAndSplittingTheTime) {
  const int rate = GetParam();
  TimerCounter whole;
  TimerCounter stepped;
  for (TimerCounter* timer : {&whole, &stepped}) {
    timer->set_rate_percent(rate);
    timer->set_preload(7);
    timer->set_count(3);
    timer->start();
  }
  std::uint64_t stepped_terminal_counts = 0;
  for (int us = 1; us <= 500; ++us) {
    // Asked before the step, so it predicts from the state one microsecond earlier.
    const auto due = stepped.next_terminal_count();
    const std::uint64_t passed = stepped.advance_to(std::chrono::microseconds{us});
    // A terminal count falls in this microsecond exactly when it was due now.
    EXPECT_EQ(passed > 0, due && *due == std::chrono::microseconds{us}) << "at " << us;
    stepped_terminal_counts += passed;
  }
  // One long call must give the same terminal counts and the same remaining count as 500 short
  // steps, so splitting time loses no part of a tick at rates like 37% or 150%.
  EXPECT_EQ(whole.advance_to(500us), stepped_terminal_counts);
  EXPECT_EQ(whole.count(), stepped.count());
  EXPECT_EQ(stepped_terminal_counts, (500u * rate / 100 - 4) / 8 + 1);
}

INSTANTIATE_TEST_SUITE_P(Defects, CounterAtRate, ::testing::Values(37, 100, 150, 199),
                         [](const auto& row) { return std::to_string(row.param) + "Percent"; });

// Both cards load 99 at 1 MHz with the TC mask on, and 250 us is enough for card 0 to report a
// terminal count. Card 1 has the defect: its counter keeps the same value as card 0, but its TC
// status stays 0 and no interrupt is requested.
TEST(Defects, DeadTcInterruptKeepsTheCounterButNeverTheStatus) {
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().add_defect(1, {.kind = DefectKind::kNoTcInterrupt}));
  for (CardNo card : {0, 1}) {
    ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(card, kIrqTc, 1), kSuccess);
    ASSERT_EQ(rig.cards.QL60258_timer_set(card, 99), kSuccess);
    ASSERT_EQ(rig.cards.QL60258_timer_start(card), kSuccess);
  }
  rig.clock->advance(250us);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusTc), 1);
  EXPECT_EQ(read_status(rig.cards, 1, kStatusTc), 0);
  EXPECT_EQ(read_tc(rig.cards, 1, kTcTimer), read_tc(rig.cards, 0, kTcTimer));
  EXPECT_FALSE(rig.cards.backdoor().inspect(1)->interrupt_requested);
}

TEST(Defects, OutOfRangeDefectsAndAbsentCardsAreRefused) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  // Out of range: port 6 and -1, bit 8, a bit bridged to itself, bridge partner 9, open line at
  // port 7, DIO interrupt bit 8, fast by 0% and slow by 100%.
  const Defect refused[] = {
      stuck(true, Side::kInput, 6, 0),
      stuck(true, Side::kOutput, 0, 8),
      stuck(false, Side::kInput, -1, 0),
      bridge(true, Side::kOutput, 1, 2, 2),
      bridge(false, Side::kInput, 1, 2, 9),
      {.kind = DefectKind::kOpenLine, .port = 7},
      {.kind = DefectKind::kNoDioInterrupt, .bit = 8},
      {.kind = DefectKind::kCounterFast, .percent = 0},
      {.kind = DefectKind::kCounterSlow, .percent = 100},
  };
  for (const Defect& defect : refused) {
    EXPECT_FALSE(valid(defect));
    EXPECT_FALSE(backdoor.add_defect(0, defect));
  }
  // Card 5 is not simulated, so both adding and clearing are refused.
  EXPECT_FALSE(backdoor.add_defect(5, stuck(true, Side::kInput, 0, 0)));
  EXPECT_FALSE(backdoor.clear_defects(5));
  // Card 0 still reads cleanly afterwards, so refused defects leave nothing behind.
  expect_readings(rig, 0, {{3, 0x00, 0x00, 0x00}, {0, 0xA5, 0xA5, 0xA5}});
}

// After clearing both defects the input stage is clean again, and the counter is back at 1 MHz:
// 1000 minus 100 us of ticks reads 900.
TEST(Defects, ClearingMakesTheCardGoodAgain) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_TRUE(backdoor.add_defect(0, stuck(true, Side::kInput, 2, 3)));
  ASSERT_TRUE(backdoor.add_defect(0, {.kind = DefectKind::kCounterFast, .percent = 50}));
  ASSERT_TRUE(backdoor.clear_defects(0));
  expect_readings(rig, 0, {{5, 0x00, 0x00, 0x00}});
  ASSERT_EQ(rig.cards.QL60258_timer_set(0, 1000), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_timer_start(0), kSuccess);
  rig.clock->advance(100us);
  EXPECT_EQ(read_tc(rig.cards, 0, kTcTimer), 900u);
}

}  // namespace
}  // namespace ql::sim
