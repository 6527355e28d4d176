// The Interrupt window through the model: loading a card's interrupt settings with the write-backs
// the boxes make, the mask and polarity boxes, the status refresh, the interrupt link, the window's
// lifecycle, the error display, and an interrupt raised through the loopback plug end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "simulator/status_codes.h"
#include "tests/support/panel_harness.h"
#include "tests/support/row_names.h"

namespace ql {
namespace {

using test::PanelHarness;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

using Boxes = rt::ControlArray<rt::CheckBox>;

using test::call;

// The interrupt routine calls since the last take (the monitors' point and TC reads left out).
std::vector<std::string> irq_calls(PanelHarness& h) {
  // The prefix filter keeps only the interrupt routines' calls, so a test can check a window
  // action's driver traffic alone; several tests also call this just to drop the calls recorded so
  // far, ignoring the result.
  return h.take_calls("QL60258_IRQ_");
}

// Bit i set when box i is set (grayed boxes count as set); reads without touching the window.
int pattern(const Boxes& boxes) {
  int bits = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // value_now reads without creating the window, and any nonzero state counts, so a grayed box
    // (state 2) also sets its bit; with boxes 0 and 7 set the result is 1 | 128 = 129 (0x81).
    if (boxes[i].value_now() != 0) bits |= 1 << i;
  }
  return bits;
}

// Ticks the boxes of a pattern the way the program would; each change writes to the current card.
void set_pattern(const Boxes& boxes, int bits) {
  // Every box is assigned, not only the set ones, so a pattern of 5 sets boxes 0 and 2 and clears
  // the other six; boxes are assigned from bit 0 upward, so any card writes they cause come in
  // that order.
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i].set_value((bits >> i) & 1);
}

// Lets time pass up to and including the Interrupt window's next refresh.
void advance_to_next_refresh(PanelHarness& h) {
  const std::int64_t due = h.window_clock.next_due(h.interrupt().Timer1);
  // A due time already in the past would make the advance below negative, so it fails the test
  // here instead.
  ASSERT_GE(due, h.window_clock.now_ms());
  // Advancing by exactly the gap lands on the due instant, so the refresh runs and nothing later
  // does.
  h.advance(due - h.window_clock.now_ms());
}

void start(PanelHarness& h) {
  // Start-up runs the first Read_irq and may report messages; both are dropped so each test sees
  // only what its own steps cause.
  ASSERT_TRUE(h.start());
  h.take_calls();
  h.take_messages();
}

// Writes interrupt registers of a card straight to the simulated cards, past the trace.
void load_card(PanelHarness& h, CardNo card, int tc_mask, int dio_mask, int polarity) {
  // Each write must succeed, or the expected read-backs in the test would be wrong from the start;
  // kIrqTc selects the TC mask and kIrqDio the DIO mask.
  ASSERT_EQ(h.sim.QL60258_IRQ_mask_set(card, kIrqTc, static_cast<std::int16_t>(tc_mask)), 0);
  ASSERT_EQ(h.sim.QL60258_IRQ_mask_set(card, kIrqDio, static_cast<std::int16_t>(dio_mask)), 0);
  // The card stores the whole polarity word, so the boxes can later show it bit by bit.
  ASSERT_EQ(h.sim.QL60258_IRQ_polarity_set(card, static_cast<std::int16_t>(polarity)), 0);
}

// ---- Layout

TEST(InterruptLayout, BuildsTheDialogWithItsFramesAndIndicators) {
  // The harness runs with cards 0 and 1; after start the selector shows card 1, which is why later
  // traces address card 1.
  PanelHarness h({0, 1});
  FrmInterrupt& w = h.interrupt();
  // Only layout() and the style and value_now reads are used here, so the window is never created
  // (checked at the end).
  const rt::WindowLayout& window = w.layout();
  EXPECT_EQ(window.caption, "Interrupt");
  EXPECT_EQ(window.client_width, 5160);
  EXPECT_EQ(window.client_height, 5745);
  EXPECT_EQ(window.border, rt::Border::FixedDialog);
  EXPECT_FALSE(window.show_in_taskbar);
  EXPECT_FALSE(window.place.has_value());
  EXPECT_FALSE(window.main);

  EXPECT_FALSE(w.link_status.layout().visible);
  EXPECT_EQ(w.Exitdoor.layout().picture, rt::Picture::Exit);
  EXPECT_EQ(w.Exitdoor.layout().tooltip, "Exit");
  EXPECT_EQ(w.Timer1.interval_now(), 200);
  EXPECT_TRUE(w.Timer1.enabled_now());
  EXPECT_TRUE(w.t_s1.style().indicator);
  EXPECT_FALSE(w.tc1.style().indicator);

  // Each row ties one column of eight boxes to its frame, whether its boxes are indicators, and
  // the caption of box 3, which differs per column: "IN 03", none, and "Check1".
  const struct {
    const Boxes& boxes;
    const rt::Frame& frame;
    bool indicator;
    const char* caption_of_3;
  } columns[] = {{w.dio_in, w.Frame2, false, "IN 03"},
                 {w.in_status, w.Frame_status, true, ""},
                 {w.pol_1, w.Frame5, false, "Check1"}};
  for (const auto& column : columns) {
    SCOPED_TRACE(column.frame.caption_now());
    // All three column frames sit inside Frame1.
    EXPECT_EQ(column.frame.layout().container, &w.Frame1);
    ASSERT_EQ(column.boxes.size(), 8u);
    EXPECT_EQ(column.boxes[3].caption_now(), column.caption_of_3);
    int previous_top = -1;
    for (std::size_t i = 0; i < column.boxes.size(); ++i) {
      const rt::Layout& box = column.boxes[i].layout();
      EXPECT_EQ(box.index, static_cast<int>(i));
      EXPECT_EQ(box.container, &column.frame);
      // A strictly rising top means box index and vertical position agree, so bit i of a pattern
      // is the i-th row from the top.
      EXPECT_GT(box.place.top, previous_top);  // one row per bit, bit 0 at the top
      previous_top = box.place.top;
      EXPECT_EQ(column.boxes[i].style().indicator, column.indicator);
    }
  }
  // The boxes without a visible caption are named for the front end through their tooltips.
  EXPECT_EQ(w.pol_1[6].layout().tooltip, "Polarity IN 06");
  EXPECT_EQ(w.in_status[6].layout().tooltip, "Status IN 06");
  EXPECT_EQ(w.t_s1.layout().tooltip, "TC status");
  EXPECT_FALSE(w.created());  // looking at the layout creates nothing
}

// ---- Read_irq

TEST(InterruptReadIrq, StartUpLoadsThePowerUpCardWithoutWritingIt) {
  PanelHarness h({0, 1});
  // Start-up runs Read_irq on the current card, card 1.
  ASSERT_TRUE(h.start());

  // At the first run every box is clear and the card holds zeros: nothing changes, nothing is
  // written back.
  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_mask_read", "1, 0, &0"),
                                        call("QL60258_IRQ_mask_read", "1, 1, &0"),
                                        call("QL60258_IRQ_status_read", "1, 0, &0"),
                                        call("QL60258_IRQ_status_read", "1, 1, &0"),
                                        call("QL60258_IRQ_polarity_read", "1, &0")));
  // The status words are shown in hexadecimal with an "(H)" suffix.
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 0 (H)");
  EXPECT_EQ(h.timer().tc_irq.caption_now(), "TC IRQ Status :0 (H)");
}

