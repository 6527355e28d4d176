// Small windows with one control of each kind the front end draws, and a harness that wires a
// runtime to the Qt front end the way the program does.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/model/controls.h"
#include "runtime/model/runtime.h"
#include "runtime/model/window.h"
#include "runtime/qt/qt_front_end.h"
#include "tests/qt/widget_events.h"

namespace ql::test {

inline constexpr rt::Rgb kGreen{0, 128, 0};

// Each event handler wired below bumps one counter. The two vectors record every key in the order
// it arrived, before any handler changes it.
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

// The main window gets a fixed place, a single fixed border and a taskbar entry. A secondary
// window gets a dialog border, no place of its own and no taskbar entry. Both have a 4800 by 3600
// client area.
inline rt::WindowLayout window_layout(std::string name, bool main) {
  rt::WindowLayout layout;
  layout.name = name;
  layout.caption = name + " caption";
  layout.client_width = 4800;
  layout.client_height = 3600;
  if (main) layout.place = rt::Twips{1500, 1200, 4800, 3600};
  layout.border = main ? rt::Border::FixedSingle : rt::Border::FixedDialog;
  layout.show_in_taskbar = main;
  layout.main = main;
  return layout;
}

// The index defaults to -1 for controls that are not part of an array.
inline rt::Layout at(std::string name, rt::Twips place, int index = -1, std::string caption = {}) {
  rt::Layout layout;
  layout.name = std::move(name);
  layout.index = index;
  layout.caption = std::move(caption);
  layout.place = place;
  return layout;
}
// This and the helpers below take the layout by value and return the changed copy, so they nest,
// as in with_fore(at(...), kGreen).
inline rt::Layout with_fore(rt::Layout layout, rt::Rgb fore) {
  layout.fore = fore;
  return layout;
}
inline rt::Layout with_font(rt::Layout layout, rt::FontSpec font) {
  layout.font = std::move(font);
  return layout;
}
inline rt::Layout right_aligned(rt::Layout layout) {
  layout.align = rt::Align::Right;
  return layout;
}
inline rt::Layout inside(rt::Layout layout, rt::Frame& frame) {
  layout.container = &frame;
  return layout;
}
inline rt::Layout exit_picture(rt::Layout layout) {
  layout.tooltip = "Exit";
  layout.picture = rt::Picture::Exit;
  return layout;
}

// Holds one control of each kind that the front end draws. The members are built before the
// constructor body runs, so the body can wire each control's event to its counter.
class PanelWindow : public rt::Window {
 public:
  PanelWindow(rt::Runtime& runtime, rt::WindowLayout layout)
      : rt::Window(runtime, std::move(layout)) {
    out.on_click = [this] { ++counts.box_clicks; };
    toggle.on_click = [this] { ++counts.toggle_clicks; };
    lamp.on_key_press = [this](int& key) { counts.lamp_keys.push_back(key); };
    selector.on_click = [this] { ++counts.selector_clicks; };
    card.on_click = [this] { ++counts.combo_clicks; };
    // The key is recorded first, then an 'x' is overwritten with 0 through the reference, so a
    // test can see both the key that arrived and the one handed back.
    preload.on_key_press = [this](int& key) {
      counts.text_keys.push_back(key);
      if (key == 'x') key = 0;
    };
    exit.on_click = [this] { ++counts.exit_clicks; };
    quit.on_click = [this] { ++counts.quit_clicks; };
    bar_entry.on_click = [this] { ++counts.bar_clicks; };
    ticker.on_tick = [this] { ++counts.ticks; };
  }

