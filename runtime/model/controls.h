// The kinds of control the windows are built from.
//
// The rule every window relies on lives in the setters here: an assignment by the program that
// changes a check box's value or a list selector's entry runs that control's Click handler at
// once, nested, exactly as the user's action would; an assignment of the value the control
// already has runs nothing. The user_* entry points are what the front end (or a test) calls for
// the user's own actions; they run under Runtime::dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/model/control.h"
#include "runtime/model/window.h"  // Control::touch

namespace ql::rt {

using Handler = std::function<void()>;
using KeyHandler = std::function<void(int& key_code)>;

inline constexpr int kKeyEnter = 13;

struct CheckBoxStyle {
  bool push_button = false;  // drawn as a button that stays pressed while set
  bool indicator = false;    // a click does not change it (automatic drag mode)
};

class CheckBox : public Control {
 public:
  CheckBox(Window& window, Layout layout, CheckBoxStyle style = {});

  int value();  // 0 clear, 1 set, 2 grayed
  // Periodic refreshes set many boxes to the state they already have: that case is inline.
  void set_value(int value) {
    touch();
    if (value != value_) change_value(value);
  }
  const CheckBoxStyle& style() const { return style_; }
  int value_now() const { return value_; }

  Handler on_click;
  KeyHandler on_key_press;

  // The user clicked the box: toggles it (indicators do not change).
  void user_click();
  // The user set the box to a state (a toolkit that toggles its widget itself reports the result).
  void user_set_value(int value);
  // A key typed while the box has the focus; returns false when the handler discarded it.
  bool user_key(int key_code);

 private:
  void reset_kind_properties() override { value_ = 0; }
  void change_value(int value);
  CheckBoxStyle style_;
  int value_ = 0;
};

// A drop-down list with fixed entries and no free text. No entry is selected at creation.
class ListSelector : public Control {
 public:
  ListSelector(Window& window, Layout layout, std::vector<std::string> entries);

  int list_index();  // 0-based, -1 = none
  // Selects an entry; an index outside -1..count-1 is refused (returns false, nothing changes).
  // Re-selecting the entry already selected runs nothing.
  bool set_list_index(int index);
  const std::vector<std::string>& entries() const { return entries_; }
  int list_index_now() const { return list_index_; }

  Handler on_click;

  void user_select(int index);

 private:
  void reset_kind_properties() override { list_index_ = -1; }
  std::vector<std::string> entries_;
  int list_index_ = -1;
};

// An editable combo box: entries appended by the program and a free text. Picking an entry copies
// its text and runs Click (also when the text was already the same); typing or assigning the
// text runs nothing.
class ComboBox : public Control {
 public:
  ComboBox(Window& window, Layout layout);

  void add_item(std::string entry);
  const std::vector<std::string>& items();
  const std::string& text();
  void set_text(std::string text);
  const std::vector<std::string>& items_now() const { return items_; }
  const std::string& text_now() const { return text_; }
  // How many times the text has changed: one number tells a reader whether it changed since it
  // last looked, without comparing the text.
  std::uint64_t text_changes() const { return text_changes_; }

  Handler on_click;

  // Picks entry `index` of the list; an index outside the list is ignored.
  void user_pick(int index);
  void user_edit(std::string text);

 private:
  void reset_kind_properties() override;
  std::vector<std::string> items_;
  std::string text_;
  std::uint64_t text_changes_ = 0;
};

class TextBox : public Control {
 public:
  TextBox(Window& window, Layout layout, std::string text, int max_length);

  const std::string& text();
  // The program may assign any text; max_length limits only what the user types.
  void set_text(std::string text);
  int max_length() const { return max_length_; }
  const std::string& text_now() const { return text_; }

  KeyHandler on_key_press;

  // A key the user typed: runs KeyPress, returns false when the handler discarded it (set it to
  // 0). The front end inserts an accepted character itself and then reports the text.
  bool user_key(int key_code);
  void user_edit(std::string text);
  // Types a whole text the way a user would, key by key (KeyPress for each, Enter inserts
  // nothing, max_length respected). For tests and scripted use.
  void user_type(std::string_view keys);

 private:
  void reset_kind_properties() override;
  std::string initial_text_;
  std::string text_;
  int max_length_;
};

class Label : public Control {
 public:
  Label(Window& window, Layout layout);
};

class Frame : public Control {
 public:
  Frame(Window& window, Layout layout);
};

struct ButtonStyle {
  bool cancel = false;  // also answers Esc in its window
};

class Button : public Control {
 public:
  Button(Window& window, Layout layout, ButtonStyle style = {});
  const ButtonStyle& style() const { return style_; }

  Handler on_click;

  void user_click();

 private:
  ButtonStyle style_;
};

// A menu entry. Entries without a parent stand on the window's menu bar; an entry with a parent
// is an item of that entry's drop-down menu.
class MenuItem : public Control {
 public:
  MenuItem(Window& window, Layout layout, MenuItem* parent = nullptr, std::string shortcut = {});
  MenuItem* parent() const { return parent_; }
  const std::string& shortcut() const { return shortcut_; }  // e.g. "Ctrl+Q"

  Handler on_click;

  void user_click();

 private:
  MenuItem* parent_;
  std::string shortcut_;
};

// A periodic timer. It ticks every interval while enabled, also while its window is hidden;
// switching it off and on again restarts the interval. An interval of 0 or less never ticks.
// While a message box is open it does not tick; a tick that fell due then comes once after the
// box (Runtime).
class Timer : public Control {
 public:
  Timer(Window& window, Layout layout, int interval_ms, bool enabled);
  // A timer that goes away while armed leaves nothing behind in the timer host.
  ~Timer() override;

  bool enabled();
  void set_enabled(bool enabled);
  int interval();
  void set_interval(int interval_ms);
  bool enabled_now() const { return enabled_; }
  int interval_now() const { return interval_; }

  Handler on_tick;

  // Called by the window when it is created and destroyed.
  void start_with_window();
  void stop_with_window();

 private:
  void rearm();
  void reset_kind_properties() override;
  int initial_interval_;
  bool initial_enabled_;
  int interval_;
  bool enabled_;
  bool armed_ = false;
  friend class Runtime;
  bool ticking_ = false;  // a tick handler is running: a tick never re-enters itself
};

}  // namespace ql::rt
