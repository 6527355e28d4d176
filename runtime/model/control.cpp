/*
 * Implements the control base. Construction registers the control with its window and destruction
 * unregisters it. Program accessors touch the window first, and setters notify the runtime's
 * observer only when a value really changes and the window has been created.
 */
#include "runtime/model/control.h"

#include <utility>

#include "runtime/model/runtime.h"
#include "runtime/model/window.h"

namespace ql::rt {

Control::Control(Window& window, ControlKind kind, Layout layout)
    : window_(window),
      kind_(kind),
      layout_(std::move(layout)),
      caption_(layout_.caption),
      visible_(layout_.visible) {
  window_.add(this);
}

Control::~Control() {
  window_.remove(this);
}

std::string Control::object_name() const {
  if (layout_.index < 0) return layout_.name;
  return layout_.name + "_" + std::to_string(layout_.index);
}

Runtime& Control::runtime() const {
  return window_.runtime();
}

void Control::changed() {
  // With no observer, or before the window is created, a change is stored silently.
  if (auto* observer = runtime().observer(); observer && window_.created()) {
    observer->control_changed(*this);
  }
}

const std::string& Control::caption() {
  touch();
  return caption_;
}

void Control::set_caption(std::string_view caption) {
  touch();
  if (caption == caption_) return;
  caption_ = std::string(caption);  // `caption` may be a view of the caption itself
  changed();
}

void Control::set_caption(std::initializer_list<std::string_view> parts) {
  touch();
  std::string_view rest = caption_;
  bool same = true;
  for (std::string_view part : parts) {
    // The parts are matched in order against the current caption. Parts {"A", "BC"} against "ABC"
    // leave rest empty, so nothing changes; against "ABCD" the leftover "D" makes the caption
    // rebuild.
    if (!rest.starts_with(part)) {
      same = false;
      break;
    }
    rest.remove_prefix(part.size());
  }
  if (same && rest.empty()) return;
  // Built apart: a part may be a view of the caption itself.
  std::string joined;
  for (std::string_view part : parts) joined += part;
  caption_ = std::move(joined);
  changed();
}

bool Control::visible() {
  touch();
  return visible_;
}

void Control::set_visible(bool visible) {
  touch();
  if (visible == visible_) return;
  visible_ = visible;
  changed();
}

// No changed() call is made here, so the observer hears nothing of this reset.
void Control::reset_to_layout() {
  caption_ = layout_.caption;
  visible_ = layout_.visible;
  reset_kind_properties();
}

}  // namespace ql::rt