TEST(InterruptReadIrq, FirstRunAtCreationRunsHandlersForTheSetBitsOnly) {
  PanelHarness h({0, 1});
  start(h);
  // Closing destroys the window.
  h.interrupt().user_close();
  // Card 1 now holds TC mask 1, DIO mask 0x81 and polarity 6, written outside the trace so the
  // next take holds only what the window does.
  load_card(h, 1, 1, 0x81, 6);
  h.take_calls();

  // value(), unlike value_now(), needs the window, so it recreates it and runs Read_irq on boxes
  // back at their layout state.
  static_cast<void>(h.interrupt().t_s1.value());  // the next touch creates the window afresh

  // Trace: tc1 goes 0 to 1 and writes the TC mask alone; each DIO box that gets set writes the TC
  // mask and then the whole DIO mask built so far, bit 0 giving 1 and bit 7 giving 129; polarity 6
  // is bits 1 and 2, written as 2 then 6.
  EXPECT_THAT(
      irq_calls(h),
      ElementsAre(
          call("QL60258_IRQ_mask_read", "1, 0, &129"), call("QL60258_IRQ_mask_read", "1, 1, &1"),
          call("QL60258_IRQ_status_read", "1, 0, &0"), call("QL60258_IRQ_status_read", "1, 1, &0"),
          call("QL60258_IRQ_mask_set", "1, 1, 1"), call("QL60258_IRQ_mask_set", "1, 1, 1"),
          call("QL60258_IRQ_mask_set", "1, 0, 1"), call("QL60258_IRQ_mask_set", "1, 1, 1"),
          call("QL60258_IRQ_mask_set", "1, 0, 129"), call("QL60258_IRQ_polarity_read", "1, &6"),
          call("QL60258_IRQ_polarity_set", "1, 2"), call("QL60258_IRQ_polarity_set", "1, 6")));
  EXPECT_EQ(pattern(h.interrupt().dio_in), 0x81);
  EXPECT_EQ(pattern(h.interrupt().pol_1), 6);
  EXPECT_EQ(h.interrupt().tc1.value_now(), 1);
}

// One card's interrupt settings: the TC mask, the DIO mask as a bit pattern, and the polarity as a
// bit pattern.
struct IrqSettings {
  int tc_mask;
  int dio_mask;
  int polarity;
};

struct ReadIrqCase {
  const char* name;
  IrqSettings boxes;               // what the window shows before
  IrqSettings card;                // what card 0 holds
  std::vector<std::string> calls;  // what Read_irq makes on card 0
};

// Names the parameterized instance through test::RowLabel, so the case name appears in the test
// name.
std::string row_label(const ReadIrqCase& row) {
  return test::row_name(row.name);
}
// gtest calls this overload to print the parameter when a case fails.
void PrintTo(const ReadIrqCase& row, std::ostream* out) {
  *out << row_label(row);
}

// Trace of the first case: tc1 0 to 1 writes the TC mask alone; then every set box is cleared
// first (bit 0 leaves 4, bit 2 leaves 0) and only then are the card's bits set (bit 1 gives 2, bit
// 3 gives 10); each DIO write is preceded by a TC mask write, and polarity 128 is cleared to 0
// before 1 is set.
const ReadIrqCase kReadIrqCases[] = {
    {"another card's settings",
     {0, 5, 128},
     {1, 10, 1},
     {call("QL60258_IRQ_mask_read", "0, 0, &10"), call("QL60258_IRQ_mask_read", "0, 1, &1"),
      call("QL60258_IRQ_status_read", "0, 0, &0"), call("QL60258_IRQ_status_read", "0, 1, &0"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"),  // tc1 changes
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 4"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 0"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 2"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 10"),
      call("QL60258_IRQ_polarity_read", "0, &1"), call("QL60258_IRQ_polarity_set", "0, 0"),
      call("QL60258_IRQ_polarity_set", "0, 1")}},
    {"boxes that already match still clear and set again",
     {1, 5, 128},
     {1, 5, 128},
     {call("QL60258_IRQ_mask_read", "0, 0, &5"), call("QL60258_IRQ_mask_read", "0, 1, &1"),
      call("QL60258_IRQ_status_read", "0, 0, &0"), call("QL60258_IRQ_status_read", "0, 1, &0"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 4"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 0"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 1"),
      call("QL60258_IRQ_mask_set", "0, 1, 1"), call("QL60258_IRQ_mask_set", "0, 0, 5"),
      call("QL60258_IRQ_polarity_read", "0, &128"), call("QL60258_IRQ_polarity_set", "0, 0"),
      call("QL60258_IRQ_polarity_set", "0, 128")}},
    {"a cleared TC mask is written alone",
     {1, 0, 0},
     {0, 0, 0},
     {call("QL60258_IRQ_mask_read", "0, 0, &0"), call("QL60258_IRQ_mask_read", "0, 1, &0"),
      call("QL60258_IRQ_status_read", "0, 0, &0"), call("QL60258_IRQ_status_read", "0, 1, &0"),
      call("QL60258_IRQ_mask_set", "0, 1, 0"), call("QL60258_IRQ_polarity_read", "0, &0")}},
};

// Each case starts from its own harness, with the boxes set first and card 0's registers loaded
// after.
class ReadIrq : public ::testing::TestWithParam<ReadIrqCase> {};

TEST_P(ReadIrq, WritesTheBoxesBackBitByBitInOrder) {
  const ReadIrqCase& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  // These set_value calls write to card 1, the current card at this point; the trace is taken only
  // after card 0 is selected.
  w.tc1.set_value(c.boxes.tc_mask);
  set_pattern(w.dio_in, c.boxes.dio_mask);
  set_pattern(w.pol_1, c.boxes.polarity);
  load_card(h, 0, c.card.tc_mask, c.card.dio_mask, c.card.polarity);
  // Typing the number only changes the current card; Read_irq is then called explicitly.
  h.main().ID.set_text("0");
  h.take_calls();

  w.Read_irq();

  EXPECT_THAT(h.take_calls(), ElementsAreArray(c.calls));
  EXPECT_EQ(w.tc1.value_now(), c.card.tc_mask);
  EXPECT_EQ(pattern(w.dio_in), c.card.dio_mask);
  EXPECT_EQ(pattern(w.pol_1), c.card.polarity);
  const auto card = h.backdoor().inspect(0);
  ASSERT_TRUE(card.has_value());
  // The card keeps the TC mask as a flag, so any nonzero tc_mask reads back as 1 (true).
  EXPECT_EQ(card->tc_mask, c.card.tc_mask != 0);
  EXPECT_EQ(card->dio_mask, c.card.dio_mask);
  EXPECT_EQ(card->polarity, c.card.polarity);
}

INSTANTIATE_TEST_SUITE_P(InterruptReadIrq, ReadIrq, ::testing::ValuesIn(kReadIrqCases),
                         test::RowLabel{});

TEST(InterruptReadIrq, FailedReadsLeaveZeroAndClearTheCardsSettings) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  set_pattern(w.dio_in, 5);
  set_pattern(w.pol_1, 2);
  h.backdoor().fail("QL60258_IRQ_mask_read", 7);  // the first read: the DIO mask
  // Without a repeat argument a fault hits only the next call of that routine, as the second
  // mask_read shows by succeeding.
  h.backdoor().fail("QL60258_IRQ_polarity_read", 9);
  h.take_calls();

  w.Read_irq();

  // The failed reads yield 0, so Read_irq clears the set boxes: bit 0 leaves 4 and bit 2 leaves 0,
  // each after a TC write of 0, and polarity box 1 cleared writes 0. The card ends cleared because
  // the boxes wrote back zeros.
  EXPECT_THAT(
      irq_calls(h),
      ElementsAre(
          call("QL60258_IRQ_mask_read", "1, 0, &0", 7), call("QL60258_IRQ_mask_read", "1, 1, &0"),
          call("QL60258_IRQ_status_read", "1, 0, &0"), call("QL60258_IRQ_status_read", "1, 1, &0"),
          call("QL60258_IRQ_mask_set", "1, 1, 0"), call("QL60258_IRQ_mask_set", "1, 0, 4"),
          call("QL60258_IRQ_mask_set", "1, 1, 0"), call("QL60258_IRQ_mask_set", "1, 0, 0"),
          call("QL60258_IRQ_polarity_read", "1, &0", 9), call("QL60258_IRQ_polarity_set", "1, 0")));
  const auto card = h.backdoor().inspect(1);
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->dio_mask, 0);
  EXPECT_EQ(card->polarity, 0);
  // The polarity read's failure is the latest report.
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# 9)");
}

