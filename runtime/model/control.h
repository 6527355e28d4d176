// The base of every control of the window model: its name, its place in the window's layout and
// the properties every kind shares (caption, visibility).
//
// Reading or writing a control through its public accessors "touches" its window: a window that
// does not exist yet is created first and its Load handler runs to completion before the access
// goes on. The front end, which must never create windows, reads controls only through the
// layout() and the *_now() accessors, which do not touch.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace ql::rt {

class Runtime;
class Window;
class Frame;

// A rectangle in twips (1/1440 inch; the front end draws 15 twips to a pixel).
struct Twips {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Empty family and size 0 mean the toolkit's default font.
struct FontSpec {
  std::string family;
  double points = 0;
  bool bold = false;
};

enum class Align { Left, Center, Right };

// Pictures the front end draws on picture buttons (from the style's standard icons).
enum class Picture { None, Exit };

enum class ControlKind {
  CheckBox,
  ListSelector,
  ComboBox,
  TextBox,
  Label,
  Frame,
  Button,
  MenuItem,
  Timer
};

// How a control is laid out. Fixed for the control's life; the properties that the program can
// change start from here again whenever the window is created afresh.
struct Layout {
  std::string name;
  int index = -1;  // member index within a control array, -1 for a single control
  std::string caption;
  Twips place;
  Frame* container = nullptr;  // nullptr: the window's client area
  FontSpec font;
  std::optional<Rgb> fore;
  std::optional<Rgb> back;
  Align align = Align::Left;
  bool visible = true;
  std::string tooltip;
  Picture picture = Picture::None;
};

class Control {
 public:
  Control(Window& window, ControlKind kind, Layout layout);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  const Layout& layout() const { return layout_; }
  const std::string& name() const { return layout_.name; }
  int index() const { return layout_.index; }
  // "OutP_23" for member 23 of the array OutP, "LAddress" for a single control.
  std::string object_name() const;
  Window& window() const { return window_; }
  Runtime& runtime() const;

  // Program access (touches the window).
  const std::string& caption();
  void set_caption(std::string_view caption);
  // The caption made of `parts` one after the other. An unchanged caption is recognised part by
  // part, without building the whole text: periodic labels cost no allocation when they stay.
  void set_caption(std::initializer_list<std::string_view> parts);
  bool visible();
  void set_visible(bool visible);

  // Front-end access (never touches).
  const std::string& caption_now() const { return caption_; }
  bool visible_now() const { return visible_; }

  // Puts the changeable properties back to the layout; used when the window is destroyed.
  void reset_to_layout();

 protected:
  // Creates the window if it does not exist yet (running its Load). Every program access passes
  // here, so it is inline (defined in window.h, where Window is complete).
  inline void touch() const;
  // Tells the front end that something of this control changed.
  void changed();
  virtual void reset_kind_properties() {}

 private:
  Window& window_;
  ControlKind kind_;
  Layout layout_;
  std::string caption_;
  bool visible_;
};

}  // namespace ql::rt
