// What an operation that can fail hands back: the value it made, or why it made none.
//
//   Result<SharedLibrary> opened = SharedLibrary::open(file);
//   if (!opened) return Failure{"cannot open " + file + ": " + opened.error()};
//   use(*opened);
//
// Failures are values: nothing here throws for a failure, and the caller cannot mistake one for
// a value (asking a failed result for its value, or a good one for its error, is a programming
// error and throws std::bad_variant_access).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ql {

// The error side of a Result, made with Failure{why}; it converts to any Result whose error type
// can be made from `why`.
template <typename Error>
struct Failure {
  Error error;
};
template <typename Error>
Failure(Error) -> Failure<Error>;
Failure(const char*)->Failure<std::string>;

template <typename Value, typename Error = std::string>
class [[nodiscard]] Result {
 public:
  Result(Value value) : outcome_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  template <typename Why>
  Result(Failure<Why> failure)  // NOLINT: implicit, so that `return Failure{...};` reads naturally
      : outcome_(std::in_place_index<1>, Error(std::move(failure.error))) {}

  bool ok() const { return outcome_.index() == 0; }
  explicit operator bool() const { return ok(); }

  Value& value() & { return std::get<0>(outcome_); }
  const Value& value() const& { return std::get<0>(outcome_); }
  Value&& value() && { return std::get<0>(std::move(outcome_)); }
  Value& operator*() & { return value(); }
  const Value& operator*() const& { return value(); }
  Value* operator->() { return &value(); }
  const Value* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(outcome_); }

 private:
  std::variant<Value, Error> outcome_;
};

}  // namespace ql
