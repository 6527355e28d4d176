// Port modes, output latches, the loopback plug and field inputs.
#include <gtest/gtest.h>

#include "tests/simulator/simulator_fixture.h"

namespace ql::sim {
namespace {

using test::ManualCards;
using test::read_point;
using test::read_port;

// Tests how each card's six ports read and drive. The configuration word has one output bit per
// port, and an output port reads back its own latch. An input port reads its partner's latch
// through the loopback plug when the partner is an output; otherwise it reads its field input, set
// through the back door. kPartner pairs port n with port (n + 3) mod 6, so ports 0 and 3, 1 and 4,
// and 2 and 5 face each other.
constexpr int kPartner[kPortCount] = {3, 4, 5, 0, 1, 2};

std::int16_t config_word(CardDriver& driver, CardNo card) {
  // Starts at -1 so that a read which writes nothing cannot pass for configuration 0.
  std::int16_t word = -1;
  EXPECT_EQ(driver.QL60258_config_read(card, &word), kSuccess);
  return word;
}

TEST(Ports, PowerUpWithEveryPortInInputModeReadingZero) {
  ManualCards rig;
  for (CardNo card : {0, 1}) {
    EXPECT_EQ(config_word(rig.cards, card), 0);
    for (int port = 0; port < kPortCount; ++port) EXPECT_EQ(read_port(rig.cards, card, port), 0);
  }
}

TEST(Ports, ConfigurationWordRoundTripsForEveryMode) {
  ManualCards rig;
  // Six ports give six mode bits, so every word from 0 to 63 is valid and must read back
  // unchanged.
  for (std::int16_t word = 0; word < 64; ++word) {
    ASSERT_EQ(rig.cards.QL60258_config_set(0, word), kSuccess);
    EXPECT_EQ(config_word(rig.cards, 0), word);
  }
  EXPECT_EQ(config_word(rig.cards, 1), 0) << "the other card keeps its own modes";
}

TEST(Ports, ConfigurationBitsAboveTheSixPortsAreRefused) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 0x15), kSuccess);
  // Each refused word must leave the earlier 0x15 in place. The negative words set the top bit and
  // are refused too.
  for (std::int16_t word : {std::int16_t{0x40}, std::int16_t{0x7F}, std::int16_t{0x100},
                            std::int16_t{0x7FFF}, std::int16_t{-1}, std::int16_t{-32768}}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(rig.cards.QL60258_config_set(0, word), kBadArgument);
    EXPECT_EQ(config_word(rig.cards, 0), 0x15);
  }
}

class InputPort : public ::testing::TestWithParam<int> {};

TEST_P(InputPort, ReadsItsPartnerWhenThePartnerDrives) {
  const int port = GetParam();
  ManualCards rig;
  const int partner = kPartner[port];
  // Each port gets its own pattern, for example port 1 gives 0xA5 ^ 0x11 = 0xB4, so a read from
  // the wrong port shows. The field is set to 0x0F first to show that the partner's drive wins
  // over it.
  const auto pattern = static_cast<std::int16_t>(0xA5 ^ (port * 0x11));
  ASSERT_TRUE(rig.cards.backdoor().set_field_port(0, port, 0x0F));
  ASSERT_EQ(rig.cards.QL60258_config_set(0, static_cast<std::int16_t>(1 << partner)), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_port_set(0, static_cast<std::int16_t>(partner), pattern), kSuccess);
  EXPECT_EQ(read_port(rig.cards, 0, port), pattern);
  EXPECT_EQ(read_port(rig.cards, 0, partner), pattern);
  for (int bit = 0; bit < kBitsPerPort; ++bit) {
    EXPECT_EQ(read_point(rig.cards, 0, port, bit), (pattern >> bit) & 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, InputPort, ::testing::Range(0, kPortCount),
                         [](const auto& row) { return "Port" + std::to_string(row.param); });

TEST(Ports, InputPortReadsItsFieldWhenThePartnerIsAnInputToo) {
  ManualCards rig;
  for (int port = 0; port < kPortCount; ++port) {
    // With every port an input, port_set only loads a latch, so the 0xFF must not show and each
    // port reads its own field value, port + 1.
    ASSERT_TRUE(rig.cards.backdoor().set_field_port(0, port, static_cast<std::uint8_t>(port + 1)));
    ASSERT_EQ(rig.cards.QL60258_port_set(0, static_cast<std::int16_t>(port), 0xFF), kSuccess);
  }
  for (int port = 0; port < kPortCount; ++port) EXPECT_EQ(read_port(rig.cards, 0, port), port + 1);
}

TEST(Ports, OutputPortReadsItsLatchWhateverTheField) {
  ManualCards rig;
  ASSERT_TRUE(rig.cards.backdoor().set_field_port(0, 2, 0xFF));
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 1 << 2), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_port_set(0, 2, 0x42), kSuccess);
  EXPECT_EQ(read_port(rig.cards, 0, 2), 0x42);
}

TEST(Ports, LatchWrittenInInputModeDrivesOnceTheModeChanges) {
  ManualCards rig;
  // Port 4 is still an input, so setting bit 6 only stores 0x40 in its latch; its partner, port 1,
  // keeps reading 0 until the mode changes.
  ASSERT_EQ(rig.cards.QL60258_point_set(0, 4, 6, 1), kSuccess);
  EXPECT_EQ(rig.cards.backdoor().inspect(0)->latches[4], 0x40);
  EXPECT_EQ(read_point(rig.cards, 0, 1, 6), 0) << "port 4 is not driving yet";
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 1 << 4), kSuccess);
  EXPECT_EQ(read_point(rig.cards, 0, 1, 6), 1);
  EXPECT_EQ(read_point(rig.cards, 0, 4, 6), 1);
}

TEST(Ports, OperatorDrivesOut30AndWatchesIn00Follow) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_config_set(1, 1 << 3), kSuccess);
  for (std::int16_t state : {1, 0, 1}) {
    ASSERT_EQ(rig.cards.QL60258_point_set(1, 3, 0, state), kSuccess);
    EXPECT_EQ(read_point(rig.cards, 1, 0, 0), state);
  }
  EXPECT_EQ(read_point(rig.cards, 0, 0, 0), 0) << "card 0 has its own plug";
}

TEST(Ports, PointSetChangesOnlyItsBit) {
  ManualCards rig;
  ASSERT_EQ(rig.cards.QL60258_config_set(0, 1 << 5), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_port_set(0, 5, 0x81), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_point_set(0, 5, 3, 1), kSuccess);
  ASSERT_EQ(rig.cards.QL60258_point_set(0, 5, 0, 0), kSuccess);
  // 0x81 with bit 3 set and bit 0 cleared gives 0x88.
  EXPECT_EQ(read_port(rig.cards, 0, 5), 0x88);
}

TEST(Ports, FieldPointsSetSingleBits) {
  ManualCards rig;
  auto backdoor = rig.cards.backdoor();
  ASSERT_TRUE(backdoor.set_field_point(0, 1, 7, true));
  ASSERT_TRUE(backdoor.set_field_point(0, 1, 2, true));
  ASSERT_TRUE(backdoor.set_field_point(0, 1, 7, false));
  EXPECT_EQ(read_port(rig.cards, 0, 1), 0x04);
  // Port 6, bit 8 and card 2 all lie outside this rig's range, so the back door refuses them.
  EXPECT_FALSE(backdoor.set_field_point(0, 6, 0, true));
  EXPECT_FALSE(backdoor.set_field_point(0, 0, 8, true));
  EXPECT_FALSE(backdoor.set_field_port(2, 0, 1));
}

}  // namespace
}  // namespace ql::sim
