// Simulated cards on a manual clock for the self-test's checks: the pace moves the clock and
// delivers the interrupts that fall due, so every run is exact, repeatable and takes no real time.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "launch/defect_text.h"
#include "selftest/card_run.h"
#include "selftest/selftest_run.h"
#include "simulator/simulated_cards.h"

namespace ql::test {

using namespace std::chrono_literals;

// Moves the clock in steps of at most a millisecond, delivering interrupts after each, as the
// delivery thread would deliver them within microseconds on real time.
class ManualPace final : public selftest::Pace {
 public:
  using Micros = selftest::Micros;

  ManualPace(sim::ManualClock& clock, sim::SimulatedCards& cards) : clock_(clock), cards_(cards) {}

  Micros now() override { return clock_.now(); }
  void sleep_for(Micros span) override {
    if (on_sleep) on_sleep();
    while (span > Micros{0}) {
      const Micros step = std::min(span, Micros{1'000});
      clock_.advance(step);
      cards_.deliver_interrupts();
      span -= step;
    }
  }

  std::function<void()> on_sleep;

 private:
  sim::ManualClock& clock_;
  sim::SimulatedCards& cards_;
};

// Remembers the checks as they start and finish.
class RecordingListener final : public selftest::RunStartListener {
 public:
  void run_started(const std::vector<CardNo>& cards, int checks) override {
    started_cards = cards;
    total = checks;
  }
  void check_started(CardNo, const std::string& name) override { current = name; }
  void check_finished(CardNo, const selftest::CheckResult& result) override {
    finished.push_back(result.name);
    current.clear();
  }

  std::vector<CardNo> started_cards;
  int total = 0;
  std::string current;
  std::vector<std::string> finished;
};

struct SelftestRig {
  explicit SelftestRig(std::vector<CardNo> numbers = {0, 1})
      : clock(std::make_shared<sim::ManualClock>(1'000'000us)),
        cards(std::move(numbers), clock, sim::Delivery::Manual),
        pace(*clock, cards) {}

  // Gives a card the defect written as --sim-defect takes it; returns the card.
  CardNo add_defect(const std::string& text) {
    const Result<launch::SimulatedDefect> defect = launch::parse_simulated_defect(text);
    EXPECT_TRUE(defect.ok()) << defect.error();
    if (!defect) return 0;
    EXPECT_TRUE(cards.backdoor().add_defect(defect->card, defect->defect));
    return defect->card;
  }

  // Runs every check of `card` on the initialised driver.
  selftest::CardReport test(CardNo card, bool quick = false) {
    EXPECT_TRUE(cards.backdoor().initialised());
    return selftest::test_card(cards, card, pace, stop, selftest::RunSettings{quick}, listener);
  }

  std::shared_ptr<sim::ManualClock> clock;
  sim::SimulatedCards cards;
  ManualPace pace;
  std::atomic<bool> stop{false};
  RecordingListener listener;
};

inline const selftest::CheckResult* find_check(const selftest::CardReport& report,
                                               const std::string& name) {
  for (const selftest::CheckResult& check : report.checks) {
    if (check.name == name) return &check;
  }
  return nullptr;
}

// Everything of a card the self-test must leave as it found it. The status words are events and
// the interrupt link cannot be undone through the driver (card_settings.h): both are left out.
struct Settings {
  std::uint8_t config;
  std::array<std::uint8_t, kPortCount> latches;
  std::array<std::uint8_t, kPortCount> fields;
  std::array<int, kPortCount> debounce_codes;
  std::uint8_t dio_mask;
  bool tc_mask;
  std::uint8_t polarity;
  bool timer_running;
  std::uint32_t preload;
  std::uint32_t timer_count;
  bool enabled;
  std::int32_t* enable_cell;
  bool interrupt_requested;
  bool operator==(const Settings&) const = default;
};

inline Settings settings_of(sim::SimulatedCards& cards, CardNo card) {
  const auto s = cards.backdoor().inspect(card);
  EXPECT_TRUE(s.has_value());
  return {s->config,
          s->latches,
          s->fields,
          s->debounce_codes,
          s->dio_mask,
          s->tc_mask,
          s->polarity,
          s->timer_running,
          s->preload,
          s->timer_count,
          s->enabled,
          s->enable_cell,
          s->interrupt_requested};
}

inline void PrintTo(const Settings& s, std::ostream* out) {
  *out << "config " << int{s.config} << ", latches";
  for (auto latch : s.latches) *out << " " << int{latch};
  *out << ", debounce";
  for (int code : s.debounce_codes) *out << " " << code;
  *out << ", dio mask " << int{s.dio_mask} << ", tc mask " << s.tc_mask << ", polarity "
       << int{s.polarity} << ", running " << s.timer_running << ", preload " << s.preload
       << ", count " << s.timer_count << ", enabled " << s.enabled;
}

}  // namespace ql::test
