// A trace sink whose disk fills up: it keeps the lines it is given until it is told to refuse,
// then refuses every line with one reason, as a full disk would.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/trace_sink.h"

namespace ql::test {

class RefusingTraceSink final : public TraceSink {
 public:
  // Refuses every line after the first `accepted` ones (counted from the start).
  explicit RefusingTraceSink(std::size_t accepted = static_cast<std::size_t>(-1))
      : accepted_(accepted) {}

  void refuse_after(std::size_t accepted) {
    const std::lock_guard lock(mutex_);
    accepted_ = accepted;
  }

  void write_line(std::string_view line) override {
    const std::lock_guard lock(mutex_);
    if (failure_) return;
    if (lines_.size() < accepted_) {
      lines_.emplace_back(line);
      return;
    }
    failure_ = TraceFailure{"cannot write the test trace: disk full", "disk full"};
  }

  std::optional<TraceFailure> failure() const override {
    const std::lock_guard lock(mutex_);
    return failure_;
  }

  std::vector<std::string> lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::size_t accepted_;
  std::vector<std::string> lines_;
  std::optional<TraceFailure> failure_;
};

}  // namespace ql::test