TEST(InterruptReadIrq, WithLinkStatusCheckedShowsTheStoredWordsWithoutReadingThem) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  // With link_status checked, Read_irq takes the status words from the global slots instead of
  // reading the card.
  w.link_status.set_value(1);
  h.global.dio_irq_status[1].store(5);
  h.global.tc_irq_status[1].store(1);

  w.Read_irq();

  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_mask_read", "1, 0, &0"),
                                        call("QL60258_IRQ_mask_read", "1, 1, &0"),
                                        call("QL60258_IRQ_polarity_read", "1, &0")));
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 5 (H)");
  EXPECT_EQ(h.timer().tc_irq.caption_now(), "TC IRQ Status :1 (H)");
  // The stored DIO word 5 shows as boxes 0 and 2.
  EXPECT_EQ(pattern(w.in_status), 5);
  EXPECT_EQ(w.t_s1.value_now(), 1);
  // The stored word is only shown, never cleared.
  EXPECT_EQ(h.global.dio_irq_status[1].load(), 5);
}

// A stored status word and the box state it should produce.
struct WordState {
  std::int16_t word;
  int state;
};

// Names the row after its word, so negative words also give a readable instance name.
std::string row_label(const WordState& row) {
  return "Word" + test::spelled(std::to_string(row.word));
}
void PrintTo(const WordState& row, std::ostream* out) {
  *out << row_label(row);
}

class TcStatusAsABoxState : public ::testing::TestWithParam<WordState> {};

// Read_irq passes the TC word to t_s1 as a box state: 0 clears, 1 checks, 2 grays, and any other
// value (3, -1, 256) checks, unlike the refresh, which ticks only for 1.
TEST_P(TcStatusAsABoxState, IsTakenByReadIrq) {
  const WordState& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  w.link_status.set_value(1);
  h.global.tc_irq_status[1].store(c.word);
  w.Read_irq();
  EXPECT_EQ(w.t_s1.value_now(), c.state);
}

INSTANTIATE_TEST_SUITE_P(InterruptReadIrq, TcStatusAsABoxState,
                         ::testing::Values(WordState{0, 0}, WordState{1, 1}, WordState{2, 2},
                                           WordState{3, 1}, WordState{-1, 1}, WordState{256, 1}),
                         test::RowLabel{});

TEST(InterruptReadIrq, AChangedTcMaskLeavesTheTcIndicatorClearWhateverTheWord) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  w.link_status.set_value(1);  // the stored TC word of 1 is shown, not read
  h.global.tc_irq_status[1].store(1);

  // tc1 and the card agree, so no TC write happens and the stored 1 stays on the indicator.
  w.Read_irq();  // the card's TC mask is 0, as tc1 shows
  EXPECT_EQ(w.t_s1.value_now(), 1);

  // The card's TC mask changes behind the window.
  ASSERT_EQ(h.sim.QL60258_IRQ_mask_set(1, kIrqTc, 1), 0);
  // Read_irq shows the status before it writes the boxes back, so tc1 going to 1 then runs its
  // handler, which clears t_s1 even though the stored word is 1.
  w.Read_irq();
  EXPECT_EQ(w.tc1.value_now(), 1);
  EXPECT_EQ(w.t_s1.value_now(), 0);
}

// ---- The status refresh

TEST(InterruptRefresh, PollsBothWordsOfTheCurrentCardWhenNoInterruptWasSeen) {
  PanelHarness h({0, 1});
  start(h);
  // With irq_seen down, the refresh reads the card and overwrites the slot, here with 0.
  h.global.dio_irq_status[1].store(0x33);  // an older word: the poll replaces it

  advance_to_next_refresh(h);

  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_status_read", "1, 0, &0"),
                                        call("QL60258_IRQ_status_read", "1, 1, &0")));
  EXPECT_EQ(h.global.dio_irq_status[1].load(), 0);
  EXPECT_EQ(pattern(h.interrupt().in_status), 0);
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 0 (H)");
}

TEST(InterruptRefresh, AfterAnInterruptShowsTheStoredWordsAndLowersTheFlag) {
  PanelHarness h({0, 1});
  start(h);
  h.global.dio_irq_status[1].store(5);
  h.global.tc_irq_status[1].store(1);
  // irq_seen up makes the refresh show the stored words without reading the card.
  h.global.irq_seen.store(1);

  advance_to_next_refresh(h);

  EXPECT_THAT(irq_calls(h), IsEmpty());
  // The refresh lowers the flag once it has shown the words, so each interrupt is shown by one
  // refresh.
  EXPECT_EQ(h.global.irq_seen.load(), 0);
  EXPECT_EQ(pattern(h.interrupt().in_status), 5);
  EXPECT_EQ(h.interrupt().t_s1.value_now(), 1);
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 5 (H)");
  EXPECT_EQ(h.timer().tc_irq.caption_now(), "TC IRQ Status :1 (H)");

  // The flag is down: the next refresh reads the card again.
  advance_to_next_refresh(h);
  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_status_read", "1, 0, &0"),
                                        call("QL60258_IRQ_status_read", "1, 1, &0")));
  // The card's status is 0, so the poll clears both the boxes and the TC indicator.
  EXPECT_EQ(pattern(h.interrupt().in_status), 0);
  EXPECT_EQ(h.interrupt().t_s1.value_now(), 0);
}

// Counts the controls the front end is told about.
class ChangeCounter : public rt::ModelObserver {
 public:
  // Records the name of each control the runtime reports as changed, in order.
  void control_changed(rt::Control& control) override { changed.push_back(control.object_name()); }
  std::vector<std::string> changed;
};

