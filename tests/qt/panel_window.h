// Small windows with one control of each kind the front end draws, and a harness that wires a
// runtime to the Qt front end the way the program does.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/model/controls.h"
#include "runtime/model/runtime.h"
#include "runtime/model/window.h"
#include "runtime/qt/qt_front_end.h"

namespace ql::rt::qt_test {

inline constexpr Rgb kGreen{0, 128, 0};

struct Counts {
  int loads = 0;
  int box_clicks = 0;
  int toggle_clicks = 0;
  int selector_clicks = 0;
  int combo_clicks = 0;
  int exit_clicks = 0;
  int quit_clicks = 0;
  int bar_clicks = 0;
  int ticks = 0;
  std::vector<int> lamp_keys;
  std::vector<int> text_keys;
};

inline WindowLayout window_layout(std::string name, bool main) {
  WindowLayout layout;
  layout.name = name;
  layout.caption = name + " caption";
  layout.client_width = 4800;
  layout.client_height = 3600;
  if (main) layout.place = Twips{1500, 1200, 4800, 3600};
  layout.border = main ? Border::FixedSingle : Border::FixedDialog;
  layout.show_in_taskbar = main;
  layout.main = main;
  return layout;
}

inline Layout at(std::string name, Twips place, int index = -1, std::string caption = {}) {
  Layout layout;
  layout.name = std::move(name);
  layout.index = index;
  layout.caption = std::move(caption);
  layout.place = place;
  return layout;
}
inline Layout with_fore(Layout layout, Rgb fore) {
  layout.fore = fore;
  return layout;
}
inline Layout with_font(Layout layout, FontSpec font) {
  layout.font = std::move(font);
  return layout;
}
inline Layout right_aligned(Layout layout) {
  layout.align = Align::Right;
  return layout;
}
inline Layout inside(Layout layout, Frame& frame) {
  layout.container = &frame;
  return layout;
}
inline Layout exit_picture(Layout layout) {
  layout.tooltip = "Exit";
  layout.picture = Picture::Exit;
  return layout;
}

class PanelWindow : public Window {
 public:
  PanelWindow(Runtime& runtime, WindowLayout layout) : Window(runtime, std::move(layout)) {
    out.on_click = [this] { ++counts.box_clicks; };
    toggle.on_click = [this] { ++counts.toggle_clicks; };
    lamp.on_key_press = [this](int& key) { counts.lamp_keys.push_back(key); };
    selector.on_click = [this] { ++counts.selector_clicks; };
    card.on_click = [this] { ++counts.combo_clicks; };
    preload.on_key_press = [this](int& key) {
      counts.text_keys.push_back(key);
      if (key == 'x') key = 0;
    };
    exit.on_click = [this] { ++counts.exit_clicks; };
    quit.on_click = [this] { ++counts.quit_clicks; };
    bar_entry.on_click = [this] { ++counts.bar_clicks; };
    ticker.on_tick = [this] { ++counts.ticks; };
  }

  CheckBox out{*this, with_fore(at("OutP", {120, 120, 975, 255}, 0, "OUT 00"), kGreen)};
  CheckBox toggle{*this, at("chkAuto", {1200, 120, 645, 375}, -1, "AUTO"),
                  CheckBoxStyle{/*push_button=*/true, /*indicator=*/false}};
  CheckBox lamp{*this, at("t_s1", {2400, 120, 255, 255}),
                CheckBoxStyle{/*push_button=*/false, /*indicator=*/true}};
  ListSelector selector{*this,
                        at("cboDebounce", {120, 480, 1575, 345}, 2),
                        {"No Debounce", "100 Hz", "200 Hz", "1 KHz"}};
  ComboBox card{*this, at("ID", {1800, 480, 975, 300})};
  TextBox preload{*this, right_aligned(at("reload_value0", {2880, 480, 1485, 345})), "12", 6};
  Label heading{*this, with_font(at("Label1", {120, 960, 2000, 255}, 4, "Current counter"),
                                 FontSpec{"Arial", 12, true})};
  Frame frame{*this,
              with_font(at("FrPort", {120, 1320, 2895, 1200}, 1, "Port1"), FontSpec{"", 0, true})};
  CheckBox inner{*this, inside(at("switch", {1200, 360, 975, 255}, 4, "IN 10"), frame)};
  Button exit{*this, exit_picture(at("exit", {4080, 3120, 645, 375})), ButtonStyle{true}};
  MenuItem file{*this, at("mFile", {}, -1, "&File")};
  MenuItem quit{*this, at("Quit", {}, -1, "&Quit"), &file, "Ctrl+Q"};
  MenuItem bar_entry{*this, at("Interrupt", {}, -1, "Interrupt")};
  Timer ticker{*this, at("Timer1", {}), 5, false};

  Counts counts;
  std::function<void()> on_unload;

 protected:
  void Load() override { ++counts.loads; }
  void Unload() override {
    if (on_unload) on_unload();
  }
};

// A secondary window: a dialog border, no menu, a box and a timer.
class DialogWindow : public Window {
 public:
  DialogWindow(Runtime& runtime, WindowLayout layout) : Window(runtime, std::move(layout)) {
    ticker.on_tick = [this] { ++counts.ticks; };
  }

  CheckBox out{*this, at("dio_in", {240, 180, 1425, 350}, 0, "IN 00")};
  Timer ticker{*this, at("Timer1", {}), 5, false};
  Counts counts;

 protected:
  void Load() override { ++counts.loads; }
};

// The program's wiring: front end first, so that it outlives the runtime and the windows.
struct Harness {
  Harness() { front_end.attach(runtime); }
  QtFrontEnd front_end;
  Runtime runtime{front_end, front_end};
  PanelWindow main{runtime, window_layout("frm_Test", true)};
  DialogWindow second{runtime, window_layout("frm_Second", false)};

  // Runs something as an event from outside the model (the program's start, a test's action).
  bool run(const std::function<void()>& event) { return runtime.dispatch(event); }
  void show(Window& window) {
    run([&window] { window.show(); });
  }
};

// Deletes the widgets Qt was asked to delete later.
inline void flush_deferred_deletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FrontEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    harness_.reset();
    flush_deferred_deletes();
  }

  template <typename WidgetType>
  WidgetType* widget_of(const Control& control) {
    return dynamic_cast<WidgetType*>(front_end().widget(control));
  }

  std::unique_ptr<Harness> harness_ = std::make_unique<Harness>();
  Harness& h() { return *harness_; }
  QtFrontEnd& front_end() { return harness_->front_end; }
  PanelWindow& main_window() { return harness_->main; }
  DialogWindow& second_window() { return harness_->second; }
};

}  // namespace ql::rt::qt_test