  rt::CheckBox out{*this, with_fore(at("OutP", {120, 120, 975, 255}, 0, "OUT 00"), kGreen)};
  rt::CheckBox toggle{*this, at("chkAuto", {1200, 120, 645, 375}, -1, "AUTO"),
                      rt::CheckBoxStyle{/*push_button=*/true, /*indicator=*/false}};
  rt::CheckBox lamp{*this, at("t_s1", {2400, 120, 255, 255}),
                    rt::CheckBoxStyle{/*push_button=*/false, /*indicator=*/true}};
  // Placed at index 2, with four entries.
  rt::ListSelector selector{*this,
                            at("cboDebounce", {120, 480, 1575, 345}, 2),
                            {"No Debounce", "100 Hz", "200 Hz", "1 KHz"}};
  rt::ComboBox card{*this, at("ID", {1800, 480, 975, 300})};
  rt::TextBox preload{*this, right_aligned(at("reload_value0", {2880, 480, 1485, 345})), "12", 6};
  rt::Label heading{*this, with_font(at("Label1", {120, 960, 2000, 255}, 4, "Current counter"),
                                     rt::FontSpec{"Arial", 12, true})};
  rt::Frame frame{*this, with_font(at("FrPort", {120, 1320, 2895, 1200}, 1, "Port1"),
                                   rt::FontSpec{"", 0, true})};
  // inside() makes the frame this box's container.
  rt::CheckBox inner{*this, inside(at("switch", {1200, 360, 975, 255}, 4, "IN 10"), frame)};
  rt::Button exit{*this, exit_picture(at("exit", {4080, 3120, 645, 375})), rt::ButtonStyle{true}};
  rt::MenuItem file{*this, at("mFile", {}, -1, "&File")};
  // Nested under the File entry and bound to Ctrl+Q.
  rt::MenuItem quit{*this, at("Quit", {}, -1, "&Quit"), &file, "Ctrl+Q"};
  rt::MenuItem bar_entry{*this, at("Interrupt", {}, -1, "Interrupt")};
  rt::Timer ticker{*this, at("Timer1", {}), 5, false};

  Counts counts;
  // Optional. Unload calls it only when a test has set it.
  std::function<void()> on_unload;

 protected:
  void Load() override { ++counts.loads; }
  void Unload() override {
    if (on_unload) on_unload();
  }
};

// A secondary window: a dialog border, no menu, a box and a timer.
class DialogWindow : public rt::Window {
 public:
  // Only the timer gets a handler. The box has none, so clicking it changes no counter.
  DialogWindow(rt::Runtime& runtime, rt::WindowLayout layout)
      : rt::Window(runtime, std::move(layout)) {
    ticker.on_tick = [this] { ++counts.ticks; };
  }

  rt::CheckBox out{*this, at("dio_in", {240, 180, 1425, 350}, 0, "IN 00")};
  rt::Timer ticker{*this, at("Timer1", {}), 5, false};
  Counts counts;

 protected:
  void Load() override { ++counts.loads; }
};

// The program's wiring: front end first, so that it outlives the runtime and the windows.
struct Harness {
  rt::QtFrontEnd front_end;
  // The runtime takes the same front end twice, once for each of its two roles.
  rt::Runtime runtime{front_end, front_end};
  PanelWindow main{runtime, window_layout("frm_Test", true)};
  DialogWindow second{runtime, window_layout("frm_Second", false)};

  // Runs something as an event from outside the model (the program's start, a test's action).
  bool run(const std::function<void()>& event) { return runtime.dispatch(event); }
  // The show goes through dispatch, so it happens as an event arriving from outside the model.
  void show(rt::Window& window) {
    run([&window] { window.show(); });
  }
};

class FrontEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // As in the panel test, the harness is destroyed before the deferred deletes are flushed, so
    // no widget outlives its test.
    harness_.reset();
    flush_deferred_deletes();
  }

  // Shows the main window and makes it the active one, as the user's click on it would: the
  // keyboard focus reaches only the active window.
  bool show_main_active() {
    h().show(main_window());
    QWidget* top = front_end().widget(main_window());
    if (top == nullptr) return false;
    top->activateWindow();
    return QTest::qWaitForWindowActive(top);
  }

  // Fills the card selector the way start-up does: its entries, then its text.
  void fill_card_selector(const std::vector<std::string>& entries, const std::string& text) {
    h().run([&] {
      for (const std::string& entry : entries) main_window().card.add_item(entry);
      // The text is set only after every entry has been added, in the same order start-up uses.
      main_window().card.set_text(text);
    });
  }

  template <typename WidgetType>
  WidgetType* widget_of(const rt::Control& control) {
    // dynamic_cast gives null when the control has no widget or its widget is of another type.
    return dynamic_cast<WidgetType*>(front_end().widget(control));
  }

  // A fresh harness for each test, built before the test body runs.
  std::unique_ptr<Harness> harness_ = std::make_unique<Harness>();
  Harness& h() { return *harness_; }
  rt::QtFrontEnd& front_end() { return harness_->front_end; }
  PanelWindow& main_window() { return harness_->main; }
  DialogWindow& second_window() { return harness_->second; }
};

}  // namespace ql::test
