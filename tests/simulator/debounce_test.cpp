// The input debounce of each port.
#include <gtest/gtest.h>

#include "tests/simulator/simulator_fixture.h"
#include "tests/support/row_names.h"

namespace ql::sim {
namespace {

using namespace std::chrono_literals;
using test::ManualCards;
using test::read_point;
using test::read_port;
using test::read_status;

// A debounce code and how long an input change must stay stable before the port reads it. Code 0
// holds for no time, so changes show at once.
struct DebounceCase {
  std::int16_t code;
  std::chrono::microseconds hold;
};
// "No Debounce", "100 Hz", "200 Hz", "1 KHz".
constexpr DebounceCase kCodes[] = {{0, 0us}, {1, 10'000us}, {2, 5'000us}, {3, 1'000us}};

// Gives each parameter row a test name Code0 to Code3.
std::string code_name(const ::testing::TestParamInfo<DebounceCase>& row) {
  return "Code" + std::to_string(row.param.code);
}

// Each port starts at code 0. Port p is then given p % 4, so neighbouring ports get different
// codes. Reading them all back shows that setting one port leaves the others alone.
TEST(Debounce, EveryPortStartsWithoutDebounceAndKeepsItsCode) {
  ManualCards rig;
  for (int port = 0; port < kPortCount; ++port) {
    std::int16_t code = -1;
    ASSERT_EQ(rig.cards.QL60258_debounce_time_read(0, static_cast<std::int16_t>(port), &code),
              kSuccess);
    EXPECT_EQ(code, 0);
  }
  for (int port = 0; port < kPortCount; ++port) {
    ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, static_cast<std::int16_t>(port),
                                                  static_cast<std::int16_t>(port % 4)),
              kSuccess);
  }
  for (int port = 0; port < kPortCount; ++port) {
    std::int16_t code = -1;
    ASSERT_EQ(rig.cards.QL60258_debounce_time_read(0, static_cast<std::int16_t>(port), &code),
              kSuccess);
    EXPECT_EQ(code, port % 4);
  }
}

class DebouncedChange : public ::testing::TestWithParam<DebounceCase> {};

TEST_P(DebouncedChange, ShowsExactlyWhenStableForTheHoldTime) {
  const DebounceCase& c = GetParam();
  ManualCards rig;
  // Moving the clock well past zero first means the hold must be timed from the moment the field
  // changes.
  rig.clock->set(1'000'000us);
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 2, c.code), kSuccess);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 2, 5, true));
  // With code 1 (10 000 us) the point still reads 0 at 9 999 us after the change and 1 at 10 000
  // us. With code 0 it reads 1 at once.
  if (c.hold > 0us) {
    rig.clock->advance(c.hold - 1us);
    EXPECT_EQ(read_point(rig.cards, 0, 2, 5), 0);
    rig.clock->advance(1us);
  }
  EXPECT_EQ(read_point(rig.cards, 0, 2, 5), 1);

  // The falling change is timed the same way, so the hold applies in both directions.
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 2, 5, false));
  if (c.hold > 0us) {
    rig.clock->advance(c.hold - 1us);
    EXPECT_EQ(read_point(rig.cards, 0, 2, 5), 1);
    rig.clock->advance(1us);
  }
  EXPECT_EQ(read_point(rig.cards, 0, 2, 5), 0);
}

INSTANTIATE_TEST_SUITE_P(Debounce, DebouncedChange, ::testing::ValuesIn(kCodes), code_name);

class Glitch : public ::testing::TestWithParam<DebounceCase> {};

// The DIO mask is fully on, so any edge that got through would show in the status word.
TEST_P(Glitch, ShorterThanTheHoldTimeIsNeverSeen) {
  const DebounceCase& c = GetParam();
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 0, c.code), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), kSuccess);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 0, 1, true));
  // The field stays high one microsecond short of the hold, e.g. 999 us for code 3, then drops.
  // Three more holds later the point still reads 0 and no edge was latched.
  rig.clock->advance(c.hold - 1us);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 0, 1, false));
  rig.clock->advance(c.hold * 3);
  EXPECT_EQ(read_point(rig.cards, 0, 0, 1), 0);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0) << "no edge from a filtered glitch";
}

// Every code with a hold time ("No Debounce" has none to fall short of).
INSTANTIATE_TEST_SUITE_P(Debounce, Glitch, ::testing::Values(kCodes[1], kCodes[2], kCodes[3]),
                         code_name);

// Port 1 uses code 3 (1 000 us). Bit 0 rises at 0 and bit 1 at 600 us. At 1 000 us only bit 0 has
// held long enough (0x01); at 1 600 us both have (0x03). So each bit is timed from its own change.
TEST(Debounce, EachBitHoldsOnItsOwn) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 1, 3), kSuccess);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 1, 0, true));
  rig.clock->advance(600us);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 1, 1, true));
  rig.clock->advance(400us);
  EXPECT_EQ(read_port(rig.cards, 0, 1), 0x01);
  rig.clock->advance(600us);
  EXPECT_EQ(read_port(rig.cards, 0, 1), 0x03);
}

// Port 3 in output mode drives its loopback partner, port 0, which uses code 2 (5 000 us). Port 3
// reads its own latch at once, but port 0 input 4 only rises after 5 000 us. So looped-back
// signals pass the same debounce as field inputs.
TEST(Debounce, FiltersTheLoopbackPartnerToo) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 0, 2), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 1 << 3), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_point_set(0, 3, 4, 1), kSuccess);
  EXPECT_EQ(read_point(rig.cards, 0, 3, 4), 1) << "an output reads its latch at once";
  EXPECT_EQ(read_point(rig.cards, 0, 0, 4), 0);
  rig.clock->advance(5'000us);
  EXPECT_EQ(read_point(rig.cards, 0, 0, 4), 1);
}

// The bit has been high for 2 000 us, under code 1 (10 000 us), and still reads 0. Switching to
// code 3 (1 000 us) makes it read 1 with no further time, because the change has already held
// longer than the new hold.
TEST(Debounce, ShorterHoldLetsALongEnoughChangeThroughAtOnce) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 5, 1), kSuccess);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 5, 3, true));
  rig.clock->advance(2'000us);
  EXPECT_EQ(read_point(rig.cards, 0, 5, 3), 0);
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 5, 3), kSuccess);
  EXPECT_EQ(read_point(rig.cards, 0, 5, 3), 1);
}

}  // namespace
}  // namespace ql::sim