TEST(InterruptRefresh, ARefreshThatShowsTheSameWordsAgainChangesNoControl) {
  PanelHarness h({0, 1});
  start(h);
  // 0x85 is bits 0, 2 and 7.
  h.global.dio_irq_status[1].store(0x85);
  h.global.tc_irq_status[1].store(1);
  h.global.irq_seen.store(1);
  advance_to_next_refresh(h);
  ASSERT_EQ(pattern(h.interrupt().in_status), 0x85);

  // The same words again: every box, label and indicator already shows them.
  ChangeCounter counter;
  // Attached only after the first refresh, so only the second and third refreshes are counted.
  h.runtime.set_observer(&counter);
  h.global.irq_seen.store(1);
  advance_to_next_refresh(h);
  EXPECT_THAT(counter.changed, IsEmpty());
  EXPECT_EQ(pattern(h.interrupt().in_status), 0x85);

  // A bit that goes clears only its own box.
  counter.changed.clear();
  // 0x85 to 0x81 drops bit 2 only: its box and the hex label change, while the other boxes, the TC
  // indicator and the TC label stay as they are and are not reported.
  h.global.dio_irq_status[1].store(0x81);
  h.global.irq_seen.store(1);
  advance_to_next_refresh(h);
  EXPECT_THAT(counter.changed, ElementsAre("in_status_2", "IRQ_label"));
  // Detaches the local counter before it goes out of scope.
  h.runtime.set_observer(nullptr);
}

// A stored DIO word, the box pattern it should show, and the main window's label.
struct WordShown {
  std::int16_t word;
  int boxes;
  const char* label;
};

std::string row_label(const WordShown& row) {
  return "Word" + test::spelled(std::to_string(row.word));
}
void PrintTo(const WordShown& row, std::ostream* out) {
  *out << row_label(row);
}

class RefreshedDioWord : public ::testing::TestWithParam<WordShown> {};

TEST_P(RefreshedDioWord, ShowsTheLowEightBitsOnly) {
  const WordShown& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  h.global.dio_irq_status[1].store(c.word);
  h.global.irq_seen.store(1);
  advance_to_next_refresh(h);
  EXPECT_EQ(pattern(h.interrupt().in_status), c.boxes);
  EXPECT_EQ(h.main().IRQ_label.caption_now(), c.label);
}

// Boxes take the low eight bits, while the label shows the 16-bit word in hex without padding: -1
// shows FFFF on all eight boxes, 0x181 shows 181 on boxes 0x81, -32768 shows 8000 with no box set.
INSTANTIATE_TEST_SUITE_P(InterruptRefresh, RefreshedDioWord,
                         ::testing::Values(WordShown{5, 0x05, "IRQ Status : 5 (H)"},
                                           WordShown{0xFF, 0xFF, "IRQ Status : FF (H)"},
                                           WordShown{-1, 0xFF, "IRQ Status : FFFF (H)"},
                                           WordShown{0x100, 0x00, "IRQ Status : 100 (H)"},
                                           WordShown{0x181, 0x81, "IRQ Status : 181 (H)"},
                                           WordShown{-32768, 0x00, "IRQ Status : 8000 (H)"}),
                         test::RowLabel{});

class RefreshedTcWord : public ::testing::TestWithParam<WordState> {};

// Unlike Read_irq, the refresh ticks t_s1 only for a word equal to 1; 2 and -1 leave it clear.
TEST_P(RefreshedTcWord, TicksTheTcIndicatorForAWordOfOneOnly) {
  const WordState& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  h.global.tc_irq_status[1].store(c.word);
  h.global.irq_seen.store(1);
  advance_to_next_refresh(h);
  EXPECT_EQ(h.interrupt().t_s1.value_now(), c.state);
}

INSTANTIATE_TEST_SUITE_P(InterruptRefresh, RefreshedTcWord,
                         ::testing::Values(WordState{0, 0}, WordState{1, 1}, WordState{2, 0},
                                           WordState{-1, 0}),
                         test::RowLabel{});

TEST(InterruptRefresh, AFailedPollKeepsTheStoredWordAndIsReported) {
  PanelHarness h({0, 1});
  start(h);
  h.global.dio_irq_status[1].store(3);
  h.global.tc_irq_status[1].store(1);
  // FaultRepeat::Always makes both status reads fail, not just the first.
  h.backdoor().fail("QL60258_IRQ_status_read", 9, sim::FaultRepeat::Always, 1);

  advance_to_next_refresh(h);

  // The failing reads leave their out arguments at the stored 3 and 1, so the slots keep them and
  // the boxes still show 3; the failure sets last_status and the error caption.
  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_status_read", "1, 0, &3", 9),
                                        call("QL60258_IRQ_status_read", "1, 1, &1", 9)));
  EXPECT_EQ(h.global.dio_irq_status[1].load(), 3);
  EXPECT_EQ(h.global.tc_irq_status[1].load(), 1);
  EXPECT_EQ(pattern(h.interrupt().in_status), 3);
  EXPECT_EQ(h.global.last_status.load(), 9);
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# 9)");
}

// An interrupt the card has latched but the driver's thread has not yet serviced when the refresh
// falls due: while the card on screen is linked, the refresh leaves its status words to the
// service routine, so the interrupt is still there to be counted. (Reading them would take the
// word: the boxes would show the edge and the counter would miss it.)
struct LateService {
  const char* name;
  // Runs with card 1 current and must leave it linked, as the test asserts.
  void (*switch_on)(PanelHarness& h);  // interrupts of the card on screen, and their source
  std::int64_t latched_within_ms;      // the interrupt is latched within this time from then
  // Selects the global counter the interrupt should increment.
  const std::atomic<std::int32_t>& (*counter)(const PanelHarness& h);
  // The label that shows that counter, on the main or timer window.
  const rt::Label& (*counter_label)(PanelHarness& h);
  // The caption that label should show after one serviced interrupt.
  const char* counted;
};

std::string row_label(const LateService& row) {
  return test::row_name(row.name);
}
void PrintTo(const LateService& row, std::ostream* out) {
  *out << row_label(row);
}

// Lets time pass on both clocks while the driver's thread does not get round to the interrupts
// that fall due (the cards are on manual delivery).
void pass_undelivered(PanelHarness& h, std::int64_t ms) {
  // Both clocks move in 1 ms lockstep so the card latches the interrupt and the windows' refreshes
  // fall due in between, with nothing delivered.
  for (std::int64_t passed = 0; passed < ms; ++passed) {
    h.cards.clock->advance(std::chrono::milliseconds(1));
    h.window_clock.advance(1);
  }
}

const LateService kLateServices[] = {
    {"dio edge",
     [](PanelHarness& h) {
       // Sets DIO mask bit 0 so IN 00 can interrupt, then links and enables the current card.
       h.interrupt().dio_in[0].user_click();
       h.interrupt().enable_irq.user_click();
       h.backdoor().set_field_point(1, 0, 0, true);  // IN 00, after its 10 ms debounce
     },
     10,
     [](const PanelHarness& h) -> const std::atomic<std::int32_t>& {
       return h.global.dio_irq_count[1];
     },
     [](PanelHarness& h) -> const rt::Label& { return h.main().IRQ_cnt; }, "DIO IRQ Counter :  1"},
    {"terminal count",
     [](PanelHarness& h) {
       // The terminal count needs the reload value set, the counter started, and the TC mask set
       // before linking.
       h.timer().reload_value0.set_text("999999");  // one terminal count a second
       h.timer().Cmd_set0.user_click();
       h.timer().start_tc.user_click();
       h.interrupt().tc1.user_click();
       h.interrupt().enable_irq.user_click();
     },
     1000,
     [](const PanelHarness& h) -> const std::atomic<std::int32_t>& {
       return h.global.tc_irq_count[1];
     },
     [](PanelHarness& h) -> const rt::Label& { return h.timer().TC_label; }, "TC Counter :  1"},
};

