// The DIO interrupt logic on the inputs of port 0: mask, polarity and the DIO status word.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/simulator/simulator_fixture.h"
#include "tests/support/row_names.h"

namespace ql::sim {
namespace {

using namespace std::chrono_literals;
using test::ManualCards;
using test::read_point;
using test::read_status;

// One edge case for a single input of port 0.
struct EdgeCase {
  const char* name;
  // Whether the input's mask bit is on.
  bool mask;
  bool falling;  // polarity bit
  // Field level before the change.
  bool from;
  // Field level after the change.
  bool to;
  // Whether the edge must appear in the DIO status word.
  bool counted;
};
// A clear polarity bit counts only rising edges; a set bit counts only falling ones. A masked-off
// input counts neither.
constexpr EdgeCase kEdges[] = {
    {"rising edge, rising polarity", true, false, false, true, true},
    {"falling edge, rising polarity", true, false, true, false, false},
    {"falling edge, falling polarity", true, true, true, false, true},
    {"rising edge, falling polarity", true, true, false, true, false},
    {"rising edge, masked off", false, false, false, true, false},
    {"falling edge, masked off", false, true, true, false, false},
};

// An edge on one input of port 0.
class Edge : public ::testing::TestWithParam<std::tuple<EdgeCase, int>> {};

// The start level is set while the mask is still 0, as on a new card. The first status read
// therefore confirms nothing was latched before the change under test.
TEST_P(Edge, CountsOnlyWithItsPolarityAndMask) {
  const auto& [c, bit] = GetParam();
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_TRUE(backdoor.set_field_point(0, 0, bit, c.from));
  ASSERT_EQ(read_status(rig.cards, 0, kStatusDio), 0);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, c.mask ? 1 << bit : 0), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_polarity_set(0, c.falling ? 1 << bit : 0), kSuccess);
  ASSERT_TRUE(backdoor.set_field_point(0, 0, bit, c.to));
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), c.counted ? 1 << bit : 0);
}

// Each edge case is combined with every input of the port. The name joins test::row_name of the
// case text with the input number.
INSTANTIATE_TEST_SUITE_P(DioInterrupts, Edge,
                         ::testing::Combine(::testing::ValuesIn(kEdges),
                                            ::testing::Range(0, kBitsPerPort)),
                         [](const auto& row) {
                           return test::row_name(std::get<0>(row.param).name) + "_Input" +
                                  std::to_string(std::get<1>(row.param));
                         });

// Inputs 0 and 7 rise under the default rising polarity. The first read returns 0x81; the second
// returns 0 because reading clears the word.
TEST(DioInterrupts, StatusReadClearsTheWord) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), kSuccess);
  ASSERT_TRUE(rig.cards.backdoor().set_field_port(0, 0, 0x81));
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x81);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0);
}

// Polarity 0xF0 makes inputs 4 to 7 count falling edges and 0 to 3 rising ones. Input 7's rise is
// ignored and its fall counts, so the word holds 0x82 with both inputs since nothing read it in
// between.
TEST(DioInterrupts, EdgesOfDifferentInputsCollectUntilRead) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_polarity_set(0, 0xF0), kSuccess);
  ASSERT_TRUE(backdoor.set_field_port(0, 0, 0x02));  // input 1 rises
  ASSERT_TRUE(backdoor.set_field_port(0, 0, 0x82));  // input 7 rises, falling polarity
  ASSERT_TRUE(backdoor.set_field_port(0, 0, 0x02));  // input 7 falls
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x82);
}

// Mask and polarity set on card 1 read back as written. Card 0's mask is still 0, so these
// settings belong to each card and the mask starts off.
TEST(DioInterrupts, MaskAndPolarityReadBack) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(1, kIrqDio, 0x5A), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_polarity_set(1, 0xC3), kSuccess);
  std::int16_t mask = -1;
  std::int16_t polarity = -1;
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_read(1, kIrqDio, &mask), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_polarity_read(1, &polarity), kSuccess);
  EXPECT_EQ(mask, 0x5A);
  EXPECT_EQ(polarity, 0xC3);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_read(0, kIrqDio, &mask), kSuccess);
  EXPECT_EQ(mask, 0);
}

// All inputs of ports 1 onward go high with port 0's mask fully on, and nothing is latched.
TEST(DioInterrupts, OnlyPortZeroInputsInterrupt) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), kSuccess);
  for (int port = 1; port < kPortCount; ++port) {
    ASSERT_TRUE(rig.cards.backdoor().set_field_port(0, port, 0xFF));
  }
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0);
}

// Writing 0xFF to port 0 in output mode latches no edge.
TEST(DioInterrupts, PortZeroInOutputModeDoesNotInterrupt) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0xFF), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 1 << 0), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_port_set(0, 0, 0xFF), kSuccess);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0);
}

// Port 3 drives bit 6 high into port 0 through the loopback. With only mask bit 6 on, the word
// reads 0x40.
TEST(DioInterrupts, LoopbackOutputDrivesTheInterruptInput) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 1 << 6), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 1 << 3), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_point_set(0, 3, 6, 1), kSuccess);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 1 << 6);
}

// Under code 1 (10 000 us) the high state holds 10 000 us and the low 20 000 us. Edges are latched
// when the debounced input changes, not when it is read. So the earlier rise shows in the status
// even though the point reads 0 now.
TEST(DioInterrupts, EdgeCountsWhenTheDebouncedInputChangesEvenIfNobodyLooks) {
  // The input rises and falls again, each state held long enough; nothing reads in between.
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 0, 1), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0x01), kSuccess);
  ASSERT_TRUE(backdoor.set_field_point(0, 0, 0, true));
  rig.clock->advance(10'000us);
  ASSERT_TRUE(backdoor.set_field_point(0, 0, 0, false));
  rig.clock->advance(20'000us);
  EXPECT_EQ(read_point(rig.cards, 0, 0, 0), 0);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x01);
}

// The mask in force when the debounced input changes decides whether the edge counts. Turning the
// mask off later does not remove an edge already latched.
TEST(DioInterrupts, EdgeTakesTheMaskInForceWhenTheDebouncedInputChanges) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_debounce_time_set(0, 0, 1), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0x01), kSuccess);
  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 0, 0, true));
  rig.clock->advance(10'000us);  // the edge is due now, with the mask on
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0x00), kSuccess);
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x01);

  ASSERT_TRUE(rig.cards.backdoor().set_field_point(0, 0, 0, false));
  // Falling polarity, so the coming fall is the counted edge.
  ASSERT_EQ(rig.cards.QL60258_IRQ_polarity_set(0, 0x01), kSuccess);
  rig.clock->advance(9'999us);
  // The mask is turned on again with one microsecond left before the fall becomes due.
  ASSERT_EQ(rig.cards.QL60258_IRQ_mask_set(0, kIrqDio, 0x01), kSuccess);
  rig.clock->advance(1us);  // the falling edge comes now, with the mask on again
  EXPECT_EQ(read_status(rig.cards, 0, kStatusDio), 0x01);
}

}  // namespace
}  // namespace ql::sim
