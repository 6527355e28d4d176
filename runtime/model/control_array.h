// An indexed control array: members share a name and a handler, which receives the index of the
// member that fired.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/model/control.h"

namespace ql::rt {

template <typename ControlType>
class ControlArray {
 public:
  // make(i) builds member i; its Layout must carry index i.
  template <typename Make>
  ControlArray(std::size_t count, Make make) {
    members_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) members_.push_back(make(static_cast<int>(i)));
  }

  std::size_t size() const { return members_.size(); }
  // Member access is checked: an index outside the array is a programming error caught here
  // rather than memory read out of bounds.
  ControlType& operator[](std::size_t i) const { return *members_.at(i); }

  // Gives every member the same Click handler, called with the member's index.
  void on_click(std::function<void(int)> handler) {
    for (auto& member : members_) {
      int index = member->index();
      member->on_click = [handler, index] { handler(index); };
    }
  }
  void on_key_press(std::function<void(int, int&)> handler) {
    for (auto& member : members_) {
      int index = member->index();
      member->on_key_press = [handler, index](int& key) { handler(index, key); };
    }
  }

  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }

 private:
  std::vector<std::unique_ptr<ControlType>> members_;
};

}  // namespace ql::rt
