// Runs a function when the scope that holds it ends, however it ends: a return, an exception, or
// the window runtime unwinding the handlers when the program ends.
//
//   ++depth_;
//   const ScopeExit leave([this] { --depth_; });
#pragma once

#include <utility>

namespace ql {

template <typename Function>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Function function) : function_(std::move(function)) {}
  ~ScopeExit() { function_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Function function_;
};

}  // namespace ql
