/*
 * Implements the model's controls. Every program read or write calls touch() first, so the owning
 * window is created and its Load has run before the value is used. A setter that really changes
 * state calls changed() for the front end and then, for check boxes and list selectors, the Click
 * handler. The user_* entry points run the same setters inside Runtime::dispatch. A timer sits in
 * the runtime's live list and with the timer host only while armed. reset_kind_properties puts
 * back the values a control starts with.
 */
#include "runtime/model/controls.h"

#include <algorithm>

#include "runtime/model/runtime.h"
#include "runtime/model/window.h"

namespace ql::rt {

namespace {
// An empty std::function is skipped, so a control with no handler assigned simply runs nothing.
void run(const Handler& handler) {
  if (handler) handler();
}
}  // namespace

// ---- CheckBox

CheckBox::CheckBox(Window& window, Layout layout, CheckBoxStyle style)
    : Control(window, ControlKind::CheckBox, std::move(layout)), style_(style) {}

int CheckBox::value() {
  touch();
  return value_;
}

// Stores the value and notifies the front end before Click runs, so the handler already reads the
// new value and may assign again, nested.
void CheckBox::change_value(int value) {
  value_ = value;
  changed();
  run(on_click);
}

// A grayed box (2) is not 1, so a click sets it to 1; 1 goes to 0 and 0 to 1.
void CheckBox::user_click() {
  runtime().dispatch([this] {
    if (style_.indicator) return;
    set_value(value_ == 1 ? 0 : 1);
  });
}

// Through set_value, a toolkit that reports the state the model already holds runs no Click.
void CheckBox::user_set_value(int value) {
  runtime().dispatch([this, value] {
    if (style_.indicator) {
      changed();  // the front end shows the model's value again
      return;
    }
    set_value(value);
  });
}

// The lambda takes key_code by reference and dispatch runs it before returning, so a handler that
// sets the code to 0 makes this return false. After the program has ended the handler does not run
// and any nonzero key counts as accepted.
bool CheckBox::user_key(int key_code) {
  runtime().dispatch([this, &key_code] {
    if (on_key_press) on_key_press(key_code);
  });
  return key_code != 0;
}

// ---- ListSelector

ListSelector::ListSelector(Window& window, Layout layout, std::vector<std::string> entries)
    : Control(window, ControlKind::ListSelector, std::move(layout)), entries_(std::move(entries)) {}

int ListSelector::list_index() {
  touch();
  return list_index_;
}

// The range check comes before the equality test. With 3 entries, 3 is refused and returns false;
// -1 clears the selection; selecting the current entry returns true and runs nothing.
bool ListSelector::set_list_index(int index) {
  touch();
  if (index < -1 || index >= static_cast<int>(entries_.size())) return false;
  if (index == list_index_) return true;
  list_index_ = index;
  changed();
  run(on_click);
  return true;
}

// A refused index re-sends the model's state, so the widget drops the selection it made itself.
void ListSelector::user_select(int index) {
  runtime().dispatch([this, index] {
    if (!set_list_index(index)) changed();
  });
}

// ---- ComboBox

ComboBox::ComboBox(Window& window, Layout layout)
    : Control(window, ControlKind::ComboBox, std::move(layout)) {}

// Bumps the counter directly because the cleared text does not pass through set_text, and readers
// must still see a change.
void ComboBox::reset_kind_properties() {
  items_.clear();
  text_.clear();
  ++text_changes_;
}

void ComboBox::add_item(std::string entry) {
  touch();
  items_.push_back(std::move(entry));
  changed();
}

const std::vector<std::string>& ComboBox::items() {
  touch();
  return items_;
}

const std::string& ComboBox::text() {
  touch();
  return text_;
}

// An equal text leaves text_changes_ alone, so the counter moves only on a real change.
void ComboBox::set_text(std::string text) {
  touch();
  if (text == text_) return;
  text_ = std::move(text);
  ++text_changes_;
  changed();
}

// The index is checked against items_ as they are when the event runs, not when it was queued.
void ComboBox::user_pick(int index) {
  runtime().dispatch([this, index] {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    set_text(items_[static_cast<std::size_t>(index)]);
    run(on_click);
  });
}

void ComboBox::user_edit(std::string text) {
  runtime().dispatch([this, &text] { set_text(std::move(text)); });
}

// ---- TextBox

TextBox::TextBox(Window& window, Layout layout, std::string text, int max_length)
    : Control(window, ControlKind::TextBox, std::move(layout)),
      initial_text_(text),
      text_(std::move(text)),
      max_length_(max_length) {}

// Restores the text given at construction; max_length is fixed and stays.
void TextBox::reset_kind_properties() {
  text_ = initial_text_;
}

const std::string& TextBox::text() {
  touch();
  return text_;
}

void TextBox::set_text(std::string text) {
  touch();
  if (text == text_) return;
  text_ = std::move(text);
  changed();
}

bool TextBox::user_key(int key_code) {
  runtime().dispatch([this, &key_code] {
    if (on_key_press) on_key_press(key_code);
  });
  return key_code != 0;
}

void TextBox::user_edit(std::string text) {
  runtime().dispatch([this, &text] { set_text(std::move(text)); });
}

// For "ab\n" with max_length 2 and an empty box: 'a' gives "a", 'b' gives "ab", and '\n' becomes
// key 13, runs KeyPress and inserts nothing. A further 'c' would still run KeyPress but add
// nothing. The ended() check stops at once if a handler ended the program.
void TextBox::user_type(std::string_view keys) {
  for (char key : keys) {
    if (runtime().ended()) return;
    // Going through unsigned char keeps bytes above 127 as codes 128 to 255 instead of negative
    // numbers.
    int code = static_cast<unsigned char>(key);
    if (key == '\n') code = kKeyEnter;
    if (!user_key(code)) continue;
    if (code == kKeyEnter) continue;
    // A max_length of 0 or less means no limit.
    if (max_length_ > 0 && static_cast<int>(text_.size()) >= max_length_) continue;
    // text_ is read after KeyPress, so the new character is appended to whatever text the handler
    // left.
    user_edit(text_ + static_cast<char>(code));
  }
}

// ---- Label, Frame, Button, MenuItem

Label::Label(Window& window, Layout layout)
    : Control(window, ControlKind::Label, std::move(layout)) {}

Frame::Frame(Window& window, Layout layout)
    : Control(window, ControlKind::Frame, std::move(layout)) {}

Button::Button(Window& window, Layout layout, ButtonStyle style)
    : Control(window, ControlKind::Button, std::move(layout)), style_(style) {}

void Button::user_click() {
  runtime().dispatch([this] { run(on_click); });
}

MenuItem::MenuItem(Window& window, Layout layout, MenuItem* parent, std::string shortcut)
    : Control(window, ControlKind::MenuItem, std::move(layout)),
      parent_(parent),
      shortcut_(std::move(shortcut)) {}

void MenuItem::user_click() {
  runtime().dispatch([this] { run(on_click); });
}

// ---- Timer

Timer::Timer(Window& window, Layout layout, int interval_ms, bool enabled)
    : Control(window, ControlKind::Timer, std::move(layout)),
      initial_interval_(interval_ms),
      initial_enabled_(enabled),
      interval_(interval_ms),
      enabled_(enabled) {}

Timer::~Timer() {
  stop_with_window();
}

void Timer::reset_kind_properties() {
  interval_ = initial_interval_;
  enabled_ = initial_enabled_;
}

bool Timer::enabled() {
  touch();
  return enabled_;
}

// rearm stops and then starts again. Switching off only stops, because start_with_window refuses a
// disabled timer; switching on starts a fresh interval.
void Timer::set_enabled(bool enabled) {
  touch();
  if (enabled == enabled_) return;
  enabled_ = enabled;
  rearm();
}

int Timer::interval() {
  touch();
  return interval_;
}

// An interval of 0 or less leaves the timer stopped, since start_with_window refuses it.
void Timer::set_interval(int interval_ms) {
  touch();
  if (interval_ms == interval_) return;
  interval_ = interval_ms;
  rearm();
}

// Before the window exists nothing is armed; create() starts the timer later with whatever values
// are current then.
void Timer::rearm() {
  if (!window().created()) return;
  stop_with_window();
  start_with_window();
}

// armed_ keeps the timer in live_timers_ only once; after the program has ended nothing is armed.
void Timer::start_with_window() {
  if (!enabled_ || interval_ <= 0 || armed_ || runtime().ended()) return;
  armed_ = true;
  runtime().live_timers_.push_back(this);
  runtime().timers().arm(*this, interval_);
}

// Removing the timer from the owed ticks means a tick owed during a message box is not paid after
// the timer is stopped.
void Timer::stop_with_window() {
  if (!armed_) return;
  armed_ = false;
  std::erase(runtime().live_timers_, this);
  runtime().forgive_owed_tick(*this);
  runtime().timers().disarm(*this);
}

}  // namespace ql::rt
