// The test back end's message box: records every prompt and answers OK at once. A test can hook
// in to act while a box is "open" (for example, to let time pass before OK is pressed); `open`
// and `most_open` tell whether a second box came up while one was open.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/scope_exit.h"
#include "runtime/model/hosts.h"

namespace ql::rt {

class RecordingMessages : public MessageHost {
 public:
  void show_message(std::string_view caption, std::string_view prompt) override {
    captions.emplace_back(caption);
    prompts.emplace_back(prompt);
    ++open;
    most_open = std::max(most_open, open);
    // Closed again however the hook leaves (the end of the program unwinds through it).
    const ScopeExit closed([this] { --open; });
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
  int open = 0;       // boxes open now
  int most_open = 0;  // the most boxes ever open at once
};

}  // namespace ql::rt
