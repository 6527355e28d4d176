// The io tool's commands on simulated cards with a manual clock and a trace in memory: a run is
// exact, repeatable and takes no real time, and a test reads back what the tool printed, its exit
// status and every driver call it made.
//
//   IoRig rig;
//   const IoRun run = rig.run({"--json", "get", "IN", "00"});
//   EXPECT_EQ(run.out, (Lines{R"({"point":"IN 00","port":0,"bit":0,"value":0})"}));
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "io_tool/command_line.h"
#include "io_tool/io_run.h"
#include "io_tool/output.h"
#include "io_tool/pace.h"
#include "tests/support/trace_matchers.h"
#include "tests/support/traced_cards.h"

namespace ql::test {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Keeps the lines; `fail_after` lines it refuses the rest, as a pipe whose reader has gone.
class MemorySink final : public io::LineSink {
 public:
  bool write_line(std::string_view line) override {
    if (fail_after && lines.size() >= *fail_after) return false;
    lines.emplace_back(line);
    return true;
  }
  Lines lines;
  std::optional<std::size_t> fail_after;
};

// Moves the cards' clock a millisecond at a time. After each step it runs the actions due by
// then (a test's changes on the card's connector, a Ctrl+C) and delivers the interrupts that
// fell due, as the delivery thread would within microseconds on real time.
class ManualIoPace final : public io::Pace {
 public:
  ManualIoPace(sim::ManualClock& clock, sim::SimulatedCards& cards)
      : clock_(clock), cards_(cards) {}

  io::Micros now() override { return clock_.now(); }
  void sleep_for(io::Micros span) override {
    while (span > io::Micros{0}) {
      const io::Micros step = std::min(span, io::Micros{1'000});
      clock_.advance(step);
      span -= step;
      while (!actions_.empty() && actions_.begin()->first <= clock_.now()) {
        const auto action = actions_.begin()->second;
        actions_.erase(actions_.begin());
        action();
      }
      cards_.deliver_interrupts();
    }
  }

  // Runs `action` once the clock has reached `at`.
  void at(io::Micros at, std::function<void()> action) { actions_.emplace(at, std::move(action)); }

 private:
  sim::ManualClock& clock_;
  sim::SimulatedCards& cards_;
  std::multimap<io::Micros, std::function<void()>> actions_;
};

struct IoRun {
  int exit_code = -1;
  Lines out;
  Lines err;
  Lines calls;  // the driver calls, QL60258_initial to QL60258_close
};

// The driver calls of a run past the probe for the highest card.
inline Lines calls_past_probe(const IoRun& run) {
  return lines_matching(run.calls, ::testing::Not(CallTo("QL60258_info")));
}

struct IoRig {
  explicit IoRig(std::vector<CardNo> numbers = {0, 1}) : cards(std::move(numbers)) {}

  // Runs the tool with `arguments` (those after the program name) on the rig's cards.
  IoRun run(const Lines& arguments) { return run_on(cards.driver, arguments); }

  // The same on another driver (a test double); the trace then stays empty.
  IoRun run_on(CardDriver& driver, const Lines& arguments) {
    Lines command_line{"ql60258-io"};
    command_line.insert(command_line.end(), arguments.begin(), arguments.end());
    const io::ParsedCommandLine parsed = io::parse_command_line(command_line);
    IoRun result;
    if (!parsed) {
      ADD_FAILURE() << "the command line does not parse: " << parsed.error().text;
      return result;
    }
    MemorySink err;
    io::Output output(out, err, parsed->json);
    out.lines.clear();
    cards.trace.clear();
    result.exit_code = io::run_io(*parsed, driver, pace, stop, output);
    result.out = out.lines;
    result.err = err.lines;
    result.calls = cards.trace.take();
    return result;
  }

  // A driver call on the card without going through the trace, as another program would make it.
  sim::SimulatedCards& sim() { return cards.sim; }

  TracedCards cards;
  ManualIoPace pace{*cards.clock, cards.sim};
  std::atomic<bool> stop{false};
  MemorySink out;
};

}  // namespace ql::test
