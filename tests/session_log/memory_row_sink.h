// A sink for the session log that keeps the lines in memory, and can be told to refuse every write
// from a given one on, the way a disk that fills up would.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "session_log/row_sink.h"

namespace ql::test {

// What the sink holds; the test keeps it while the log owns the sink.
class RowStore {
 public:
  std::vector<std::string> lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  // Every write from the `count`-th on (counting from 0) is refused.
  void refuse_from(std::size_t count) {
    const std::lock_guard lock(mutex_);
    refuse_from_ = count;
  }
  std::size_t settles() const {
    const std::lock_guard lock(mutex_);
    return settles_;
  }

 private:
  friend class MemoryRowSink;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::optional<std::size_t> refuse_from_;
  std::size_t attempts_ = 0;
  std::size_t settles_ = 0;
};

inline constexpr const char* kRefused = "the test disk is full";

class MemoryRowSink final : public session_log::RowSink {
 public:
  explicit MemoryRowSink(std::shared_ptr<RowStore> store) : store_(std::move(store)) {}

  session_log::WriteError append(std::string_view line) override {
    const std::lock_guard lock(store_->mutex_);
    const std::size_t attempt = store_->attempts_++;
    if (store_->refuse_from_ && attempt >= *store_->refuse_from_) {
      return session_log::WriteFailure{std::string("cannot write the test log: ") + kRefused,
                                       kRefused};
    }
    store_->lines_.emplace_back(line);
    return std::nullopt;
  }
  session_log::WriteError settle() override {
    const std::lock_guard lock(store_->mutex_);
    ++store_->settles_;
    return std::nullopt;
  }

 private:
  std::shared_ptr<RowStore> store_;
};

}  // namespace ql::test
