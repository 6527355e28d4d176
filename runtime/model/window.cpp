/*
 * Keeps a window's control list and its lifecycle. create() marks the window created, tells the
 * observer, starts its timers and then runs Load. show and hide only report real visibility
 * changes, and showing an already visible window brings it to the front. A user close is
 * dispatched as an event: the main window runs Unload, any other window is destroyed, which stops
 * its timers and resets every control to its layout.
 */
#include "runtime/model/window.h"

#include <algorithm>

#include "runtime/model/controls.h"
#include "runtime/model/runtime.h"

namespace ql::rt {

Window::Window(Runtime& runtime, WindowLayout layout)
    : runtime_(runtime), layout_(std::move(layout)) {}

Window::~Window() = default;

void Window::remove(Control* control) {
  std::erase(controls_, control);
}

void Window::create() {
  if (created_ || runtime_.ended()) return;
  // Marked created before Load so that Load's own accesses reach this window instead of
  // creating it again.
  created_ = true;
  if (auto* observer = runtime_.observer()) observer->window_created(*this);
  // Timers start before Load, so a Load that changes a timer goes through rearm on a created
  // window.
  for (Control* control : controls_) {
    if (control->kind() == ControlKind::Timer) static_cast<Timer*>(control)->start_with_window();
  }
  Load();
}

void Window::show() {
  touch();
  // Creation is refused once the program has ended, and then show does nothing.
  if (!created_) return;
  auto* observer = runtime_.observer();
  if (visible_) {
    if (observer) observer->window_brought_to_front(*this);
    return;
  }
  visible_ = true;
  if (observer) observer->window_visibility_changed(*this);
}

void Window::hide() {
  touch();
  if (!created_ || !visible_) return;
  visible_ = false;
  if (auto* observer = runtime_.observer()) observer->window_visibility_changed(*this);
}

void Window::user_close() {
  runtime_.dispatch([this] {
    if (!created_) return;
    if (layout_.main) {
      Unload();
    } else {
      destroy();
    }
  });
}

void Window::destroy() {
  for (Control* control : controls_) {
    if (control->kind() == ControlKind::Timer) static_cast<Timer*>(control)->stop_with_window();
  }
  created_ = false;
  visible_ = false;
  // Timers are stopped first, so the reset values wait unarmed until the next create starts them.
  for (Control* control : controls_) control->reset_to_layout();
  if (auto* observer = runtime_.observer()) observer->window_destroyed(*this);
}

}  // namespace ql::rt