class InterruptNotYetServiced : public ::testing::TestWithParam<LateService> {};

TEST_P(InterruptNotYetServiced, IsLeftToTheServiceRoutineAndCounted) {
  const LateService& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  ASSERT_EQ(h.main().ID.text(), "1");
  c.switch_on(h);
  ASSERT_EQ(h.interrupt().link_status.value_now(), 1);
  irq_calls(h);

  // Latched, then a refresh (every 200 ms) before the driver's thread services it.
  pass_undelivered(h, c.latched_within_ms + 200);
  // Not even a status read: the refresh leaves a linked card's words to the service routine.
  EXPECT_THAT(irq_calls(h), IsEmpty());
  // Only now does the simulated driver run the routine, which reads the words and counts.
  h.sim.deliver_interrupts();
  // A further 200 ms lets the refresh update the counter's label.
  h.advance(200);

  EXPECT_EQ(c.counter(h).load(), 1);
  EXPECT_EQ(c.counter_label(h).caption_now(), c.counted);
}

// The card stays linked when the window is closed; the window created afresh shows link_status
// unchecked, and its Read_irq and refresh still leave the card's status words alone.
TEST_P(InterruptNotYetServiced, IsLeftToTheServiceRoutineAfterTheWindowIsCreatedAfresh) {
  const LateService& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  c.switch_on(h);
  // Closing the window leaves the card linked and enabled.
  h.interrupt().user_close();
  // Recreating the window runs Read_irq, whose mask and polarity reads are dropped on the next
  // line.
  static_cast<void>(h.interrupt().tc1.value());
  ASSERT_EQ(h.interrupt().link_status.value_now(), 0);
  irq_calls(h);

  pass_undelivered(h, c.latched_within_ms + 200);
  // Only status reads are checked, since they are what would take the latched interrupt away.
  EXPECT_THAT(h.take_calls("QL60258_IRQ_status_read"), IsEmpty());
  h.sim.deliver_interrupts();
  h.advance(200);

  EXPECT_EQ(c.counter(h).load(), 1);
  EXPECT_EQ(c.counter_label(h).caption_now(), c.counted);
}

INSTANTIATE_TEST_SUITE_P(InterruptRefresh, InterruptNotYetServiced,
                         ::testing::ValuesIn(kLateServices), test::RowLabel{});

TEST(InterruptRefresh, ShowsTheCardsDioStatusWordBitByBit) {
  PanelHarness h({0, 1});
  start(h);
  // Both inputs are masked, so both edges latch on the card.
  set_pattern(h.interrupt().dio_in, 5);  // mask inputs IN 00 and IN 02
  h.backdoor().set_field_point(1, 0, 0, true);
  h.backdoor().set_field_point(1, 0, 2, true);

  advance_to_next_refresh(h);

  // Read (and so cleared) from the card, stored in the card's slot, shown bit by bit.
  EXPECT_EQ(h.global.dio_irq_status[1].load(), 5);
  EXPECT_EQ(pattern(h.interrupt().in_status), 0b101);
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 5 (H)");
  EXPECT_EQ(h.backdoor().inspect(1)->dio_status, 0);
}

// ---- A current card without a table slot

TEST(InterruptWithoutSlot, ShowsTheWordsItReadsAndStoresNothing) {
  // The cards are 1 and 20; start selects 20, and the test treats it as having no slot in the
  // global tables.
  PanelHarness h({1, 20});
  start(h);
  ASSERT_EQ(h.main().ID.text(), "20");
  set_pattern(h.interrupt().dio_in, 1);
  h.take_calls();
  h.backdoor().set_field_point(20, 0, 0, true);

  advance_to_next_refresh(h);

  // The poll reads card 20's words and shows them directly.
  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_status_read", "20, 0, &1"),
                                        call("QL60258_IRQ_status_read", "20, 1, &0")));
  EXPECT_EQ(pattern(h.interrupt().in_status), 1);
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 1 (H)");
  // None of the slots was written, including card 1's.
  for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
    EXPECT_EQ(h.global.dio_irq_status[slot].load(), 0) << slot;
    EXPECT_EQ(h.global.tc_irq_status[slot].load(), 0) << slot;
    EXPECT_EQ(h.global.dio_irq_count[slot].load(), 0) << slot;
  }

  // After an interrupt there is nothing stored to show for it: the words shown are 0.
  h.global.irq_seen.store(1);
  advance_to_next_refresh(h);
  EXPECT_THAT(irq_calls(h), IsEmpty());
  EXPECT_EQ(h.global.irq_seen.load(), 0);
  EXPECT_EQ(pattern(h.interrupt().in_status), 0);
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 0 (H)");
}

TEST(InterruptWithoutSlot, ASelectorNumberBeyondSixteenBitsAddressesNoCard) {
  PanelHarness h({0, 1});
  start(h);
  // 99999 does not fit in 16 bits, so the trace shows the calls made on card -1.
  h.main().ID.set_text("99999");

  h.interrupt().Read_irq();

  // kNoCard: every call fails and is reported like a call to an absent card.
  const std::string failed = std::to_string(sim::kNoSuchCard);
  EXPECT_THAT(irq_calls(h),
              ElementsAre(call("QL60258_IRQ_mask_read", "-1, 0, &0", sim::kNoSuchCard),
                          call("QL60258_IRQ_mask_read", "-1, 1, &0", sim::kNoSuchCard),
                          call("QL60258_IRQ_status_read", "-1, 0, &0", sim::kNoSuchCard),
                          call("QL60258_IRQ_status_read", "-1, 1, &0", sim::kNoSuchCard),
                          call("QL60258_IRQ_polarity_read", "-1, &0", sim::kNoSuchCard)));
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# " + failed + ")");
  // Failed reads leave 0, so the label shows 0.
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 0 (H)");
}

// ---- The interrupt link

TEST(InterruptLink, CheckingLinksAndEnablesTheCardWithItsOwnCell) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();

  w.enable_irq.user_click();

  // Linking names irq_service as the routine, then enabling passes the address of the card's own
  // irq_link_cell slot, which the trace shows as holding 0.
  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_process_link", "1, irq_service"),
                                        call("QL60258_IRQ_enable", "1, &0")));
  EXPECT_EQ(w.link_status.value_now(), 1);
  const auto card = h.backdoor().inspect(1);
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->routine, &irq_service);
  EXPECT_TRUE(card->enabled);
  // The cell is per card: card 1 gets irq_link_cell[1].
  EXPECT_EQ(card->enable_cell, &h.global.irq_link_cell[1]);
}

