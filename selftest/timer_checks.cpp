// Check 5: the timer/counter's rate, its interrupts and its stop.
#include <cmath>
#include <string>

#include "selftest/checks.h"
#include "selftest/irq_recorder.h"
#include "selftest/report_text.h"

namespace ql::selftest {

namespace {

// A time constant long enough that the counter never reaches 0 while it is measured.
constexpr std::uint32_t kLongTimeConstant = 0x7FFF'FFFF;
// The time between the two reads of TIMER in a full run.
constexpr Micros kCounterInterval{250'000};
constexpr double kCounterTolerance = 0.01;  // of 1 MHz
// Under --quick only the direction of counting is checked, over 2 ms.
constexpr Micros kQuickInterval{2'000};

// Full run: 20 interrupts a second counted over half a second. At 50 ms apart an interrupt
// routine held up by a busy machine still has time to acknowledge one before the next comes.
constexpr std::uint32_t kTcTimeConstant = 49'999;
// Period is time constant + 1 ticks: 50'000 µs at 1 MHz, so about 10 interrupts in this 500 ms
// window.
constexpr Micros kTcInterval{500'000};
constexpr double kTcTolerance = 0.05;  // of the expected count, plus one interrupt either way
// The counting window is repeated once if the first count is off rate.
constexpr int kTcAttempts = 2;
// --quick: interrupts at 100 per second, three of them.
constexpr std::uint32_t kQuickTcTimeConstant = 9'999;
// With 9'999 the period is 10 ms.
constexpr int kQuickTcInterrupts = 3;
// The first interrupt is waited for up to this plus one period.
constexpr Micros kFirstInterruptDeadline{1'000'000};

// The stop check runs the timer at a 10 ms period.
constexpr std::uint32_t kStopTimeConstant = 9'999;
// Time for an interrupt that was on its way at the stop to be over before listening for more.
constexpr Micros kStopSettle{10'000};
// The window after the settle in which neither TIMER nor any TC status or interrupt may change.
constexpr Micros kStopQuiet{25'000};

std::string ms(Micros time) {
  return milliseconds(time, 0);
}

// `findings` must not be empty: first_of takes its front.
void fail_with(CheckResult& result, const std::vector<std::string>& findings) {
  result.outcome = Outcome::kFailed;
  result.summary = first_of(findings);
  result.details = findings;
}

// Loads the preload and the counter with `time_constant` and checks that PRELOAD reads it back.
void load_timer(CardIo& io, std::uint32_t time_constant, std::vector<std::string>& findings) {
  io.timer_set(time_constant);
  // A PRELOAD mismatch is recorded, but the caller's check goes on.
  io.tc_set(kTcTimer, time_constant);
  const std::uint32_t preload = io.tc_read(kTcPreload);
  if (preload != time_constant) {
    findings.push_back("PRELOAD reads " + std::to_string(preload) + " after QL60258_timer_set(" +
                       std::to_string(time_constant) + ")");
  }
}

// The values read are discarded; only the reads themselves are wanted here.
void clear_status(CardIo& io) {
  io.status_read(kStatusDio);
  io.status_read(kStatusTc);
}

void link_and_enable(CardIo& io) {
  // The recorder is attached to the driver before the routine is linked and the interrupt enabled.
  irq_recorder::attach(&io.driver());
  io.link(&irq_recorder::routine);
  io.enable(irq_recorder::enable_cell(io.card()));
}

// Fails the interrupt check without touching the interrupt; the stop check then runs without
// listening.
const char* const kInterruptInUse =
    "the card's interrupt was already enabled when the test began (is another program using the "
    "card?); it was left alone";

}  // namespace

void check_counter(CheckContext& context, CheckResult& result) {
  CardIo& io = context.io;
  std::vector<std::string> findings;
  io.timer_stop();
  io.mask_set(kIrqTc, 0);
  load_timer(io, kLongTimeConstant, findings);
  io.timer_start();
  const std::uint32_t control = io.tc_read(kTcControl);
  // Bit 0 of TC_CONTROL is the running bit.
  if ((control & 1) != 1) {
    findings.push_back("TC_CONTROL reads " + std::to_string(control) +
                       " after QL60258_timer_start (expected the running bit)");
  }

  if (context.settings.quick) {
    const std::uint32_t first = io.tc_read(kTcTimer);
    context.sleep(kQuickInterval);
    const std::uint32_t second = io.tc_read(kTcTimer);
    io.timer_stop();
    // No change between the reads also counts as not counting down.
    if (second >= first) {
      findings.push_back("TIMER does not count down: " + std::to_string(first) + ", then " +
                         std::to_string(second) + " " + ms(kQuickInterval) + " later");
    }
    if (!findings.empty()) return fail_with(result, findings);
    result.outcome = Outcome::kPassed;
    result.summary = "counts down (rate not measured: --quick)";
    return;
  }

  // Each read is bracketed by clock readings, so its uncertain moment is bounded on both sides.
  const Micros first_from = context.now();
  const std::uint32_t first = io.tc_read(kTcTimer);
  const Micros first_by = context.now();
  context.sleep(kCounterInterval);
  const Micros second_from = context.now();
  const std::uint32_t second = io.tc_read(kTcTimer);
  const Micros second_by = context.now();
  io.timer_stop();

  if (second >= first) {
    findings.push_back("TIMER does not count down: " + std::to_string(first) + ", then " +
                       std::to_string(second) + " " + ms(second_from - first_by) + " later");
    return fail_with(result, findings);
  }
  // Ticks per microsecond, bracketed by the clock readings around the two reads.
  const double ticks = static_cast<double>(first - second);
  // slowest divides by the widest span, fastest by the narrowest one, with the divisor clamped to
  // at least 1 µs. middle divides by the mean of the two spans. E.g. with reads bracketed 0–10 and
  // 250'010–250'020 µs and 250'000 ticks, these are 0.99992, 1.0 and 0.99996.
  const double slowest = ticks / static_cast<double>((second_by - first_from).count());
  const double fastest =
      ticks / static_cast<double>(std::max<std::int64_t>(1, (second_from - first_by).count()));
  const double middle =
      ticks /
      (static_cast<double>((second_from + second_by - first_from - first_by).count()) / 2.0);
  // Kept for check_tc_interrupts, which uses it instead of 1 MHz.
  context.measured_counter_rate = middle;
  const std::string measured = fixed(middle, 3) + " MHz (" + fixed(slowest, 3) + " to " +
                               fixed(fastest, 3) + ") over " + ms(second_from - first_by);
  // Fails only when the whole bracket lies outside 0.99–1.01 MHz, so read timing alone cannot fail
  // a good counter.
  if (fastest < 1.0 - kCounterTolerance || slowest > 1.0 + kCounterTolerance) {
    // E.g. middle 0.97 gives "3.0 % slow".
    const double off = (middle - 1.0) * 100.0;
    findings.push_back("counter runs " + fixed(std::fabs(off), 1) + " % " +
                       (off > 0 ? "fast" : "slow") + ": " + measured +
                       "; 1 MHz within 1 % expected");
  }
  if (!findings.empty()) return fail_with(result, findings);
  result.outcome = Outcome::kPassed;
  result.summary = measured + "; 1 MHz within 1 % expected";
}

void check_tc_interrupts(CheckContext& context, CheckResult& result) {
  if (context.interrupt_in_use) {
    result.outcome = Outcome::kFailed;
    result.summary = kInterruptInUse;
    return;
  }
  CardIo& io = context.io;
  const CardNo card = io.card();
  const bool quick = context.settings.quick;
  const std::uint32_t time_constant = quick ? kQuickTcTimeConstant : kTcTimeConstant;
  std::vector<std::string> findings;

  // Both interrupt sources are masked and the status cleared before enabling. The counts are reset
  // before the timer starts, so only TC interrupts from this run are counted.
  io.timer_stop();
  io.mask_set(kIrqDio, 0);
  io.mask_set(kIrqTc, 0);
  clear_status(io);
  link_and_enable(io);
  irq_recorder::reset(card);
  load_timer(io, time_constant, findings);
  io.mask_set(kIrqTc, 1);
  io.timer_start();

  const auto calls = [card] { return irq_recorder::counts(card).calls; };
  // In microseconds, assuming 1 MHz: 49'999 + 1 gives 50 ms.
  const Micros period{time_constant + 1};
  const bool first =
      context.wait_until(kFirstInterruptDeadline + period, [&] { return calls() >= 1; });
  const std::string constant_text =
      "time constant " + std::to_string(time_constant) + ", period " + ms(period);
  if (!first) {
    findings.push_back("no TC interrupt within " + ms(kFirstInterruptDeadline + period) + " (" +
                       constant_text + ")");
  } else if (quick) {
    // Under --quick, up to another second for three interrupts in all.
    if (!context.wait_until(kFirstInterruptDeadline,
                            [&] { return calls() >= kQuickTcInterrupts; })) {
      findings.push_back("only " + std::to_string(calls()) + " TC interrupt(s) within " +
                         ms(kFirstInterruptDeadline) + " (" + constant_text + ")");
    }
  } else {
    // The counter's own measured rate, when there is one: this check is about the interrupts.
    const double rate = context.measured_counter_rate > 0 ? context.measured_counter_rate : 1.0;
    const double period_us = static_cast<double>(time_constant + 1) / rate;
    std::string last_miss;
    bool on_rate = false;
    for (int attempt = 0; attempt < kTcAttempts && !on_rate; ++attempt) {
      const Micros from_before = context.now();
      const int from = calls();
      const Micros from_after = context.now();
      context.sleep(kTcInterval);
      const Micros to_before = context.now();
      const int to = calls();
      const Micros to_after = context.now();
      // fewest uses the inner span and most the outer one. E.g. 500'000 and 500'020 µs at a 50'000
      // µs period give 10.0 and 10.0004, so 8 to 12 interrupts are accepted.
      const double fewest = static_cast<double>((to_before - from_after).count()) / period_us;
      const double most = static_cast<double>((to_after - from_before).count()) / period_us;
      const int got = to - from;
      on_rate = got >= std::floor(fewest * (1.0 - kTcTolerance)) - 1 &&
                got <= std::ceil(most * (1.0 + kTcTolerance)) + 1;
      // Overwritten by each attempt; only the last attempt's miss is reported.
      last_miss = std::to_string(got) + " TC interrupts in " + ms(to_before - from_after) +
                  ", expected " + fixed((fewest + most) / 2.0, 1) + " (" + constant_text +
                  "; tolerance 5 % + 1)";
    }
    if (!on_rate) findings.push_back(last_miss);
  }
  // Counted before the interrupt is switched off: a call still under way then may find the status
  // words already cleared by the switching off, which is no fault of the card.
  const irq_recorder::Counts counts = irq_recorder::counts(card);
  io.mask_set(kIrqTc, 0);
  io.timer_stop();
  io.disable();
  clear_status(io);

  // Some calls of the routine found no TC status.
  if (counts.tc_calls < counts.calls) {
    findings.push_back(std::to_string(counts.calls - counts.tc_calls) + " of " +
                       std::to_string(counts.calls) + " TC interrupts read no TC status");
  }
  if (counts.dio_bits != 0) findings.push_back("TC interrupts read a DIO status");
  if (!findings.empty()) return fail_with(result, findings);
  result.outcome = Outcome::kPassed;
  result.summary = quick ? std::to_string(counts.calls) +
                               " interrupts, each with its TC status (rate not measured: --quick)"
                         : "at the rate of " + constant_text + ", each with its TC status";
}

void check_timer_stop(CheckContext& context, CheckResult& result) {
  CardIo& io = context.io;
  const CardNo card = io.card();
  // With the interrupt already in use, only TIMER, TC_CONTROL and the TC status are checked.
  const bool listen = !context.interrupt_in_use;
  std::vector<std::string> findings;

  io.timer_stop();
  io.mask_set(kIrqTc, 0);
  load_timer(io, kStopTimeConstant, findings);
  if (listen) {
    link_and_enable(io);
    io.mask_set(kIrqTc, 1);
  }
  io.timer_start();
  context.sleep(kQuickInterval);
  io.timer_stop();
  const std::uint32_t control = io.tc_read(kTcControl);
  // Bit 0 must be clear once stopped.
  if ((control & 1) != 0) {
    findings.push_back("TC_CONTROL reads " + std::to_string(control) +
                       " after QL60258_timer_stop (expected the running bit clear)");
  }
  const std::uint32_t stopped_at = io.tc_read(kTcTimer);
  // The settle lets a pending interrupt finish before the status is cleared and the recorder reset
  // for the quiet window.
  context.sleep(kStopSettle);
  clear_status(io);
  irq_recorder::reset(card);
  context.sleep(kStopQuiet);
  const std::uint32_t later = io.tc_read(kTcTimer);
  // A counter still running at 1 MHz would move by about 35'000 over the settle and quiet window.
  if (later != stopped_at) {
    findings.push_back("TIMER moved from " + std::to_string(stopped_at) + " to " +
                       std::to_string(later) + " in " + ms(kStopSettle + kStopQuiet) +
                       " after QL60258_timer_stop");
  }
  const int tc_status = io.status_read(kStatusTc);
  const int interrupts = irq_recorder::counts(card).tc_calls;
  // Interrupts count only when this check enabled them.
  if (tc_status != 0 || (listen && interrupts != 0)) {
    findings.push_back("TC status " + std::to_string(tc_status) + " and " +
                       std::to_string(interrupts) + " TC interrupt(s) in " + ms(kStopQuiet) +
                       " after QL60258_timer_stop (expected none)");
  }
  // The interrupt is disabled only if this check enabled it.
  io.mask_set(kIrqTc, 0);
  if (listen) io.disable();
  clear_status(io);

  if (!findings.empty()) return fail_with(result, findings);
  result.outcome = Outcome::kPassed;
  result.summary = "TC_CONTROL clear, TIMER held at " + std::to_string(stopped_at) + " for " +
                   ms(kStopSettle + kStopQuiet) + (listen ? ", no TC interrupt" : "");
}

}  // namespace ql::selftest
