// The io tool's commands that wait: pulse, watch and irq count, on the cards' manual clock with
// interrupts delivered as the clock moves. Inputs change at the times a test chooses, through
// the loopback plug (port 3 drives port 0) or the field inputs; Ctrl+C is the stop flag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/io_tool/io_rig.h"
#include "tests/support/fixed_status_driver.h"
#include "tests/support/trace_matchers.h"

namespace ql::io {
namespace {

using test::calls_past_probe;
using test::CallTo;
using test::IoRig;
using test::IoRun;
using test::Lines;
using test::lines_matching;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// A rig whose card 1 has port 3 in output mode, driving IN 00 to IN 07 through the plug.
struct LoopbackRig : IoRig {
  // The mode change goes through the tool, so it shows up as a run of its own. Each run ends with
  // QL60258_close, as the traces below show. The direct QL60258_initial on sim() opens the driver
  // for the later calls that drive() and the tests make as another program.
  LoopbackRig() {
    EXPECT_EQ(run({"mode", "3=out"}).exit_code, 0);
    EXPECT_EQ(sim().QL60258_initial(), 0);
  }
  // OUT 3b, written by another program at `at` microseconds.
  void drive(io::Micros at, int bit, int level) {
    // The action is queued on the pace and only fires during a later run's sleep_for, once the
    // clock reaches `at`. It captures `this`, so the rig must outlive that run.
    pace.at(at, [this, bit, level] {
      EXPECT_EQ(sim().QL60258_point_set(1, 3, static_cast<std::int16_t>(bit),
                                        static_cast<std::int16_t>(level)),
                0);
    });
  }
  // Reads card 1's latched output byte for `port` through the simulator's backdoor, without a
  // traced driver call. The result of inspect is dereferenced with no check.
  std::uint8_t latch(int port) { return sim().backdoor().inspect(1)->latches[port]; }
};

// At 50 ms, halfway through the 100 ms width, port 3 latches 0x04, which is bit 2 set. The clock
// then stands at exactly 100 ms, so the pulse sleeps for its width and no longer. The trace shows
// that the current level is read before it is turned over.
TEST(IoPulse, TurnsTheOutputOverForItsWidthThenPutsItBack) {
  LoopbackRig rig;
  std::optional<std::uint8_t> during;
  rig.pace.at(50ms, [&] { during = rig.latch(3); });
  const IoRun run = rig.run({"pulse", "OUT", "32", "--width", "100"});
  EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
  EXPECT_EQ(during, 0x04);
  EXPECT_EQ(rig.latch(3), 0x00);
  EXPECT_EQ(rig.cards.clock->now(), 100ms);
  EXPECT_EQ(run.out, (Lines{"OUT 32=1 for 100 ms", "OUT 32=0 after 100 ms"}));
  EXPECT_THAT(
      calls_past_probe(run),
      ElementsAre("QL60258_initial() = 0", "QL60258_config_read(1, &8) = 0",
                  "QL60258_point_read(1, 3, 2, &0) = 0", "QL60258_point_set(1, 3, 2, 1) = 0",
                  "QL60258_point_set(1, 3, 2, 0) = 0", "QL60258_close() = 0"));

  // With OUT 32 already at 1, the pulse drives the opposite level, 0, for 5 ms and then restores
  // 1. That is why the latch reads 0x04 again afterwards.
  ASSERT_EQ(rig.run({"set", "OUT", "32=1"}).exit_code, 0);
  const IoRun low = rig.run({"--json", "pulse", "3.2", "--width", "5"});
  EXPECT_EQ(low.out, (Lines{R"({"point":"OUT 32","port":3,"bit":2,"value":0,"width_ms":5})",
                            R"({"point":"OUT 32","port":3,"bit":2,"value":1,"after_ms":5,)"
                            R"("interrupted":false})"}));
  EXPECT_EQ(rig.latch(3), 0x04);
}

// The stop flag goes up at 30 ms of a 60000 ms pulse. The output goes back at once and the exit
// code is 1. The last point_set restores bit 0 to 0.
TEST(IoPulse, CtrlCPutsTheOutputBackAtOnceAndEndsWithOne) {
  LoopbackRig rig;
  rig.pace.at(30ms, [&] { rig.stop = true; });
  const IoRun run = rig.run({"pulse", "OUT", "30", "--width", "60000"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(rig.latch(3), 0x00);
  EXPECT_EQ(run.out, (Lines{"OUT 30=1 for 60000 ms", "OUT 30=0 after 30 ms (interrupted)"}));
  EXPECT_EQ(run.err,
            (Lines{"ql60258-io: the pulse was cut short after 30 ms; OUT 30 is back at 0"}));
  EXPECT_EQ(lines_matching(run.calls, CallTo("QL60258_point_set")).back(),
            "QL60258_point_set(1, 3, 0, 0) = 0");
}

// On a plain rig, port 3 is in input mode. The refusal comes before any point_set, and nothing is
// printed to out.
TEST(IoPulse, APortInInputModeIsRefusedAndLeftAlone) {
  IoRig rig;
  const IoRun run = rig.run({"pulse", "OUT", "30", "--width", "10"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, ElementsAre(HasSubstr("OUT 30 is on port 3, which is in input mode: set "
                                             "it to output first (mode 3=out)")));
  EXPECT_THAT(run.calls, Not(Contains(CallTo("QL60258_point_set"))));
  EXPECT_EQ(run.out, Lines{});
}

// IN 00 is driven through the plug and is seen by interrupt. IN 10 is set on the field input at 20
// ms and is seen by the 1 ms poll. Times are seconds from the start of the watch, with six
// decimals.
TEST(IoWatch, SeesPort0ByInterruptAndOtherPortsByPollingWithTheirTimes) {
  LoopbackRig rig;
  rig.drive(10ms, 0, 1);
  rig.pace.at(20ms, [&] { rig.sim().backdoor().set_field_point(1, 1, 0, true); });
  rig.drive(30ms, 0, 0);
  const IoRun run = rig.run({"watch", "IN", "00", "IN", "10", "--for", "0.05"});
  EXPECT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
  EXPECT_EQ(run.out,
            (Lines{"watching IN 00 by interrupt", "watching IN 10 by polling every 1 ms",
                   "0.010000 IN 00 rising 1 interrupt", "0.020000 IN 10 rising 1 polling",
                   "0.030000 IN 00 falling 0 interrupt", "watched 0.050000 s: 3 changes"}));
  // The interrupt routine read the status words; the polarity followed the input.
  EXPECT_THAT(run.calls, Contains("QL60258_IRQ_process_link(1, irq_service) = 0"));
  EXPECT_THAT(
      lines_matching(run.calls, CallTo("QL60258_IRQ_polarity_set")),
      ElementsAre("QL60258_IRQ_polarity_set(1, 1) = 0", "QL60258_IRQ_polarity_set(1, 0) = 0",
                  "QL60258_IRQ_polarity_set(1, 0) = 0"));
  EXPECT_EQ(lines_matching(run.calls, StartsWith("QL60258_IRQ_status_read(1, 0,")).size(), 4u);
}

// The polarity value 0x81 shows up as 129 in the trace, and the dio mask 0x80 as 128. The last six
// calls disable the interrupt, clear the masks, read the status, then restore that polarity and
// mask before closing. After the watch, the interrupt is off and the dio status is 0.
TEST(IoWatch, PutsTheInterruptSettingsBackAsItFoundThem) {
  LoopbackRig rig;
  ASSERT_EQ(rig.run({"irq", "mask", "dio=0x80", "tc=1"}).exit_code, 0);
  ASSERT_EQ(rig.run({"irq", "polarity", "0x81"}).exit_code, 0);
  const auto before = rig.sim().backdoor().inspect(1);
  rig.drive(3ms, 1, 1);
  // "0.1" is the dot form of IN 01, the bit that drive() raises at 3 ms.
  const IoRun run = rig.run({"watch", "0.1", "--for", "0.01"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.out, Contains("0.003000 IN 01 rising 1 interrupt"));
  const auto after = rig.sim().backdoor().inspect(1);
  EXPECT_EQ(after->dio_mask, before->dio_mask);
  EXPECT_EQ(after->tc_mask, before->tc_mask);
  EXPECT_EQ(after->polarity, before->polarity);
  EXPECT_FALSE(after->enabled);
  EXPECT_EQ(after->dio_status, 0);
  const Lines restore(run.calls.end() - 6, run.calls.end());
  EXPECT_EQ(restore,
            (Lines{"QL60258_IRQ_disable(1) = 0", "QL60258_IRQ_mask_set(1, 0, 0) = 0",
                   "QL60258_IRQ_status_read(1, 0, &0) = 0", "QL60258_IRQ_polarity_set(1, 129) = 0",
                   "QL60258_IRQ_mask_set(1, 0, 128) = 0", "QL60258_close() = 0"}));
}

// Both set calls run inside one 5 ms action, before the pace delivers interrupts. Both edges are
// still printed, each with the same time, 0.005000.
TEST(IoWatch, AChangeThatComesAndGoesBetweenTwoLooksShowsBothEdges) {
  LoopbackRig rig;
  rig.pace.at(5ms, [&] {
    ASSERT_EQ(rig.sim().QL60258_point_set(1, 3, 4, 1), 0);
    ASSERT_EQ(rig.sim().QL60258_point_set(1, 3, 4, 0), 0);
  });
  const IoRun run = rig.run({"watch", "IN", "04", "--for", "0.01"});
  EXPECT_EQ(run.out,
            (Lines{"watching IN 04 by interrupt", "0.005000 IN 04 rising 1 interrupt",
                   "0.005000 IN 04 falling 0 interrupt", "watched 0.010000 s: 2 changes"}));
}

// The drives land at 2, 4, 6 and 8 ms. ms % 4 == 2 is true at 2 and 6 (rising) and false at 4 and
// 8 (falling). With --edges falling, only the 4 ms and 8 ms changes are printed. The IN 22 rise at
// 3 ms is dropped as well.
TEST(IoWatch, EdgesPicksTheChangesPrinted) {
  LoopbackRig rig;
  for (int ms = 2; ms <= 8; ms += 2) rig.drive(std::chrono::milliseconds{ms}, 0, ms % 4 == 2);
  rig.pace.at(3ms, [&] { rig.sim().backdoor().set_field_point(1, 2, 2, true); });
  const IoRun run = rig.run({"--json", "watch", "00", "22", "--for", "0.01", "--edges", "falling"});
  EXPECT_EQ(run.out, (Lines{R"({"watching":["IN 00"],"by":"interrupt"})",
                            R"({"watching":["IN 22"],"by":"polling","every_ms":1})",
                            R"({"time":0.004000,"point":"IN 00","port":0,"bit":0,"edge":"falling",)"
                            R"("value":0,"by":"interrupt"})",
                            R"({"time":0.008000,"point":"IN 00","port":0,"bit":0,"edge":"falling",)"
                            R"("value":0,"by":"interrupt"})",
                            R"({"seconds":0.010000,"changes":2})"}));
}

// With port 0 in output mode, the tool makes no interrupt call at all. The Enabled double below
// reports only the kStatusEnable item as 1. Because it is a double, its run leaves no trace.
TEST(IoWatch, PollsPort0WhenItIsInOutputModeOrTheInterruptIsTaken) {
  IoRig rig;
  ASSERT_EQ(rig.run({"mode", "0=out"}).exit_code, 0);
  const IoRun output = rig.run({"watch", "IN", "00", "--for", "0.002"});
  EXPECT_EQ(output.out.front(),
            "watching IN 00 by polling every 1 ms (no DIO interrupt: port 0 is in output mode)");
  EXPECT_THAT(output.calls, Not(Contains(CallTo("QL60258_IRQ_"))));

  // Another program holds the interrupt: a driver that says it is enabled.
  struct Enabled final : test::FixedStatusDriver {
    Enabled() : FixedStatusDriver(0) {}
    Status32 QL60258_IRQ_status_read(CardNo, std::int16_t item, std::int16_t* value) override {
      *value = item == kStatusEnable ? 1 : 0;
      return 0;
    }
  } enabled;
  const IoRun taken = rig.run_on(enabled, {"--card", "0", "--json", "watch", "--for", "0.001"});
  EXPECT_EQ(taken.exit_code, 0);
  EXPECT_THAT(taken.out.front(),
              HasSubstr(R"("by":"polling","every_ms":1,"no_interrupt":"the card's interrupt is )"
                        R"(enabled already, by another program"})"));
}

// A watch without --for runs until the stop flag goes up at 7 ms. It exits 0, whereas a pulse cut
// short exits 1.
TEST(IoWatch, CtrlCEndsItTheRegularWay) {
  LoopbackRig rig;
  rig.pace.at(7ms, [&] { rig.stop = true; });
  const IoRun run = rig.run({"watch", "IN", "00"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.back(), "watched 0.007000 s: 0 changes");
  EXPECT_THAT(run.calls, Contains("QL60258_IRQ_disable(1) = 0"));
}

// The drives toggle every millisecond from 1 to 9 ms, with odd milliseconds high. The sink takes
// three lines and refuses the fourth. That refusal ends the run with code 1, and the interrupt is
// still disabled.
TEST(IoWatch, AReaderThatGoesAwayEndsItAndTheCardIsPutBack) {
  LoopbackRig rig;
  for (int ms = 1; ms <= 9; ++ms) rig.drive(std::chrono::milliseconds{ms}, 0, ms % 2);
  rig.out.fail_after = 3;  // the header and two changes
  const IoRun run = rig.run({"watch", "IN", "00"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out.size(), 3u);
  EXPECT_THAT(run.calls, Contains("QL60258_IRQ_disable(1) = 0"));
  EXPECT_FALSE(rig.sim().backdoor().inspect(1)->enabled);
}

// The fault is armed at 1 ms and fires once, with status 4. It reaches the port_read that follows,
// and the error names both the card and the status. The card is still put back: the interrupt is
// disabled and the dio mask ends at 0.
TEST(IoWatch, ARefusalOnTheWayStillPutsTheCardBack) {
  LoopbackRig rig;
  rig.drive(2ms, 0, 1);
  rig.pace.at(1ms,
              [&] { rig.sim().backdoor().fail("QL60258_port_read", 4, sim::FaultRepeat::Once); });
  const IoRun run = rig.run({"watch", "IN", "00", "--for", "1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, (Lines{"ql60258-io: card 1 refused QL60258_port_read: status 4"}));
  EXPECT_THAT(run.calls, Contains("QL60258_IRQ_disable(1) = 0"));
  EXPECT_EQ(rig.sim().backdoor().inspect(1)->dio_mask, 0);
}

// The run shows timer value 999 giving 100 interrupts in 0.1 s, which is 1000 per second. The tool
// makes one item-1 status read per interrupt, 100 in all. After the count, the interrupt is left
// disabled.
TEST(IoIrqCount, CountsTimerInterruptsAndTheirRate) {
  IoRig rig;
  ASSERT_EQ(rig.run({"irq", "mask", "tc=1"}).exit_code, 0);
  ASSERT_EQ(rig.run({"timer", "set", "999"}).exit_code, 0);
  ASSERT_EQ(rig.run({"timer", "start"}).exit_code, 0);
  const IoRun run = rig.run({"irq", "count", "--source", "tc", "--for", "0.1"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, (Lines{"tc 100 interrupts in 0.100000 s: 1000.000000 per second"}));
  EXPECT_EQ(run.err, Lines{});
  EXPECT_THAT(
      calls_past_probe(run),
      ::testing::IsSupersetOf({"QL60258_IRQ_process_link(1, irq_service) = 0",
                               "QL60258_IRQ_enable(1, &0) = 0", "QL60258_IRQ_disable(1) = 0"}));
  EXPECT_FALSE(rig.sim().backdoor().inspect(1)->enabled);
  EXPECT_EQ(lines_matching(run.calls, StartsWith("QL60258_IRQ_status_read(1, 1,")).size(), 100u);
}

// The drives land every 10 ms, up to 100 ms. Only 5 of the 10 changes are counted, and 5 in 0.2 s
// is a rate of 25. The TC mask of 0 only adds a warning on err; the exit code is still 0.
TEST(IoIrqCount, CountsDioInterruptsAndSaysWhenAMaskKeepsThemAway) {
  LoopbackRig rig;
  ASSERT_EQ(rig.run({"irq", "mask", "dio=0x01"}).exit_code, 0);
  for (int ms = 10; ms <= 100; ms += 10) rig.drive(std::chrono::milliseconds{ms}, 0, ms % 20 == 10);
  const IoRun run = rig.run({"--json", "irq", "count", "--for", "0.2"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, (Lines{R"({"source":"dio","count":5,"seconds":0.200000,"rate":25.000000})",
                            R"({"source":"tc","count":0,"seconds":0.200000,"rate":0.000000})"}));
  EXPECT_EQ(run.err, (Lines{"ql60258-io: the TC interrupt mask of card 1 is 0: no TC interrupt "
                            "can come (see irq mask)"}));
}

// The stop at 55 ms keeps the 5 interrupts counted so far. The rate is 5 / 0.055 = 90.909091 per
// second, and the exit code is 0.
TEST(IoIrqCount, CtrlCEndsTheCountWithWhatCameSoFar) {
  IoRig rig;
  ASSERT_EQ(rig.run({"irq", "mask", "tc=1"}).exit_code, 0);
  ASSERT_EQ(rig.run({"timer", "set", "9999"}).exit_code, 0);
  ASSERT_EQ(rig.run({"timer", "start"}).exit_code, 0);
  rig.pace.at(55ms, [&] { rig.stop = true; });
  const IoRun run = rig.run({"irq", "count", "--source", "tc"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, (Lines{"tc 5 interrupts in 0.055000 s: 90.909091 per second"}));
  EXPECT_THAT(run.calls, Contains("QL60258_IRQ_disable(1) = 0"));
}

// This double reports every status item as 1, and it fails the test if the tool links an interrupt
// routine. Card 3 is not among the rig's cards; run_on sends the run to the double instead.
TEST(IoIrqCount, AnInterruptEnabledByAnotherProgramIsNotTakenOver) {
  struct Enabled final : test::FixedStatusDriver {
    Enabled() : FixedStatusDriver(0) {}
    Status32 QL60258_IRQ_status_read(CardNo, std::int16_t, std::int16_t* value) override {
      *value = 1;
      return 0;
    }
    Status32 QL60258_IRQ_process_link(CardNo, IrqRoutine) override {
      ADD_FAILURE() << "linked";
      return 0;
    }
  } enabled;
  IoRig rig;
  const IoRun run = rig.run_on(enabled, {"--card", "3", "irq", "count", "--for", "1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, (Lines{"ql60258-io: the interrupt of card 3 is enabled already, by another "
                            "program: not taking it over"}));
}

}  // namespace
}  // namespace ql::io