TEST(InterruptLink, CheckingWhileLinkedCallsNothing) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  // The link state is taken from link_status, so checking the box again makes no driver call.
  w.link_status.set_value(1);

  w.enable_irq.user_click();

  EXPECT_THAT(irq_calls(h), IsEmpty());
  EXPECT_EQ(w.enable_irq.value_now(), 1);
  EXPECT_EQ(w.link_status.value_now(), 1);
}

TEST(InterruptLink, UncheckingDisablesEvenWhenNothingIsLinked) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  w.link_status.set_value(1);
  // set_value runs the box's handler like a click would, but with link_status set it calls
  // nothing.
  w.enable_irq.set_value(1);  // runs into the linked state: no call
  w.link_status.set_value(0);
  ASSERT_THAT(irq_calls(h), IsEmpty());

  // Unchecking calls QL60258_IRQ_disable without looking at link_status, which is already 0 and
  // stays 0.
  w.enable_irq.user_click();

  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_disable", "1")));
  EXPECT_EQ(w.link_status.value_now(), 0);
}

TEST(InterruptLink, LinkAndUnlinkAgain) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();

  // Check links, uncheck disables, check links again; each check repeats both process_link and
  // enable.
  w.enable_irq.user_click();
  w.enable_irq.user_click();
  w.enable_irq.user_click();

  EXPECT_THAT(irq_calls(h),
              ElementsAre(call("QL60258_IRQ_process_link", "1, irq_service"),
                          call("QL60258_IRQ_enable", "1, &0"), call("QL60258_IRQ_disable", "1"),
                          call("QL60258_IRQ_process_link", "1, irq_service"),
                          call("QL60258_IRQ_enable", "1, &0")));
  EXPECT_EQ(w.link_status.value_now(), 1);
  EXPECT_TRUE(h.backdoor().inspect(1)->enabled);
}

// A routine made to fail, its status, and what the panel should show afterwards.
struct LinkFailure {
  const char* routine;
  Status32 status;
  bool uncheck_after;  // also uncheck the box (the failing call is the disable)
  std::vector<std::string> calls;
  int link_status;
  const char* error;
  int last_status;
};

std::string row_label(const LinkFailure& row) {
  return test::row_name(row.routine);
}
void PrintTo(const LinkFailure& row, std::ostream* out) {
  *out << row_label(row);
}

// A failed process_link does not stop the enable; the caption keeps 5 while last_status ends at
// the enable's 0, since a zero report leaves the caption alone. A failed enable leaves 6 in both.
// A failed disable still unlinks, giving link_status 0.
const LinkFailure kLinkFailures[] = {
    {"QL60258_IRQ_process_link",
     5,
     false,
     {call("QL60258_IRQ_process_link", "1, irq_service", 5), call("QL60258_IRQ_enable", "1, &0")},
     1,
     "QL60258 Error   (Code# 5)",
     0},
    {"QL60258_IRQ_enable",
     6,
     false,
     {call("QL60258_IRQ_process_link", "1, irq_service"), call("QL60258_IRQ_enable", "1, &0", 6)},
     1,
     "QL60258 Error   (Code# 6)",
     6},
    {"QL60258_IRQ_disable",
     -4,
     true,
     {call("QL60258_IRQ_process_link", "1, irq_service"), call("QL60258_IRQ_enable", "1, &0"),
      call("QL60258_IRQ_disable", "1", -4)},
     0,
     "QL60258 Error   (Code#-4)",
     -4},
};

class LinkFailed : public ::testing::TestWithParam<LinkFailure> {};

TEST_P(LinkFailed, IsReportedAndTheLinkStateFollowsTheBoxAnyway) {
  const LinkFailure& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  h.backdoor().fail(c.routine, c.status);

  // The click always sets link_status to the box's new value, whatever the calls return.
  w.enable_irq.user_click();
  if (c.uncheck_after) w.enable_irq.user_click();

  EXPECT_THAT(irq_calls(h), ElementsAreArray(c.calls));
  EXPECT_EQ(w.link_status.value_now(), c.link_status);
  EXPECT_EQ(h.main().error.caption_now(), c.error);
  EXPECT_EQ(h.global.last_status.load(), c.last_status);
}

INSTANTIATE_TEST_SUITE_P(InterruptLink, LinkFailed, ::testing::ValuesIn(kLinkFailures),
                         test::RowLabel{});

// The caption reported when enabling is skipped because the selector text gives no card cell.
const std::string kNoCell = "QL60258 Error   (Code#-32767)";
struct SelectorLink {
  const char* text;
  std::vector<std::string> calls;
  std::optional<CardNo> enabled_card;  // the card enabled with its own cell, if any
  std::optional<CardNo> linked_card;   // a card linked but left disabled, if any
  std::string error;
};

std::string row_label(const SelectorLink& row) {
  return "Text" + test::spelled(row.text);
}
void PrintTo(const SelectorLink& row, std::ostream* out) {
  *out << row_label(row);
}

// " 1", "0 " and "1.4" are enabled with their card's cell. "1x" and the empty text still link card
// 1 or card 0 but skip the enable, and "16" and "99999" fail at the link; all four end with
// kNoCell.
const SelectorLink kSelectorLinks[] = {
    {" 1",
     {call("QL60258_IRQ_process_link", "1, irq_service"), call("QL60258_IRQ_enable", "1, &0")},
     1,
     std::nullopt,
     "0"},
    {"0 ",
     {call("QL60258_IRQ_process_link", "0, irq_service"), call("QL60258_IRQ_enable", "0, &0")},
     0,
     std::nullopt,
     "0"},
    {"1.4",
     {call("QL60258_IRQ_process_link", "1, irq_service"), call("QL60258_IRQ_enable", "1, &0")},
     1,
     std::nullopt,
     "0"},
    {"1x", {call("QL60258_IRQ_process_link", "1, irq_service")}, std::nullopt, 1, kNoCell},
    {"", {call("QL60258_IRQ_process_link", "0, irq_service")}, std::nullopt, 0, kNoCell},
    {"16",
     {call("QL60258_IRQ_process_link", "16, irq_service", sim::kNoSuchCard)},
     std::nullopt,
     std::nullopt,
     kNoCell},
    {"99999",
     {call("QL60258_IRQ_process_link", "-1, irq_service", sim::kNoSuchCard)},
     std::nullopt,
     std::nullopt,
     kNoCell},
};

class LinkCell : public ::testing::TestWithParam<SelectorLink> {};

