// Simulated cards kept between runs: their registers out and back in, the time between runs
// going by as on powered hardware, and the text they are kept in, read as untrusted input.
#include "simulator/persistent_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/simulator/simulator_fixture.h"
#include "tests/support/row_names.h"

namespace ql::sim {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;
using test::ManualCards;
using test::read_point;
using test::read_status;
using test::read_tc;

// Tests saving simulated cards as SavedCard records, writing the records as text and reading the
// text back, and restoring the records into a fresh rig at a given wall-clock time. save_cards
// takes the driver, the wall-clock time of the save and earlier records, and carries over earlier
// cards that the rig lacks. restore_cards runs each card on through the gap between save and
// restore, timer and debounce filter included, and keeps the defects and field inputs already set
// in the new rig. A table of malformed texts checks that parse_saved_state refuses each one with a
// message naming the line and the fault.
constexpr std::int64_t kSavedAt = 1'700'000'000'000'000;  // wall clock, microseconds

// A card with every register away from its power-up value.
void set_everything(CardDriver& driver, CardNo card) {
  EXPECT_EQ(driver.QL60258_config_set(card, 0x28), 0);  // ports 3 and 5 out
  EXPECT_EQ(driver.QL60258_port_set(card, 3, 0x5A), 0);
  EXPECT_EQ(driver.QL60258_port_set(card, 5, 0x81), 0);
  EXPECT_EQ(driver.QL60258_port_set(card, 1, 0x3C), 0);  // a latch of a port in input mode
  EXPECT_EQ(driver.QL60258_debounce_time_set(card, 0, 1), 0);
  EXPECT_EQ(driver.QL60258_debounce_time_set(card, 4, 3), 0);
  EXPECT_EQ(driver.QL60258_IRQ_mask_set(card, kIrqDio, 0x0F), 0);
  EXPECT_EQ(driver.QL60258_IRQ_mask_set(card, kIrqTc, 1), 0);
  EXPECT_EQ(driver.QL60258_IRQ_polarity_set(card, 0xA0), 0);
  // A preload of 99 999 makes a period of 100 000 counts, 100 ms, which the restore tests below
  // measure the gap against.
  EXPECT_EQ(driver.QL60258_timer_set(card, 99'999), 0);
  EXPECT_EQ(driver.QL60258_timer_start(card), 0);
}

TEST(PersistentState, RegistersComeBackAsTheyWereWhenNoTimePassed) {
  ManualCards first;
  set_everything(first.cards, 1);
  first.clock->advance(20ms);
  // Two records because the rig has cards 0 and 1; the empty list means there are no earlier cards
  // to carry over.
  const std::vector<SavedCard> saved = save_cards(first.cards, kSavedAt, {});
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[1].card, 1);
  EXPECT_EQ(saved[1].saved_at_us, kSavedAt);

  const auto parsed = parse_saved_state(saved_state_text(saved));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(*parsed, saved);

  ManualCards second;
  // The second rig's clock is moved on so the restore must go by the wall-clock times passed to it
  // and not by the rig's clock. Save and restore both use kSavedAt, so no time runs.
  second.clock->set(5s);  // another run: its own clock
  restore_cards(second.cards, *parsed, kSavedAt);
  EXPECT_EQ(second.cards.backdoor().registers(1), first.cards.backdoor().registers(1));
  const auto card = second.cards.backdoor().inspect(1);
  EXPECT_EQ(card->config, 0x28);
  // Ports 3 and 5 hold the output latches and port 1 holds the latch written while it was an
  // input. Port 0 reads port 3's 0x5A through the plug.
  EXPECT_EQ(card->latches, (std::array<std::uint8_t, 6>{0, 0x3C, 0, 0x5A, 0, 0x81}));
  EXPECT_EQ(card->pins[0], 0x5A);  // through the plug, settled long ago
  EXPECT_EQ(card->debounce_codes, (std::array<int, 6>{1, 0, 0, 0, 3, 0}));
  EXPECT_EQ(card->dio_mask, 0x0F);
  EXPECT_TRUE(card->tc_mask);
  EXPECT_EQ(card->polarity, 0xA0);
  EXPECT_TRUE(card->timer_running);
  EXPECT_EQ(card->preload, 99'999u);
  // 20 ms of running before the save takes 20 000 counts off the preload. With no gap before the
  // restore, the count comes back at 79 999.
  EXPECT_EQ(card->timer_count, 99'999u - 20'000u);
  // The interrupt enable does not come back from a saved state.
  EXPECT_FALSE(card->enabled);
}

TEST(PersistentState, TheCardRunsOnThroughTheTimeBetweenRuns) {
  ManualCards first;
  set_everything(first.cards, 0);
  const std::vector<SavedCard> saved = save_cards(first.cards, kSavedAt, {});

  // 250 ms later by the wall clock: two and a half periods of 100 ms.
  ManualCards second;
  restore_cards(second.cards, saved, kSavedAt + 250'000);
  // Trace: 250 000 us is two whole periods of 100 000 plus 50 000, so the timer stands 50 000
  // counts below its preload, and the terminal counts it passed on the way set the TC status.
  EXPECT_EQ(read_tc(second.cards, 0, kTcTimer), 99'999u - 50'000u);
  EXPECT_EQ(read_status(second.cards, 0, kStatusTc), 1);  // terminal counts, TC mask on

  // A wall clock that went back runs nothing.
  ManualCards third;
  // A restore time one second before the save gives a negative gap, and the card is not run at
  // all.
  restore_cards(third.cards, saved, kSavedAt - 1'000'000);
  EXPECT_EQ(read_tc(third.cards, 0, kTcTimer), 99'999u);
  EXPECT_EQ(read_status(third.cards, 0, kStatusTc), 0);
}

TEST(PersistentState, AChangeStillInTheDebounceFilterGoesThroughWhenItsTimeComes) {
  ManualCards first;
  auto& card = first.cards;
  ASSERT_EQ(card.QL60258_debounce_time_set(0, 0, 1), 0);  // 10 ms
  ASSERT_EQ(card.QL60258_IRQ_mask_set(0, kIrqDio, 0x01), 0);
  ASSERT_EQ(card.QL60258_config_set(0, 1 << 3), 0);
  ASSERT_EQ(card.QL60258_point_set(0, 3, 0, 1), 0);  // IN 00 rises in 10 ms
  first.clock->advance(4ms);
  const std::vector<SavedCard> saved = save_cards(card, kSavedAt, {});
  // The rising change is saved with the time it has been held so far, 4 ms of its 10 ms debounce,
  // as one WaitingChange for port 0 bit 0.
  ASSERT_EQ(saved[0].registers.waiting, (std::vector<WaitingChange>{{0, 0, 4ms}}));
  EXPECT_THAT(saved_state_text(saved), HasSubstr("\nchange port 0 bit 0 held-us 4000\n"));

  ManualCards second;
  // 4 ms held plus a 5 ms gap is 9 ms, so the change is still in the filter. One more millisecond
  // on the new rig's clock completes it, and the DIO status records the edge at that moment.
  restore_cards(second.cards, saved, kSavedAt + 5'000);  // 9 ms of the 10
  EXPECT_EQ(read_point(second.cards, 0, 0, 0), 0);
  EXPECT_EQ(read_status(second.cards, 0, kStatusDio), 0);
  second.clock->advance(1ms);
  EXPECT_EQ(read_point(second.cards, 0, 0, 0), 1);
  EXPECT_EQ(read_status(second.cards, 0, kStatusDio), 1);  // the edge counted as it came

  ManualCards late;
  // A minute after the save the change completed during the gap, and its edge is still counted in
  // the status.
  restore_cards(late.cards, saved, kSavedAt + 60'000'000);
  EXPECT_EQ(read_point(late.cards, 0, 0, 0), 1);
  EXPECT_EQ(read_status(late.cards, 0, kStatusDio), 1);  // it came while no program ran
}

TEST(PersistentState, DefectsAndFieldInputsOfTheNewRunStay) {
  ManualCards first;
  ASSERT_EQ(first.cards.QL60258_config_set(1, 1 << 4), 0);
  ASSERT_EQ(first.cards.QL60258_port_set(1, 4, 0xFF), 0);
  const std::vector<SavedCard> saved = save_cards(first.cards, kSavedAt, {});

  ManualCards second;
  // The defect holds input port 1 bit 2 at 0, and port 2's field input is set before the restore;
  // both must still hold after it.
  ASSERT_TRUE(second.cards.backdoor().add_defect(
      1, Defect{.kind = DefectKind::kStuckAt0, .side = Side::kInput, .port = 1, .bit = 2}));
  ASSERT_TRUE(second.cards.backdoor().set_field_port(1, 2, 0x44));
  restore_cards(second.cards, saved, kSavedAt + 1'000);
  // Port 1 reads port 4's 0xFF through the plug, except bit 2, which the defect holds at 0: 0xFF &
  // ~0x04 = 0xFB. Port 2's partner is an input, so port 2 reads its field value 0x44.
  EXPECT_EQ(second.cards.backdoor().inspect(1)->pins[1], 0xFB);
  EXPECT_EQ(second.cards.backdoor().inspect(1)->pins[2], 0x44);
}

TEST(PersistentState, CardsOfOtherRunsAreKeptAsTheyWere) {
  ManualCards three({3});
  ASSERT_EQ(three.cards.QL60258_config_set(3, 0x3F), 0);
  const std::vector<SavedCard> earlier = save_cards(three.cards, kSavedAt, {});

  ManualCards only_zero({0});
  // The earlier record is for card 3, which this rig does not have.
  restore_cards(only_zero.cards, earlier, kSavedAt + 20);
  ASSERT_EQ(only_zero.cards.QL60258_config_set(0, 0x02), 0);
  const std::vector<SavedCard> saved = save_cards(only_zero.cards, kSavedAt + 30, earlier);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].card, 0);
  EXPECT_EQ(saved[0].registers.config, 0x02);
  EXPECT_EQ(saved[0].saved_at_us, kSavedAt + 30);
  // The new card 0 record comes first with this save's time, and the card 3 record from the
  // earlier save follows unchanged.
  EXPECT_EQ(saved[1], earlier[0]);
}

// Texts that are not a saved state: the reader says which line and what is wrong.
struct BadText {
  const char* name;
  std::string text;
  // A piece of the expected error message, matched as a substring, so each row pins only the part
  // that matters to it.
  const char* says;
};

// Gives each row its test name; PrintTo uses the same label so failure output shows the name
// instead of the raw text.
std::string row_label(const BadText& row) {
  return test::row_name(row.name);
}
void PrintTo(const BadText& row, std::ostream* out) {
  *out << row_label(row);
}

// The pieces of a minimal valid card: a config line, one line for each port 0 to 5 in order, the
// mask, polarity, status and timer lines, and end.
const std::string kHeader = "ql60258-sim-state 1\n";
const std::string kPorts =
    "port 0 latch 0 debounce 0 filtered 0\nport 1 latch 0 debounce 0 filtered 0\n"
    "port 2 latch 0 debounce 0 filtered 0\nport 3 latch 0 debounce 0 filtered 0\n"
    "port 4 latch 0 debounce 0 filtered 0\nport 5 latch 0 debounce 0 filtered 0\n";
const std::string kRest =
    "dio-mask 0 tc-mask 0\npolarity 0\ndio-status 0 tc-status 0\n"
    "timer-running 0 preload 0 count 0\nend\n";
// A whole card, with `line` put in after its config line.
std::string card(const std::string& line = "", const std::string& head = "card 0 saved-at-us 5") {
  return head + "\nconfig 0\n" + line + kPorts + kRest;
}

// Each row is built from kHeader and card() so that exactly one thing in it is wrong.
const BadText kBadTexts[] = {
    {"empty", "", "it does not start with the line 'ql60258-sim-state 1'"},
    {"another file", "hello\n", "it does not start with the line 'ql60258-sim-state 1'"},
    {"another version", "ql60258-sim-state 2\n", "line 1: format version '2'"},
    {"a card number too high", kHeader + card("", "card 48 saved-at-us 5"),
     "line 2: card must be a whole number from 0 to 47, not '48'"},
    {"a negative time", kHeader + card("", "card 0 saved-at-us -5"), "not '-5'"},
    {"a time too late", kHeader + card("", "card 0 saved-at-us 100000000000000001"),
     "saved-at-us must be a whole number from 0 to 100000000000000000"},
    {"a configuration too wide", kHeader + "card 0 saved-at-us 5\nconfig 64\n" + kPorts + kRest,
     "line 3: config must be a whole number from 0 to 63, not '64'"},
    {"a latch too wide", kHeader + card("port 0 latch 256 debounce 0 filtered 0\n"),
     "line 4: latch must be a whole number from 0 to 255"},
    {"an unknown debounce code", kHeader + card("port 0 latch 0 debounce 4 filtered 0\n"),
     "debounce must be a whole number from 0 to 3"},
    {"a hexadecimal value", kHeader + card("polarity 0x10\n"), "polarity must be a whole number"},
    {"a port line twice", kHeader + card("port 2 latch 0 debounce 0 filtered 0\n"),
     "a second 'port' line"},
    {"a port line missing",
     kHeader + "card 0 saved-at-us 5\nconfig 0\nport 0 latch 0 debounce 0 filtered 0\n" + kRest,
     "card 0 has no 'port 1' line before 'end'"},
    {"no end", kHeader + "card 0 saved-at-us 5\nconfig 0\n", "card 0 has no 'end' line"},
    {"a card twice", kHeader + card() + card(), "card 0 comes twice"},
    {"an unknown line", kHeader + card("colour blue\n"), "'colour' is not a line of a card"},
    {"a value missing", kHeader + card("dio-mask 0 tc-mask\n"), "expected 'dio-mask N tc-mask N'"},
    {"a word out of place", kHeader + card("dio-mask 0 tcmask 1\n"),
     "found 'tcmask' for 'tc-mask'"},
    {"a change of bit 8", kHeader + card("change port 0 bit 8 held-us 5\n"),
     "bit must be a whole number from 0 to 7"},
    {"a change held too long", kHeader + card("change port 0 bit 1 held-us 3600000001\n"),
     "held-us must be a whole number from 0 to 3600000000"},
    {"a change twice",
     kHeader + card("change port 0 bit 1 held-us 5\nchange port 0 bit 1 held-us 6\n"),
     "a second 'change' line for port 0 bit 1"},
    {"a line outside a card", kHeader + "config 0\n", "expected 'card N saved-at-us N'"},
    {"a line too long", kHeader + card("# short\npolarity 0" + std::string(300, ' ') + "\n"),
     "the line is too long"},
    {"bytes that are no text",
     kHeader + "card " + std::string("\x01\xff\0", 3) + " saved-at-us 5\n",
     "card must be a whole number from 0 to 47, not '\?\?\?'"},
    {"a number too long", kHeader + card("polarity 000000000000000000000001\n"),
     "polarity must be a whole number from 0 to 255"},
};

class SavedStateText : public ::testing::TestWithParam<BadText> {};

TEST_P(SavedStateText, IsRefusedSayingWhy) {
  const auto parsed = parse_saved_state(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  EXPECT_THAT(parsed.error(), HasSubstr(GetParam().says));
}

INSTANTIATE_TEST_SUITE_P(PersistentState, SavedStateText, ::testing::ValuesIn(kBadTexts),
                         test::RowLabel{});

TEST(PersistentState, CommentsBlankLinesTabsAndCarriageReturnsAreTaken) {
  // A comment line may come before the header, and blank lines, a tab between words and CRLF line
  // endings are all accepted inside a card.
  const std::string text = "# kept by hand\r\n" + kHeader + "\n" +
                           card("change\tport 2 bit 7 held-us 12\r\n# a note\n\n") + "\n";
  const auto parsed = parse_saved_state(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed->size(), 1u);
  EXPECT_EQ((*parsed)[0].saved_at_us, 5);
  EXPECT_EQ((*parsed)[0].registers.waiting, (std::vector<WaitingChange>{{2, 7, 12us}}));
  // A header with no cards is a valid text that holds no records.
  const auto none = parse_saved_state(kHeader);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace ql::sim
