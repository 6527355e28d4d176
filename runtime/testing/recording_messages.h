// The test back end's message box: records every prompt and answers OK at once. A test can hook
// in to act while a box is "open" (for example, to let time pass before OK is pressed).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/model/hosts.h"

namespace ql::rt {

class RecordingMessages : public MessageHost {
 public:
  void show_message(std::string_view caption, std::string_view prompt) override {
    captions.emplace_back(caption);
    prompts.emplace_back(prompt);
    if (while_open) while_open(prompt);
  }

  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(prompts);
    captions.clear();
    return out;
  }

  std::vector<std::string> captions;
  std::vector<std::string> prompts;
  std::function<void(std::string_view prompt)> while_open;
};

}  // namespace ql::rt