TEST_P(LinkCell, ComesFromTheWholeSelectorText) {
  const SelectorLink& c = GetParam();
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  // The selector text decides both the card number passed to the routines and which cell the
  // enable gets.
  h.main().ID.set_text(c.text);

  w.enable_irq.user_click();

  EXPECT_THAT(irq_calls(h), ElementsAreArray(c.calls));
  // link_status is checked in every row, even where linking failed.
  EXPECT_EQ(w.link_status.value_now(), 1);
  EXPECT_EQ(h.main().error.caption_now(), c.error);
  for (CardNo n : {0, 1}) {
    const auto card = h.backdoor().inspect(n);
    ASSERT_TRUE(card.has_value());
    // A card is enabled only in the row that names it, and then with its own cell.
    const bool enabled = c.enabled_card == n;
    EXPECT_EQ(card->enabled, enabled) << "card " << n;
    EXPECT_EQ(card->enable_cell, enabled ? &h.global.irq_link_cell[n] : nullptr) << "card " << n;
    // A routine is attached to a card that was enabled, or that was linked and left disabled.
    EXPECT_EQ(card->routine != nullptr, enabled || c.linked_card == n) << "card " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(InterruptLink, LinkCell, ::testing::ValuesIn(kSelectorLinks),
                         test::RowLabel{});

TEST(InterruptLink, ACardChangeDisablesTheNewCardAndLeavesTheOldOneLinked) {
  PanelHarness h({0, 1});
  start(h);
  h.interrupt().enable_irq.user_click();
  irq_calls(h);

  // Picking from the list changes the current card and reruns the window's handling for it.
  h.main().ID.user_pick(0);  // card 0's interrupt is not enabled

  const auto calls = irq_calls(h);
  // The change disables the newly selected card and unchecks the boxes; the old card keeps its
  // routine and stays enabled.
  EXPECT_THAT(calls, ::testing::Contains(call("QL60258_IRQ_disable", "0")));
  EXPECT_THAT(calls, Not(::testing::Contains(call("QL60258_IRQ_disable", "1"))));
  EXPECT_EQ(h.interrupt().enable_irq.value_now(), 0);
  EXPECT_EQ(h.interrupt().link_status.value_now(), 0);
  const auto old_card = h.backdoor().inspect(1);
  ASSERT_TRUE(old_card.has_value());
  EXPECT_EQ(old_card->routine, &irq_service);
  EXPECT_TRUE(old_card->enabled);
}

// ---- Mask and polarity boxes

TEST(InterruptBoxes, TcMaskClickWritesTheMaskAndClearsTheTcIndicator) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  h.global.tc_irq_status[1].store(1);
  h.global.irq_seen.store(1);
  // An interrupt refresh ticks the TC indicator first, so the clear below is visible.
  advance_to_next_refresh(h);
  ASSERT_EQ(w.t_s1.value_now(), 1);

  // Writing the TC mask also clears t_s1, which the next flagged refresh sets again.
  w.tc1.user_click();

  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_mask_set", "1, 1, 1")));
  EXPECT_EQ(w.t_s1.value_now(), 0);
  EXPECT_TRUE(h.backdoor().inspect(1)->tc_mask);

  // The next refresh shows the TC status again.
  h.global.irq_seen.store(1);
  advance_to_next_refresh(h);
  EXPECT_EQ(w.t_s1.value_now(), 1);
}

TEST(InterruptBoxes, MaskClicksRewriteTheTcMaskThenTheWholeDioMask) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  // tc1 set first, so every later DIO write is preceded by a TC write of 1.
  w.tc1.user_click();
  irq_calls(h);

  // Each DIO click writes the whole mask: box 3 gives 8, box 5 gives 8 + 32 = 40, box 3 again
  // gives 32. Polarity clicks write only the polarity: box 2 gives 4 and box 7 gives 4 + 128 =
  // 132.
  w.dio_in[3].user_click();
  w.dio_in[5].user_click();
  w.dio_in[3].user_click();
  w.pol_1[2].user_click();
  w.pol_1[7].user_click();

  EXPECT_THAT(
      irq_calls(h),
      ElementsAre(call("QL60258_IRQ_mask_set", "1, 1, 1"), call("QL60258_IRQ_mask_set", "1, 0, 8"),
                  call("QL60258_IRQ_mask_set", "1, 1, 1"), call("QL60258_IRQ_mask_set", "1, 0, 40"),
                  call("QL60258_IRQ_mask_set", "1, 1, 1"), call("QL60258_IRQ_mask_set", "1, 0, 32"),
                  call("QL60258_IRQ_polarity_set", "1, 4"),
                  call("QL60258_IRQ_polarity_set", "1, 132")));
  const auto card = h.backdoor().inspect(1);
  EXPECT_EQ(card->dio_mask, 32);
  EXPECT_EQ(card->polarity, 132);
}

TEST(InterruptBoxes, OnlyTheDioMaskWriteIsReported) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();

  // Only the first mask_set fails; its status is not reported, and the DIO write that follows
  // succeeds.
  h.backdoor().fail("QL60258_IRQ_mask_set", 8);  // the TC mask write, which comes first
  w.dio_in[0].user_click();
  EXPECT_EQ(h.main().error.caption_now(), "0");
  EXPECT_EQ(h.global.last_status.load(), 0);

  // Both writes now fail, and the DIO write's 8 is reported.
  h.backdoor().fail("QL60258_IRQ_mask_set", 8, sim::FaultRepeat::Always);
  w.dio_in[1].user_click();
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# 8)");
  EXPECT_EQ(h.global.last_status.load(), 8);

  // Clears the repeating fault so only the polarity write fails next.
  h.backdoor().clear_faults();
  h.backdoor().fail("QL60258_IRQ_polarity_set", 11);
  w.pol_1[0].user_click();
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# 11)");
  EXPECT_EQ(h.global.last_status.load(), 11);
}

TEST(InterruptBoxes, IndicatorsIgnoreClicksAndDiscardKeys) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  h.global.dio_irq_status[1].store(4);
  h.global.irq_seen.store(1);
  // A refresh showing word 4 puts one indicator box in the checked state.
  advance_to_next_refresh(h);
  h.take_calls();

  for (std::size_t i = 0; i < w.in_status.size(); ++i) {
    SCOPED_TRACE(i);
    const int before = w.in_status[i].value_now();
    w.in_status[i].user_click();
    EXPECT_EQ(w.in_status[i].value_now(), before);
    // Indicators do not handle keys, so user_key returns false for both a letter and Enter.
    EXPECT_FALSE(w.in_status[i].user_key('a'));
    EXPECT_FALSE(w.in_status[i].user_key(rt::kKeyEnter));
  }
  w.t_s1.user_click();
  EXPECT_EQ(w.t_s1.value_now(), 0);
  EXPECT_EQ(pattern(w.in_status), 4);
  // The indicators make no driver call and keep the refreshed pattern.
  EXPECT_THAT(h.take_calls(), IsEmpty());
}

// ---- Lifecycle

TEST(InterruptLifecycle, HiddenAtStartShownByTheMenuWithoutAnotherLoad) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  // Start-up creates the Interrupt window without showing it.
  EXPECT_TRUE(w.created());
  EXPECT_FALSE(w.visible());

  h.main().Interrupt.user_click();
  EXPECT_TRUE(w.visible());
  // Showing an already created window does not run Read_irq again.
  EXPECT_THAT(h.take_calls(), IsEmpty());

  // The exit button only hides; the window and its timer stay alive.
  w.Exitdoor.user_click();
  EXPECT_FALSE(w.visible());
  EXPECT_TRUE(w.created());

  // Hidden, the refresh goes on.
  advance_to_next_refresh(h);
  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_status_read", "1, 0, &0"),
                                        call("QL60258_IRQ_status_read", "1, 1, &0")));
}

