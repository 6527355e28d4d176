// A window of the model: its layout, its controls and its lifecycle.
//
// A window is created when it is first shown or one of its controls is first read or written;
// its Load runs to completion before that access goes on, and accesses made during Load reach the
// window being loaded. Calling one of the window's own procedures creates nothing by itself.
// Hiding keeps the window, its values and its timers. The title-bar close box destroys a
// secondary window and its timers (the next touch creates it afresh from the layout); closing the
// main window runs its Unload instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/model/control.h"

namespace ql::rt {

class Runtime;
class Timer;

enum class Border { FixedSingle, FixedDialog };

struct WindowLayout {
  std::string name;
  std::string caption;
  int client_width = 0;  // twips
  int client_height = 0;
  std::optional<Twips> place;  // position on the screen; empty: the window system chooses
  Border border = Border::FixedSingle;
  bool show_in_taskbar = true;
  bool main = false;  // the program's main window: closing it runs Unload, it is not destroyed
};

class Window {
 public:
  Window(Runtime& runtime, WindowLayout layout);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Runtime& runtime() const { return runtime_; }
  const WindowLayout& layout() const { return layout_; }
  const std::string& name() const { return layout_.name; }

  bool created() const { return created_; }
  bool visible() const { return visible_; }
  const std::vector<Control*>& controls() const { return controls_; }

  // Creates the window if it does not exist yet. Every program access to a control passes here,
  // so the usual case (the window exists) is decided inline.
  void touch() {
    if (!created_) create();
  }
  // Shows the window modeless (creating it first if needed). Showing a window that is already
  // shown brings it to the front and makes it the active window, even when another window
  // covers it.
  void show();
  void hide();

  // The user closed the window with its title-bar close box.
  void user_close();

 protected:
  virtual void Load() {}
  virtual void Unload() {}

 private:
  friend class Control;
  void add(Control* control) { controls_.push_back(control); }
  void create();
  void remove(Control* control);
  void destroy();

  Runtime& runtime_;
  WindowLayout layout_;
  std::vector<Control*> controls_;
  bool created_ = false;
  bool visible_ = false;
};

inline void Control::touch() const {
  window_.touch();
}

}  // namespace ql::rt
