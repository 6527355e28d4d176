// The io tool's one-shot commands on simulated cards: what each prints (text and JSON), its exit
// status and the driver calls it makes. list, get, set, mode, debounce, irq mask, irq polarity,
// timer and status; the card a run picks; refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/io_tool/io_rig.h"
#include "tests/support/row_names.h"
#include "tests/support/trace_matchers.h"

namespace ql::io {
namespace {

using test::calls_past_probe;
using test::CallTo;
using test::IoRig;
using test::IoRun;
using test::Lines;
using test::lines_matching;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

// With cards 2 and 5 in the rig, each card gets 256 addresses, and the start moves 0x100 per card
// number: card 2 starts at 0xDA00 and card 5 three steps later at 0xDD00.
TEST(IoCommands, ListShowsEveryCardThatAnswersWithItsAddresses) {
  IoRig rig({2, 5});
  const IoRun run = rig.run({"list"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, (Lines{"card 2  addresses 0xDA00 0xDAFF", "card 5  addresses 0xDD00 0xDDFF"}));
  EXPECT_EQ(run.err, Lines{});
  // The probe makes 48 info calls, one for each card number it tries from 0 to 47, whether or not
  // a card answers at that number.
  EXPECT_EQ(lines_matching(run.calls, CallTo("QL60258_info")).size(), 48u);
  // The driver is opened before the probe and closed as the very last call, so a list run leaves
  // nothing open.
  EXPECT_EQ(run.calls.front(), "QL60258_initial() = 0");
  EXPECT_EQ(run.calls.back(), "QL60258_close() = 0");

  // --card does not narrow list, so both answering cards are still printed. JSON gives the same
  // addresses in decimal: 0xDA00 is 55808 and 0xDDFF is 56831.
  const IoRun json = rig.run({"--json", "list", "--card", "5"});
  EXPECT_EQ(json.out, (Lines{R"({"card":2,"addresses":[55808,56063]})",
                             R"({"card":5,"addresses":[56576,56831]})"}));
}

// With cards 0 and 3, a run without --card still probes all 48 numbers and then works on card 3,
// the highest card that answered.
TEST(IoCommands, TheHighestCardIsTheDefaultAndCardChoosesAnother) {
  IoRig rig({0, 3});
  const IoRun highest = rig.run({"get", "IN", "00"});
  EXPECT_EQ(lines_matching(highest.calls, CallTo("QL60258_info")).size(), 48u);
  // Trace lines read routine(card, port, bit, &value) = status, so point_read(3, 0, 0, &0) reads
  // IN 00 on card 3 and gets 0.
  EXPECT_THAT(calls_past_probe(highest),
              ElementsAre("QL60258_initial() = 0", "QL60258_point_read(3, 0, 0, &0) = 0",
                          "QL60258_close() = 0"));
  // Naming the card skips the probe altogether: this whole trace, not just the part past the
  // probe, holds no QL60258_info call.
  const IoRun chosen = rig.run({"--card", "0", "get", "IN", "00"});
  EXPECT_EQ(chosen.calls, (Lines{"QL60258_initial() = 0", "QL60258_point_read(0, 0, 0, &0) = 0",
                                 "QL60258_close() = 0"}));
}

// The simulated driver is called directly to set up the card before the tool runs, and the rig's
// card is card 1, as the traces show.
TEST(IoCommands, GetReadsPointsAndPortsAsTheLoopbackPlugCarriesThem) {
  IoRig rig;
  ASSERT_EQ(rig.sim().QL60258_initial(), 0);
  ASSERT_EQ(rig.sim().QL60258_config_set(1, 1 << 5), 0);  // port 5 drives port 2
  // 0x28 has bits 3 and 5 set, so through the plug IN 23 and IN 25 read 1 while IN 20 reads 0, and
  // port_read reports the byte as 40.
  ASSERT_EQ(rig.sim().QL60258_port_set(1, 5, 0x28), 0);

  // A point may be given as two words (IN 23), as port.bit (2.5) or as one word (IN 20). Readings
  // come out in the order given, mixed in with the --port reads.
  const IoRun run = rig.run({"get", "IN", "23", "2.5", "--port", "2", "IN 20"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, (Lines{"IN 23=1", "IN 25=1", "port 2=0x28", "IN 20=0"}));
  EXPECT_THAT(calls_past_probe(run),
              ElementsAre("QL60258_initial() = 0", "QL60258_point_read(1, 2, 3, &1) = 0",
                          "QL60258_point_read(1, 2, 5, &1) = 0", "QL60258_port_read(1, 2, &40) = 0",
                          "QL60258_point_read(1, 2, 0, &0) = 0", "QL60258_close() = 0"));

  // Port 5 is an output, yet it reads back the 0x28 written to it, shown in JSON as 40.
  const IoRun json = rig.run({"--json", "get", "IN", "23", "--port", "5"});
  EXPECT_EQ(json.out,
            (Lines{R"({"point":"IN 23","port":2,"bit":3,"value":1})", R"({"port":5,"value":40})"}));

  // With nothing named, get reads every port from 0 to 5 in turn.
  const IoRun all = rig.run({"get"});
  EXPECT_EQ(all.out, (Lines{"port 0=0x00", "port 1=0x00", "port 2=0x28", "port 3=0x00",
                            "port 4=0x00", "port 5=0x28"}));
}

// --card 1 skips the probe, so the trace below can be checked exactly.
TEST(IoCommands, SetWritesEachAssignmentInItsOrder) {
  IoRig rig;
  const IoRun run = rig.run({"--card", "1", "set", "--mode", "3=out", "OUT", "30=1", "--port",
                             "4=0xA5", "--debounce", "2=1khz", "31=1", "--mode", "0=out"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, (Lines{"port 3=out", "OUT 30=1", "port 4=0xA5", "port 2=1khz", "OUT 31=1",
                            "port 0=out"}));
  // Each --mode reads the config word and writes it back with one bit changed: 0 | 1<<3 = 8 sets
  // port 3 to out, then 8 | 1<<0 = 9 sets port 0. 1khz is debounce code 3, and the bare 31=1
  // becomes point_set(1, 3, 1, 1).
  EXPECT_EQ(run.calls,
            (Lines{"QL60258_initial() = 0", "QL60258_config_read(1, &0) = 0",
                   "QL60258_config_set(1, 8) = 0", "QL60258_point_set(1, 3, 0, 1) = 0",
                   "QL60258_port_set(1, 4, 165) = 0", "QL60258_debounce_time_set(1, 2, 3) = 0",
                   "QL60258_point_set(1, 3, 1, 1) = 0", "QL60258_config_read(1, &8) = 0",
                   "QL60258_config_set(1, 9) = 0", "QL60258_close() = 0"}));
  // The backdoor shows the card's registers after the run: latch 3 holds 0x03 from OUT 30 and OUT
  // 31, and latch 4 holds the 0xA5 port write.
  const auto card = rig.sim().backdoor().inspect(1);
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->config, 0x09);
  EXPECT_EQ(card->latches[3], 0x03);
  EXPECT_EQ(card->latches[4], 0xA5);
  EXPECT_EQ(card->debounce_codes[2], 3);

  // --all=1 writes 255 to all six ports, and the later assignments still apply in order. Setting
  // port 3 back to in clears bit 3, which leaves 9 & ~8 = 1 in the config word.
  const IoRun json =
      rig.run({"--json", "set", "--all=1", "OUT 57=0", "--mode", "3=in", "--debounce", "0=none"});
  EXPECT_EQ(
      json.out,
      (Lines{R"({"port":0,"value":255})", R"({"port":1,"value":255})", R"({"port":2,"value":255})",
             R"({"port":3,"value":255})", R"({"port":4,"value":255})", R"({"port":5,"value":255})",
             R"({"point":"OUT 57","port":5,"bit":7,"value":0})", R"({"port":3,"mode":"in"})",
             R"({"port":0,"debounce":"none","code":0})"}));
  EXPECT_EQ(rig.sim().backdoor().inspect(1)->config, 0x01);
}

TEST(IoCommands, ModeAndDebounceShowWhatTheCardHolds) {
  IoRig rig;
  ASSERT_EQ(rig.run({"mode", "1=out", "4=out"}).out, (Lines{"port 1=out", "port 4=out"}));
  // Debounce codes run none 0, 100hz 1, 200hz 2 and 1khz 3, matching the codes printed below.
  ASSERT_EQ(rig.run({"debounce", "0=100hz", "5=200hz"}).exit_code, 0);

  const IoRun modes = rig.run({"mode"});
  EXPECT_EQ(modes.out, (Lines{"port 0=in", "port 1=out", "port 2=in", "port 3=in", "port 4=out",
                              "port 5=in"}));
  // One config_read covers all six modes, since each mode is one bit of the word: 18 = 2 + 16 for
  // ports 1 and 4.
  EXPECT_THAT(calls_past_probe(modes),
              ElementsAre("QL60258_initial() = 0", "QL60258_config_read(1, &18) = 0",
                          "QL60258_close() = 0"));
  const IoRun debounce = rig.run({"--json", "debounce"});
  EXPECT_EQ(
      debounce.out,
      (Lines{R"({"port":0,"debounce":"100hz","code":1})",
             R"({"port":1,"debounce":"none","code":0})", R"({"port":2,"debounce":"none","code":0})",
             R"({"port":3,"debounce":"none","code":0})", R"({"port":4,"debounce":"none","code":0})",
             R"({"port":5,"debounce":"200hz","code":2})"}));
  // The debounce display, unlike the mode display, reads each of the six ports separately.
  EXPECT_EQ(lines_matching(debounce.calls, CallTo("QL60258_debounce_time_read")).size(), 6u);
}

TEST(IoCommands, IrqMaskAndPolarityAreShownOrSet) {
  IoRig rig;
  EXPECT_EQ(rig.run({"irq", "mask"}).out, (Lines{"dio-mask=0x00", "tc-mask=0"}));
  const IoRun set = rig.run({"irq", "mask", "dio=0x81"});
  EXPECT_EQ(set.out, (Lines{"dio-mask=0x81"}));
  // Setting only dio prints only the dio mask; in this call the second argument, 0, goes with the
  // dio mask.
  EXPECT_THAT(calls_past_probe(set),
              ElementsAre("QL60258_initial() = 0", "QL60258_IRQ_mask_set(1, 0, 129) = 0",
                          "QL60258_close() = 0"));
  // Setting tc afterwards leaves the dio mask alone, so the next read still shows 129 (0x81).
  EXPECT_EQ(rig.run({"--json", "irq", "mask", "tc=1"}).out, (Lines{R"({"tc_mask":1})"}));
  EXPECT_EQ(rig.run({"--json", "irq", "mask"}).out,
            (Lines{R"({"dio_mask":129})", R"({"tc_mask":1})"}));

  // The polarity byte is printed in hex as given and passed to the driver as 15.
  const IoRun polarity = rig.run({"irq", "polarity", "0x0F"});
  EXPECT_EQ(polarity.out, (Lines{"polarity=0x0F"}));
  EXPECT_THAT(calls_past_probe(polarity),
              ElementsAre("QL60258_initial() = 0", "QL60258_IRQ_polarity_set(1, 15) = 0",
                          "QL60258_close() = 0"));
  EXPECT_EQ(rig.run({"--json", "irq", "polarity"}).out, (Lines{R"({"polarity":15})"}));
}

TEST(IoCommands, TimerSetsStartsStopsClearsAndReadsTheCounter) {
  IoRig rig;
  // A time constant of N gives a period of N + 1 microseconds, so 999 gives 1000.
  const IoRun set = rig.run({"timer", "set", "999"});
  EXPECT_EQ(set.out, (Lines{"time constant 999: period 1000 us"}));
  EXPECT_THAT(
      calls_past_probe(set),
      ElementsAre("QL60258_initial() = 0", "QL60258_timer_set(1, 999) = 0", "QL60258_close() = 0"));
  EXPECT_EQ(rig.run({"timer", "start"}).out, (Lines{"timer started"}));
  rig.cards.clock->advance(250us);
  // The counter counts down one per simulated microsecond: after the rig's clock moves 250 us, it
  // reads 999 - 250 = 749.
  EXPECT_EQ(rig.run({"timer", "read"}).out, (Lines{"TC_CONTROL=1", "PRELOAD=999", "TIMER=749"}));
  EXPECT_EQ(rig.run({"--json", "timer", "read", "--register", "timer"}).out,
            (Lines{R"({"register":"TIMER","value":749})"}));
  // Stopping freezes TIMER, so it still reads 749 below even though the preload changes.
  EXPECT_EQ(rig.run({"--json", "timer", "stop"}).out, (Lines{R"({"timer":"stopped"})"}));

  const IoRun preload = rig.run({"timer", "set", "0xFFFFFFFF", "--register", "preload"});
  EXPECT_EQ(preload.out, (Lines{"PRELOAD=4294967295"}));
  // Writing PRELOAD alone goes through TC_set with register 1. The trace prints 0xFFFFFFFF as -1,
  // while the tool prints it unsigned.
  EXPECT_THAT(
      calls_past_probe(preload),
      ElementsAre("QL60258_initial() = 0", "QL60258_TC_set(1, 1, -1) = 0", "QL60258_close() = 0"));
  EXPECT_EQ(rig.run({"timer", "read"}).out,
            (Lines{"TC_CONTROL=0", "PRELOAD=4294967295", "TIMER=749"}));
  // Writing control 1 without moving the clock leaves TIMER unchanged before the clear.
  EXPECT_EQ(rig.run({"timer", "set", "1", "--register", "control"}).out, (Lines{"TC_CONTROL=1"}));

  const IoRun clear = rig.run({"timer", "clear"});
  EXPECT_EQ(clear.out, (Lines{"timer stopped and cleared"}));
  // Clear stops the counter first and then loads a time constant of 0, after which all three
  // registers read 0.
  EXPECT_THAT(calls_past_probe(clear),
              ElementsAre("QL60258_initial() = 0", "QL60258_timer_stop(1) = 0",
                          "QL60258_timer_set(1, 0) = 0", "QL60258_close() = 0"));
  EXPECT_EQ(rig.run({"timer", "read"}).out, (Lines{"TC_CONTROL=0", "PRELOAD=0", "TIMER=0"}));
}

TEST(IoCommands, StatusShowsEverySettingAndStatusWord) {
  IoRig rig;
  ASSERT_EQ(rig.run({"set", "--mode", "3=out", "--debounce", "1=200hz"}).exit_code, 0);
  ASSERT_EQ(rig.run({"irq", "mask", "dio=0x01", "tc=1"}).exit_code, 0);
  ASSERT_EQ(rig.run({"irq", "polarity", "0x80"}).exit_code, 0);
  // A time constant of 49 gives a 50 us period, so the timer reaches terminal count at 50 us and
  // sets the tc status bit.
  ASSERT_EQ(rig.run({"timer", "set", "49"}).exit_code, 0);
  ASSERT_EQ(rig.run({"timer", "start"}).exit_code, 0);
  ASSERT_EQ(rig.run({"set", "OUT", "30=1"}).exit_code, 0);  // IN 00 rises: a DIO status bit
  rig.cards.clock->advance(60us);                           // a terminal count at 50 us

  // 60 us is one whole 50 us period plus 10 us, so TIMER reads 49 - 10 = 39. Config 0x0008 is port
  // 3 set to out.
  const IoRun run = rig.run({"status"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, (Lines{"card            1", "config          0x0008",
                            "modes           0=in 1=in 2=in 3=out 4=in 5=in",
                            "debounce        0=none 1=200hz 2=none 3=none 4=none 5=none",
                            "dio-mask        0x01", "tc-mask         1", "polarity        0x80",
                            "dio-status      0x0001", "tc-status       0x0001", "enabled         0",
                            "TC_CONTROL      1", "PRELOAD         49", "TIMER           39"}));
  // The status words were read, which cleared them.
  const IoRun json = rig.run({"--json", "status"});
  // Between the two runs only the status words change, now read as 0; TIMER stays 39 because the
  // clock was not advanced.
  EXPECT_EQ(json.out,
            (Lines{R"({"card":1,"config":8,"modes":["in","in","in","out","in","in"],)"
                   R"("debounce":["none","200hz","none","none","none","none"],"dio_mask":1,)"
                   R"("tc_mask":1,"polarity":128,"dio_status":0,"tc_status":0,"enabled":0,)"
                   R"("tc_control":1,"preload":49,"timer":39})"}));
}

// One refusal case: name labels the test, routine is the driver call made to fail, and arguments
// is the command line that must reach that call.
struct Refused {
  const char* name;
  const char* routine;
  Lines arguments;
};

// row_label gives RowLabel the test name suffix, and PrintTo makes failure messages show the same
// label instead of the struct's bytes.
std::string row_label(const Refused& row) {
  return test::row_name(row.name);
}
void PrintTo(const Refused& row, std::ostream* out) {
  *out << row_label(row);
}

// Each row's command must reach its routine. The set mode row refuses at config_set, so the
// config_read before it still succeeds; the show modes row refuses at config_read itself.
const Refused kRefusals[] = {
    {"get", "QL60258_point_read", {"get", "IN", "00"}},
    {"get port", "QL60258_port_read", {"get", "--port", "1"}},
    {"set", "QL60258_point_set", {"set", "OUT", "30=1"}},
    {"set mode", "QL60258_config_set", {"mode", "3=out"}},
    {"show modes", "QL60258_config_read", {"mode"}},
    {"debounce", "QL60258_debounce_time_read", {"debounce"}},
    {"irq mask", "QL60258_IRQ_mask_set", {"irq", "mask", "tc=1"}},
    {"irq polarity", "QL60258_IRQ_polarity_read", {"irq", "polarity"}},
    {"timer set", "QL60258_timer_set", {"timer", "set", "5"}},
    {"timer read", "QL60258_TC_read", {"timer", "read"}},
    {"status", "QL60258_IRQ_status_read", {"status"}},
};

class IoRefusal : public ::testing::TestWithParam<Refused> {};

// Status 5 is returned on every call of the routine, yet only one call is expected: the command
// ends at the first refusal and still closes the driver last.
TEST_P(IoRefusal, EndsTheCommandWithExitStatusOneNamingTheRoutineAndStatus) {
  IoRig rig;
  ASSERT_TRUE(rig.sim().backdoor().fail(GetParam().routine, 5, sim::FaultRepeat::Always));
  const IoRun run = rig.run(GetParam().arguments);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, (Lines{"ql60258-io: card 1 refused " + std::string(GetParam().routine) +
                            ": status 5"}));
  EXPECT_EQ(lines_matching(run.calls, CallTo(GetParam().routine)).size(), 1u);
  EXPECT_EQ(run.calls.back(), "QL60258_close() = 0");
}

INSTANTIATE_TEST_SUITE_P(IoCommands, IoRefusal, ::testing::ValuesIn(kRefusals), test::RowLabel{});

// A failing QL60258_initial ends the run before any probe, so only initial and close appear in the
// trace.
TEST(IoCommands, ADriverThatIsNotReadyOrHasNoCardEndsWithOne) {
  IoRig rig;
  ASSERT_TRUE(rig.sim().backdoor().fail("QL60258_initial", 9, sim::FaultRepeat::Once));
  const IoRun not_ready = rig.run({"status"});
  EXPECT_EQ(not_ready.exit_code, 1);
  EXPECT_EQ(not_ready.err,
            (Lines{"ql60258-io: the driver is not ready: QL60258_initial returned 9"}));
  EXPECT_EQ(not_ready.calls, (Lines{"QL60258_initial() = 9", "QL60258_close() = 0"}));

  // An empty rig makes status fail because no card answers, while list succeeds and prints
  // nothing.
  IoRig empty(std::vector<CardNo>{});
  const IoRun none = empty.run({"status"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, (Lines{"ql60258-io: no card answers the probe of card numbers 0 to 47"}));
  const IoRun list = empty.run({"list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.out, Lines{});

  // The Once fault was used up by the first run, so this rig opens normally. Card 7 is not in it,
  // and the driver's status 2 for that card is reported like any other refusal.
  const IoRun absent = rig.run({"--card", "7", "get", "IN", "00"});
  EXPECT_EQ(absent.exit_code, 1);
  EXPECT_EQ(absent.err, (Lines{"ql60258-io: card 7 refused QL60258_point_read: status 2"}));
}

}  // namespace
}  // namespace ql::io