TEST(InterruptLifecycle, TheCloseBoxDestroysAndTheNextTouchLoadsAfresh) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  h.main().Interrupt.user_click();
  w.enable_irq.user_click();
  set_pattern(w.dio_in, 3);
  irq_calls(h);

  // The close box, unlike the exit button, destroys the window and its refresh timer.
  w.user_close();
  EXPECT_FALSE(w.created());
  h.advance(1000);  // no refresh while it does not exist
  EXPECT_THAT(irq_calls(h), IsEmpty());

  static_cast<void>(w.tc1.value());
  EXPECT_TRUE(w.created());
  EXPECT_FALSE(w.visible());
  // The boxes return to their layout state, so the link shows unchecked although the card is still
  // linked.
  EXPECT_EQ(w.enable_irq.value_now(), 0);
  EXPECT_EQ(w.link_status.value_now(), 0);
  // Read_irq ran again, on boxes back at their layout state, so only set bits write. The card
  // is still linked and enabled, so its status words are left to the service routine.
  EXPECT_THAT(
      irq_calls(h),
      ElementsAre(call("QL60258_IRQ_mask_read", "1, 0, &3"),
                  call("QL60258_IRQ_mask_read", "1, 1, &0"),
                  call("QL60258_IRQ_mask_set", "1, 1, 0"), call("QL60258_IRQ_mask_set", "1, 0, 1"),
                  call("QL60258_IRQ_mask_set", "1, 1, 0"), call("QL60258_IRQ_mask_set", "1, 0, 3"),
                  call("QL60258_IRQ_polarity_read", "1, &0")));
  EXPECT_EQ(pattern(w.dio_in), 3);
}

// ---- The error display

TEST(InterruptErrorCode, ReportingNeverCreatesTheWindow) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  w.user_close();

  // The error text lives on the main window, so reporting needs no Interrupt window.
  w.error_code(3);
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# 3)");
  // Timer2 is the timer that clears the error text.
  EXPECT_TRUE(h.main().Timer2.enabled_now());
  // A zero report neither replaces the text nor restarts the timer.
  w.error_code(0);
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code# 3)");
  EXPECT_FALSE(w.created());
}

TEST(InterruptErrorCode, TheTextStaysUntilFiveSecondsAfterTheLatestReport) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();

  w.error_code(3);
  h.advance(3000);
  // A new nonzero report replaces the text and restarts the five seconds from now.
  w.error_code(-3);
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code#-3)");
  // 4999 ms after the latest report the text is still shown; at 5000 ms it reverts to "0" and
  // Timer2 stops.
  h.advance(4999);
  EXPECT_EQ(h.main().error.caption_now(), "QL60258 Error   (Code#-3)");
  h.advance(1);
  EXPECT_EQ(h.main().error.caption_now(), "0");
  EXPECT_FALSE(h.main().Timer2.enabled_now());

  // A zero report does not extend the time.
  w.error_code(4);
  h.advance(3000);
  w.error_code(0);
  // The text clears 5000 ms after the 4, not after the zero report.
  h.advance(2000);
  EXPECT_EQ(h.main().error.caption_now(), "0");
}

// ---- End to end

// Runs 1 ms at a time until `done` holds, for at most `limit_ms` of virtual time.
template <typename Done>
bool advance_until(PanelHarness& h, std::int64_t limit_ms, Done done) {
  // The condition is checked before each 1 ms step, so no further time passes once it holds.
  for (std::int64_t ms = 0; ms < limit_ms && !done(); ++ms) h.advance(1);
  // Checked again after the loop, so a condition first met on the last step still counts as
  // success.
  return done();
}

TEST(InterruptEndToEnd, ALoopbackEdgeIsServicedCountedAndShown) {
  PanelHarness h({0, 1});
  start(h);
  FrmMain& m = h.main();
  FrmInterrupt& w = h.interrupt();
  // Port 0 is left at list index 0, so its input side takes the looped-back signal.
  m.switch_[3].user_select(1);  // port 3 drives port 0 through the loopback plug
  ASSERT_EQ(m.switch_[0].list_index(), 0);
  // Masks IN 00 and links card 1, the current card.
  w.dio_in[0].user_click();
  w.enable_irq.user_click();
  h.take_calls();

  m.OutP[24].user_click();  // "OUT 30"

  // The 100 ms budget covers the debounce and the delivery on the harness's clock.
  ASSERT_TRUE(advance_until(h, 100, [&] { return h.global.dio_irq_count[1].load() == 1; }));
  // The service routine read the word (clearing it on the card) into the card's slot.
  EXPECT_THAT(irq_calls(h), ::testing::Contains(call("QL60258_IRQ_status_read", "1, 0, &1")));
  EXPECT_EQ(h.global.dio_irq_status[1].load(), 1);
  // The service routine raises the flag for the next refresh.
  EXPECT_EQ(h.global.irq_seen.load(), 1);

  // Both refreshes fall due together: the count on the main window, the stored word here.
  EXPECT_TRUE(
      advance_until(h, 200, [&] { return m.IRQ_cnt.caption_now() == "DIO IRQ Counter :  1"; }));
  // The refresh used the stored word instead of polling, and lowered the flag.
  EXPECT_THAT(irq_calls(h), IsEmpty());  // no poll: the flag was up
  EXPECT_EQ(h.global.irq_seen.load(), 0);
  EXPECT_EQ(pattern(w.in_status), 1);
  EXPECT_EQ(m.IRQ_label.caption_now(), "IRQ Status : 1 (H)");
  EXPECT_EQ(h.global.tc_irq_count[1].load(), 0);
  // Only the DIO counter of card 1's slot moved.
  EXPECT_EQ(h.global.dio_irq_count[0].load(), 0);
}

TEST(InterruptEndToEnd, AnotherCardsInterruptShowsTheCurrentCardsStoredWords) {
  PanelHarness h({0, 1});
  start(h);
  FrmInterrupt& w = h.interrupt();
  // Card 0 is made current by typing, so the box click and the link apply to card 0.
  h.main().ID.set_text("0");
  w.dio_in[0].user_click();
  w.enable_irq.user_click();  // card 0 linked and enabled
  h.main().ID.set_text("1");  // typed: card 1 is current from now on

  // Just after a refresh, so that the interrupt comes before the next one.
  advance_to_next_refresh(h);
  // 1 ms after a refresh, so the interrupt is serviced before the next one falls due.
  h.advance(1);
  // A word stored for card 1, to see which card's word the refresh shows.
  h.global.dio_irq_status[1].store(0x40);
  irq_calls(h);
  h.backdoor().set_field_point(0, 0, 0, true);
  // The service routine counts in card 0's slot.
  ASSERT_TRUE(advance_until(h, 100, [&] { return h.global.dio_irq_count[0].load() == 1; }));
  advance_to_next_refresh(h);

  // Only the service routine read card 0; the refresh read nothing and showed card 1's word.
  EXPECT_THAT(irq_calls(h), ElementsAre(call("QL60258_IRQ_status_read", "0, 0, &1"),
                                        call("QL60258_IRQ_status_read", "0, 1, &0")));
  EXPECT_EQ(pattern(w.in_status), 0x40);
  EXPECT_EQ(h.main().IRQ_label.caption_now(), "IRQ Status : 40 (H)");
  EXPECT_EQ(h.global.dio_irq_status[0].load(), 1);
  EXPECT_EQ(h.global.dio_irq_count[1].load(), 0);
}

}  // namespace
}  // namespace ql
