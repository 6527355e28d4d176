// The widgets of one created window of the model: a top-level widget (a main window with a menu
// bar when the window has menu entries) holding one widget per control, wired so that user
// actions reach the model and the model's state shows on the widgets.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <unordered_map>

#include "runtime/model/controls.h"
#include "runtime/model/window.h"

class QAction;
class QLabel;
class QMainWindow;

namespace ql::rt::qt {

// A line of text along the bottom edge of a main window, and what it is for a screen reader.
struct StatusStrip {
  QString text;
  QString description;
};

class WindowView {
 public:
  // Builds the widgets from the window's layout and the controls' current state (*_now), without
  // touching the window. The top-level widget starts hidden.
  explicit WindowView(Window& window);
  // Deletes the widgets at once; use release_later() while one of them may be handling an event.
  ~WindowView();
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  Window& window() const { return window_; }
  QWidget* top() const { return top_; }
  QWidget* widget(const Control& control) const;
  QAction* action(const MenuItem& item) const;

  // Shows the control's current state on its widget or menu action.
  void show_state(const Control& control);
  // Shows or hides the top-level widget as the window's visibility says; a shown window comes to
  // the front.
  void show_visibility();
  // Raises the top-level widget above the other windows and makes it the active window.
  void bring_to_front();
  void hide();

  // Shows a one-line strip below the window's client area, which keeps its size; the window
  // grows by the strip's height. Only a window drawn with a menu bar's frame has room for one.
  void show_status_strip(const StatusStrip& strip);
  QWidget* status_strip() const;

  // Stops forwarding anything to the model and hands the widgets to Qt to delete once the event
  // being handled is done (the window may be destroyed from inside its own close event). Returns
  // the released top-level widget, so that an owner can still delete it should no event loop run
  // again.
  QWidget* release_later();

 private:
  void build_top_level();
  void build_menu(QMainWindow& main_window);
  template <typename Container>
  void add_menu_entries(const MenuItem* parent, Container& container);
  void build_controls();
  void connect_control(Control& control, QWidget& widget);
  void connect_menu_item(MenuItem& item, QAction& action);
  void add_cancel_shortcut(Button& button);
  // Runs a user action on the model, then shows the control's state again: the model may have
  // refused the action (an indicator does not change).
  template <typename Action>
  void forward(const Control& control, Action&& action);
  std::weak_ptr<bool> alive() const { return alive_; }

  Window& window_;
  QPointer<QWidget> top_;
  QWidget* client_ = nullptr;
  QLabel* status_strip_ = nullptr;
  std::unordered_map<const Control*, QWidget*> widgets_;
  std::unordered_map<const Control*, QAction*> actions_;
  // Every connection holds a weak reference; once it expires the widgets forward nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ql::rt::qt
