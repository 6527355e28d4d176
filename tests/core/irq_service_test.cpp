/*
 * Checks irq_service one interrupt at a time against a scripted driver. It covers which card the
 * argument selects, which status words are read and in what order, and how those words choose
 * between the DIO and TC counters. It also covers what a failed read leaves in the slot and how
 * the TC result lands in last_status. Each test's fixture links a fresh driver, which also zeroes
 * the program-wide Global, so every test starts from empty tables. Parameterised suites take
 * labelled rows with their expected outcomes, and the file ends with reset and the single instance
 * returned by global().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/driver_link.h"
#include "core/global_state.h"
#include "tests/core/scripted_status_driver.h"
#include "tests/support/row_names.h"

namespace ql {
namespace {

using test::ScriptedStatusDriver;

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

class IrqServiceTest : public ::testing::Test {
 protected:
  void script_words(std::size_t card, std::int16_t dio, std::int16_t tc) {
    driver_.set_word(card, kStatusDio, dio);
    driver_.set_word(card, kStatusTc, tc);
  }

  // Puts a distinct value into every table cell, so that a write to a wrong slot shows.
  static void fill_tables_with_markers() {
    Global& g = global();
    for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
      const auto marker = static_cast<std::int16_t>(100 + slot);
      g.dio_irq_status[slot].store(marker);
      g.tc_irq_status[slot].store(static_cast<std::int16_t>(marker + 50));
      g.dio_irq_count[slot].store(1000 + marker);
      g.tc_irq_count[slot].store(2000 + marker);
      g.irq_words_unread[slot].store(1);
    }
  }

  // Used after calls that must touch no slot, to show every marker survived.
  static void expect_tables_hold_markers() {
    const Global& g = global();
    for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
      SCOPED_TRACE(::testing::Message() << "slot " << slot);
      const auto marker = static_cast<std::int16_t>(100 + slot);
      EXPECT_EQ(g.dio_irq_status[slot].load(), marker);
      EXPECT_EQ(g.tc_irq_status[slot].load(), marker + 50);
      EXPECT_EQ(g.dio_irq_count[slot].load(), 1000 + marker);
      EXPECT_EQ(g.tc_irq_count[slot].load(), 2000 + marker);
      EXPECT_EQ(g.irq_words_unread[slot].load(), 1);
    }
  }

  ScriptedStatusDriver driver_;
  // Held in an optional so a test can destroy the link early and call irq_service with no driver
  // linked.
  std::optional<DriverLink> link_{std::in_place, driver_};
};

// One row per pair of status words and the counter, if any, that the pair should raise; DIO is
// checked first, so a nonzero DIO word wins even when TC is nonzero too.
struct StatusWords {
  const char* name;
  std::int16_t dio;
  std::int16_t tc;
  bool dio_counts;
  bool tc_counts;
};

std::string row_label(const StatusWords& row) {
  return test::row_name(row.name);
}
void PrintTo(const StatusWords& row, std::ostream* out) {
  *out << row_label(row);
}

// Any nonzero DIO word counts, including -32768, so the choice is zero against nonzero, not sign
// or bit pattern.
const StatusWords kStatusWordss[] = {
    {"dio only", 0x0001, 0, true, false},
    {"both nonzero: dio wins", 0x0080, 1, true, false},
    {"negative dio word", -32768, 0, true, false},
    {"tc only", 0, 1, false, true},
    {"both zero", 0, 0, false, false},
};

class IrqServiceCounting : public IrqServiceTest,
                           public ::testing::WithParamInterface<StatusWords> {};

TEST_P(IrqServiceCounting, CountsByTheStatusWordsDioFirst) {
  const StatusWords& c = GetParam();
  constexpr std::size_t kCard = 5;
  script_words(kCard, c.dio, c.tc);

  EXPECT_EQ(irq_service(static_cast<std::int32_t>(kCard)), 0);

  const Global& g = global();
  EXPECT_EQ(g.irq_seen.load(), 1);
  EXPECT_EQ(g.last_status.load(), 0);
  EXPECT_EQ(g.dio_irq_status[kCard].load(), c.dio);
  EXPECT_EQ(g.tc_irq_status[kCard].load(), c.tc);
  EXPECT_EQ(g.dio_irq_count[kCard].load(), c.dio_counts ? 1 : 0);
  EXPECT_EQ(g.tc_irq_count[kCard].load(), c.tc_counts ? 1 : 0);
  EXPECT_EQ(g.irq_words_unread[kCard].load(), 0) << "both words were read";
  // No other slot may move, which catches a card number mapped to the wrong slot.
  for (std::size_t other = 0; other < kCardSlots; ++other) {
    if (other == kCard) continue;
    EXPECT_EQ(g.dio_irq_count[other].load(), 0) << "slot " << other;
    EXPECT_EQ(g.tc_irq_count[other].load(), 0) << "slot " << other;
  }
}

INSTANTIATE_TEST_SUITE_P(IrqService, IrqServiceCounting, ::testing::ValuesIn(kStatusWordss),
                         test::RowLabel{});

TEST_F(IrqServiceTest, ReadsTheDioWordThenTheTcWordOfTheCard) {
  script_words(9, 1, 1);
  irq_service(9);
  const std::vector<std::pair<CardNo, std::int16_t>> expected = {{9, kStatusDio}, {9, kStatusTc}};
  EXPECT_EQ(driver_.read_log(), expected);
}

// The driver records irq_seen at each read, so a value of 1 shows the flag was raised before the
// words were fetched.
TEST_F(IrqServiceTest, RaisesIrqSeenBeforeReadingTheWords) {
  irq_service(2);
  EXPECT_EQ(driver_.irq_seen_at_last_read(), 1);
}

TEST_F(IrqServiceTest, CountsRepeatedInterruptsInTheirOwnSlots) {
  script_words(0, 1, 0);
  script_words(15, 0, 4);
  for (int i = 0; i < 3; ++i) irq_service(0);
  for (int i = 0; i < 2; ++i) irq_service(15);
  EXPECT_EQ(global().dio_irq_count[0].load(), 3);
  EXPECT_EQ(global().tc_irq_count[0].load(), 0);
  EXPECT_EQ(global().dio_irq_count[15].load(), 0);
  EXPECT_EQ(global().tc_irq_count[15].load(), 2);
}

struct CardArgument {
  std::int32_t argument;
  std::size_t card;
};

std::string row_label(const CardArgument& row) {
  return "Argument" + test::spelled(std::to_string(row.argument));
}
void PrintTo(const CardArgument& row, std::ostream* out) {
  *out << row_label(row);
}

// Each argument's low byte is the card: 0x12345607 gives 7, 0xFFFFFF03 (negative as int32) gives
// 3, 0x100 gives 0 and 0x7FFFFF0F gives 15; the higher bits must change nothing.
const CardArgument kCardArguments[] = {
    {0x12345607, 7},
    {static_cast<std::int32_t>(0xFFFFFF03u), 3},
    {0x00000100, 0},
    {0x7FFFFF0F, 15},
};

class IrqServiceArgument : public IrqServiceTest,
                           public ::testing::WithParamInterface<CardArgument> {};

TEST_P(IrqServiceArgument, UsesOnlyTheLowEightBitsAsTheCardNumber) {
  const CardArgument& c = GetParam();
  script_words(c.card, 1, 0);
  const int reads_before = driver_.reads(c.card, kStatusDio);

  irq_service(c.argument);

  EXPECT_EQ(driver_.reads(c.card, kStatusDio), reads_before + 1);
  EXPECT_EQ(global().dio_irq_count[c.card].load(), 1);
}

INSTANTIATE_TEST_SUITE_P(IrqService, IrqServiceArgument, ::testing::ValuesIn(kCardArguments),
                         test::RowLabel{});

class IrqServiceUnslottedCard : public IrqServiceTest,
                                public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(IrqServiceUnslottedCard, IsAcknowledgedButCountedNowhere) {
  const std::int32_t argument = GetParam();
  // The card is the argument's low byte, so 0x1FF means card 255 and 0x7FFFFF10 means card 16.
  const auto card = static_cast<std::size_t>(argument & 0xFF);
  // Words that would count and a TC result of 11 make any table write or dropped status visible;
  // irq_seen is cleared so the test sees it raised again.
  script_words(card, 0x00FF, 1);
  driver_.set_result(card, kStatusTc, 11);
  fill_tables_with_markers();
  global().irq_seen.store(0);
  const int dio_reads_before = driver_.reads(card, kStatusDio);
  const int tc_reads_before = driver_.reads(card, kStatusTc);

  // A card with no slot still has both words read and still sets irq_seen and last_status, but no
  // table cell changes.
  EXPECT_EQ(irq_service(argument), 0);

  EXPECT_EQ(driver_.reads(card, kStatusDio), dio_reads_before + 1);
  EXPECT_EQ(driver_.reads(card, kStatusTc), tc_reads_before + 1);
  EXPECT_EQ(global().irq_seen.load(), 1);
  EXPECT_EQ(global().last_status.load(), 11);  // the status of the second read
  expect_tables_hold_markers();
}

INSTANTIATE_TEST_SUITE_P(IrqService, IrqServiceUnslottedCard,
                         ::testing::Values(16, 17, 31, 32, 47, 200, 255, 0x1FF, 0x7FFFFF10),
                         [](const auto& row) { return "Argument" + std::to_string(row.param); });

// In these rows a nonzero result marks a read as failed; the slot then keeps its old word, and
// that kept word decides which counter rises.
struct FailedRead {
  const char* name;
  std::int16_t old_dio, old_tc;    // the slots before the interrupt
  std::int16_t card_dio, card_tc;  // what the card answers when a read succeeds
  Status32 dio_result, tc_result;
  std::int16_t stored_dio, stored_tc;
  int dio_count, tc_count;
};

std::string row_label(const FailedRead& row) {
  return test::row_name(row.name);
}
void PrintTo(const FailedRead& row, std::ostream* out) {
  *out << row_label(row);
}

// In the last row the DIO read fails on a zero slot, so DIO stays 0 and the TC word 1 read from
// the card counts as TC, while the card's DIO word 3 is never stored.
const FailedRead kFailedReads[] = {
    {"dio read fails, old dio word counts", 4, 0, 0, 0, 7, 0, 4, 0, 1, 0},
    {"tc read fails, old tc word counts", 0, 1, 0, 0, 0, 9, 0, 1, 0, 1},
    {"both fail on zero slots", 0, 0, 2, 2, -5, -6, 0, 0, 0, 0},
    {"dio read fails on a zero slot", 0, 0, 3, 1, 7, 0, 0, 1, 0, 1},
};

class IrqServiceFailedRead : public IrqServiceTest,
                             public ::testing::WithParamInterface<FailedRead> {};

TEST_P(IrqServiceFailedRead, KeepsTheSlotValueWhichThenDecides) {
  const FailedRead& c = GetParam();
  constexpr std::size_t kCard = 4;
  Global& g = global();
  g.dio_irq_status[kCard].store(c.old_dio);
  g.tc_irq_status[kCard].store(c.old_tc);
  script_words(kCard, c.card_dio, c.card_tc);
  driver_.set_result(kCard, kStatusDio, c.dio_result);
  driver_.set_result(kCard, kStatusTc, c.tc_result);

  irq_service(static_cast<std::int32_t>(kCard));

  EXPECT_EQ(g.dio_irq_status[kCard].load(), c.stored_dio);
  EXPECT_EQ(g.tc_irq_status[kCard].load(), c.stored_tc);
  EXPECT_EQ(g.dio_irq_count[kCard].load(), c.dio_count);
  EXPECT_EQ(g.tc_irq_count[kCard].load(), c.tc_count);
  // last_status follows the TC read alone, even when the DIO read failed and the TC read
  // succeeded.
  EXPECT_EQ(g.last_status.load(), static_cast<std::int16_t>(c.tc_result));
  EXPECT_EQ(g.irq_words_unread[kCard].load(), 1) << "a word was not read";
}

INSTANTIATE_TEST_SUITE_P(IrqService, IrqServiceFailedRead, ::testing::ValuesIn(kFailedReads),
                         test::RowLabel{});

struct WideResult {
  Status32 tc_result;
  std::int16_t expected;
};

std::string row_label(const WideResult& row) {
  return "Result" + test::spelled(std::to_string(row.tc_result));
}
void PrintTo(const WideResult& row, std::ostream* out) {
  *out << row_label(row);
}

// TC results beyond int16 clamp instead of being truncated: 70000 and 65536 give 32767 and -70000
// gives -32768, whereas keeping only the low 16 bits would turn 65536 into 0.
const WideResult kWideResults[] = {{70000, 32767}, {65536, 32767}, {-70000, -32768}};

class IrqServiceLastStatus : public IrqServiceTest,
                             public ::testing::WithParamInterface<WideResult> {};

TEST_P(IrqServiceLastStatus, SaturatesResultsBeyondSixteenBits) {
  const WideResult& c = GetParam();
  driver_.set_result(1, kStatusTc, c.tc_result);
  irq_service(1);
  EXPECT_EQ(global().last_status.load(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(IrqService, IrqServiceLastStatus, ::testing::ValuesIn(kWideResults),
                         test::RowLabel{});

// Starting one below the maximum, three interrupts per card reach it once and then leave it there;
// each card raises only its own counter.
TEST_F(IrqServiceTest, CounterAtItsMaximumStaysThere) {
  script_words(2, 1, 0);
  script_words(3, 0, 1);
  Global& g = global();
  g.dio_irq_count[2].store(kMaxCount - 1);
  g.tc_irq_count[3].store(kMaxCount - 1);
  for (int i = 0; i < 3; ++i) {
    irq_service(2);
    irq_service(3);
  }
  EXPECT_EQ(g.dio_irq_count[2].load(), kMaxCount);
  EXPECT_EQ(g.tc_irq_count[3].load(), kMaxCount);
  EXPECT_EQ(g.tc_irq_count[2].load(), 0);
  EXPECT_EQ(g.dio_irq_count[3].load(), 0);
}

// Once the link is destroyed no driver is linked, so the call reads nothing; last_status stays 0,
// as the fixture's link left it.
TEST_F(IrqServiceTest, WithoutADriverOnlyRaisesIrqSeen) {
  link_.reset();
  fill_tables_with_markers();
  EXPECT_EQ(irq_service(3), 0);
  EXPECT_EQ(global().irq_seen.load(), 1);
  EXPECT_EQ(global().last_status.load(), 0);
  expect_tables_hold_markers();
  EXPECT_EQ(driver_.reads(3, kStatusDio), 0);
}

// Every cell is made nonzero first, including irq_link_cell, which fill_tables_with_markers does
// not touch, so each zero afterwards comes from reset.
TEST_F(IrqServiceTest, ResetZeroesEveryCellAndForgetsTheDriver) {
  Global& g = global();
  fill_tables_with_markers();
  for (std::size_t slot = 0; slot < kCardSlots; ++slot) g.irq_link_cell[slot] = 77;
  g.card_no.store(3);
  g.last_status.store(-4);
  g.irq_seen.store(1);

  reset(g);

  for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
    SCOPED_TRACE(::testing::Message() << "slot " << slot);
    EXPECT_EQ(g.dio_irq_count[slot].load(), 0);
    EXPECT_EQ(g.tc_irq_count[slot].load(), 0);
    EXPECT_EQ(g.dio_irq_status[slot].load(), 0);
    EXPECT_EQ(g.tc_irq_status[slot].load(), 0);
    EXPECT_EQ(g.irq_link_cell[slot], 0);
    EXPECT_EQ(g.irq_words_unread[slot].load(), 0);
  }
  EXPECT_EQ(g.card_no.load(), 0);
  EXPECT_EQ(g.last_status.load(), 0);
  EXPECT_EQ(g.irq_seen.load(), 0);
  EXPECT_EQ(g.driver.load(), nullptr);
}

// global() hands back the same object on each call, which is why the fixture's DriverLink and the
// tests' global() calls see one shared state.
TEST(Global, IsOneInstance) {
  EXPECT_EQ(&global(), &global());
}

}  // namespace
}  // namespace ql
