// A text made from a value, kept until the value changes: a periodic display whose value rarely
// changes makes its text only when it does.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace ql {

template <typename Value>
class CachedText {
 public:
  // The text `make(value)` gives, made again only when `value` differs from the last one.
  template <typename Make>
  const std::string& text_for(const Value& value, Make&& make) {
    if (made_for_ != value) {
      text_ = std::forward<Make>(make)(value);
      made_for_ = value;
    }
    return text_;
  }

 private:
  std::optional<Value> made_for_;
  std::string text_;
};

}  // namespace ql
