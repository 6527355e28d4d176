// A card driver whose only working routine is QL60258_IRQ_status_read: it answers with status
// words and results that a test scripts per card and item, and counts the reads. Safe to call
// from several threads at once.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "core/global_state.h"
#include "driver/card_driver.h"
#include "tests/support/fixed_status_driver.h"

namespace ql::test {

class ScriptedStatusDriver : public FixedStatusDriver {
 public:
  // The result every routine other than the status read returns.
  static constexpr Status32 kNotScripted = -999;

  ScriptedStatusDriver() : FixedStatusDriver(kNotScripted) {}
  static constexpr std::size_t kCards = 256;  // every card number irq_service can be given

  // The word a status read of (card, item) writes into its cell when the read succeeds.
  void set_word(std::size_t card, IrqItem item, std::int16_t word) {
    script_[card][item].word.store(word);
  }
  // A nonzero result makes the read fail and leave its cell untouched.
  void set_result(std::size_t card, IrqItem item, Status32 result) {
    script_[card][item].result.store(result);
  }
  int reads(std::size_t card, IrqItem item) const { return script_[card][item].reads.load(); }

  // The (card, item) pairs in the order they were read; kept only while logging is on, so that
  // the concurrent tests do not serialise on the log's lock.
  void set_logging(bool on) { logging_.store(on); }
  std::vector<std::pair<CardNo, std::int16_t>> read_log() const {
    std::lock_guard lock(log_mutex_);
    return log_;
  }
  // irq_seen as the last status read found it.
  std::int16_t irq_seen_at_last_read() const { return irq_seen_at_read_.load(); }

  Status32 QL60258_IRQ_status_read(CardNo card, std::int16_t item, std::int16_t* value) override {
    irq_seen_at_read_.store(global().irq_seen.load());
    if (logging_.load()) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(card, item);
    }
    if (card < 0 || static_cast<std::size_t>(card) >= kCards || item < kStatusDio ||
        item > kStatusTc) {
      return kNotScripted;
    }
    Entry& entry = script_[static_cast<std::size_t>(card)][static_cast<std::size_t>(item)];
    entry.reads.fetch_add(1);
    const Status32 result = entry.result.load();
    if (result == 0) *value = entry.word.load();
    return result;
  }

 private:
  struct Entry {
    std::atomic<std::int16_t> word{0};
    std::atomic<Status32> result{0};
    std::atomic<int> reads{0};
  };
  std::array<std::array<Entry, 2>, kCards> script_{};
  std::atomic<std::int16_t> irq_seen_at_read_{0};
  std::atomic<bool> logging_{true};
  mutable std::mutex log_mutex_;
  std::vector<std::pair<CardNo, std::int16_t>> log_;
};

}  // namespace ql::test
