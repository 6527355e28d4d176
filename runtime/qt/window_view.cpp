/*
 * Builds and keeps the Qt widgets of one model window. The constructor makes the top-level widget,
 * then one widget per control, which it places, stacks, connects and fills with state. User
 * actions reach the model through forward(), which shows the control again afterwards unless the
 * view was released in between. alive_ is reset on release or destruction; every connected lambda
 * holds a weak handle to it and does nothing once that handle has expired. The front end calls
 * show_state(), show_visibility(), bring_to_front() and release_later() as the model changes.
 */
#include "runtime/qt/window_view.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>

#include "runtime/qt/appearance.h"
#include "runtime/qt/control_widgets.h"
#include "runtime/qt/model_widgets.h"

namespace ql::rt::qt {

namespace {

// A window with any menu item needs a QMainWindow for its menu bar, even when it is not the main
// window.
bool has_menu_items(const Window& window) {
  return std::any_of(window.controls().begin(), window.controls().end(),
                     [](const Control* c) { return c->kind() == ControlKind::MenuItem; });
}

// True when any menu item names `item` as its parent. Each call scans every control of the window.
bool has_children(const Window& window, const MenuItem& item) {
  return std::any_of(window.controls().begin(), window.controls().end(), [&](const Control* c) {
    return c->kind() == ControlKind::MenuItem && static_cast<const MenuItem*>(c)->parent() == &item;
  });
}

// Example: a FixedDialog shown in the taskbar gets Qt::Dialog, one not shown there gets Qt::Tool,
// and any other border gets Qt::Window. CustomizeWindowHint limits the decorations to the hints
// listed.
Qt::WindowFlags flags_for(const WindowLayout& layout) {
  // Fixed borders: a title, a system menu and a close box, no minimise or maximise box.
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (layout.border == Border::FixedDialog) {
    flags |= layout.show_in_taskbar ? Qt::Dialog : Qt::Tool;
  } else {
    flags |= Qt::Window;
  }
  return flags;
}

// Used when a menu is built and whenever the model reports a change to a menu item.
void show_menu_state(const MenuItem& item, QAction& action) {
  action.setText(to_qt(item.caption_now()));
  action.setVisible(item.visible_now());
}

}  // namespace

WindowView::WindowView(Window& window) : window_(window) {
  build_top_level();
  build_controls();
}

WindowView::~WindowView() {
  // Reset first, so that signals fired while the widgets are deleted find the handle expired and
  // leave the model alone. After release_later() top_ is null, so this delete does nothing.
  alive_.reset();
  delete top_.data();
}

QWidget* WindowView::widget(const Control& control) const {
  auto found = widgets_.find(&control);
  return found == widgets_.end() ? nullptr : found->second;
}

QAction* WindowView::action(const MenuItem& item) const {
  auto found = actions_.find(&item);
  return found == actions_.end() ? nullptr : found->second;
}

void WindowView::show_state(const Control& control) {
  // Menu items have actions instead of widgets. Widgetless kinds without an action, such as
  // timers, do nothing here.
  if (QWidget* shown = widget(control)) {
    qt::show_state(control, *shown);
  } else if (control.kind() == ControlKind::MenuItem) {
    if (QAction* entry = action(static_cast<const MenuItem&>(control))) {
      show_menu_state(static_cast<const MenuItem&>(control), *entry);
    }
  }
}

void WindowView::show_visibility() {
  if (!top_) return;
  if (!window_.visible()) {
    top_->hide();
    return;
  }
  // Showing a window also raises and activates it, so a window the model shows comes to the front.
  top_->show();
  bring_to_front();
}

void WindowView::bring_to_front() {
  // Only a visible window is raised; raising a hidden one would not make it appear.
  if (!top_ || !top_->isVisible()) return;
  top_->raise();
  top_->activateWindow();
}

void WindowView::hide() {
  if (top_) top_->hide();
}

void WindowView::show_status_strip(const StatusStrip& strip) {
  auto* main_window = qobject_cast<QMainWindow*>(top_.data());
  if (main_window == nullptr) return;
  // The bar and label are made on the first call only; later calls only change the text.
  if (status_strip_ == nullptr) {
    auto* bar = new QStatusBar(main_window);
    bar->setObjectName("status_bar");
    bar->setSizeGripEnabled(false);  // the window has a fixed size
    status_strip_ = new QLabel(bar);
    status_strip_->setObjectName("status_strip");
    status_strip_->setTextFormat(Qt::PlainText);
    status_strip_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_strip_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    status_strip_->setContentsMargins(4, 1, 4, 1);
    // A permanent widget: the menus' status tips never cover it.
    bar->addPermanentWidget(status_strip_, 1);
    main_window->setStatusBar(bar);
  }
  status_strip_->setText(strip.text);
  status_strip_->setAccessibleName(strip.text);
  status_strip_->setAccessibleDescription(strip.description);
  status_strip_->setToolTip(strip.description);
  // Runs the fixed-size layout again, so the window grows by the strip's height at once.
  if (main_window->layout()) main_window->layout()->activate();
}

QWidget* WindowView::status_strip() const {
  return status_strip_;
}

QWidget* WindowView::release_later() {
  // Expires the handles, then forgets every widget pointer, so widget() and action() return
  // nullptr. The top widget is then hidden and scheduled for deletion. It is returned so the front
  // end can delete it itself if Qt has not done so by then.
  alive_.reset();
  widgets_.clear();
  actions_.clear();
  client_ = nullptr;
  status_strip_ = nullptr;
  QWidget* top = top_.data();
  if (top) {
    top_ = nullptr;
    top->hide();
    top->deleteLater();
  }
  return top;
}

template <typename Action>
void WindowView::forward(const Control& control, Action&& action) {
  // The action may make the model destroy this window, which releases this view. The weak copy
  // tells whether `this` can still be used afterwards.
  std::weak_ptr<bool> still_alive = alive_;
  action();
  // The user has already changed the widget, but the model may refuse or adjust that change, so
  // its state is shown again with signals blocked.
  if (!still_alive.expired()) show_state(control);
}

void WindowView::build_top_level() {
  const WindowLayout& layout = window_.layout();
  QWidget* top = nullptr;
  if (layout.main || has_menu_items(window_)) {
    auto* main_window = new ModelMainWindow;
    client_ = new QWidget(main_window);
    main_window->setCentralWidget(client_);
    build_menu(*main_window);
    // The window's size follows the fixed client area plus the menu bar and any status bar.
    main_window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The close box only asks the model (see ModelTopLevel); the handle check keeps a late close
    // request from reaching a released view.
    main_window->on_close_request = [this, alive = alive()] {
      if (!alive.expired()) window_.user_close();
    };
    top = main_window;
  } else {
    auto* plain = new ModelWindowWidget;
    plain->on_close_request = [this, alive = alive()] {
      if (!alive.expired()) window_.user_close();
    };
    // Without a menu bar the top-level widget is itself the client area.
    client_ = plain;
    top = plain;
  }
  top_ = top;
  top->setWindowFlags(flags_for(layout));
  top->setObjectName(to_qt(layout.name));
  top->setWindowTitle(to_qt(layout.caption));
  top->setAccessibleName(to_qt(layout.caption));
  client_->setFixedSize(client_size_in_pixels(layout.client_width, layout.client_height));
  // Without a place in the layout, the window system chooses the position.
  if (layout.place) top->move(to_pixels(layout.place->left), to_pixels(layout.place->top));
  // Fix the size now rather than on first show, so the window is the same size from the start.
  if (top->layout()) top->layout()->activate();
}

void WindowView::build_menu(QMainWindow& main_window) {
  add_menu_entries(nullptr, *main_window.menuBar());
}

// Entries are added in the order the window declares them; an entry with entries of its own
// becomes a drop-down menu, any other entry a command.
template <typename Container>
void WindowView::add_menu_entries(const MenuItem* parent, Container& container) {
  // Called first with nullptr for the menu bar's entries, then recursively with each drop-down's
  // own item.
  for (Control* control : window_.controls()) {
    if (control->kind() != ControlKind::MenuItem) continue;
    auto& item = static_cast<MenuItem&>(*control);
    if (item.parent() != parent) continue;
    QAction* entry = nullptr;
    if (has_children(window_, item)) {
      QMenu* menu = container.addMenu(to_qt(item.caption_now()));
      menu->setObjectName(to_qt(item.object_name()));
      add_menu_entries(&item, *menu);
      // Opening a drop-down menu is its title's Click.
      QObject::connect(menu, &QMenu::aboutToShow, menu, [this, alive = alive(), &item] {
        if (!alive.expired()) forward(item, [&item] { item.user_click(); });
      });
      // The menu's action stands for its title in the parent, so the shortcut and visibility below
      // apply to the title.
      entry = menu->menuAction();
    } else {
      entry = container.addAction(to_qt(item.caption_now()));
      connect_menu_item(item, *entry);
    }
    entry->setObjectName(to_qt(item.object_name()));
    // An empty shortcut means none. PortableText reads the form "Ctrl+S".
    if (!item.shortcut().empty()) {
      entry->setShortcut(
          QKeySequence::fromString(to_qt(item.shortcut()), QKeySequence::PortableText));
    }
    actions_[&item] = entry;
    show_menu_state(item, *entry);
  }
}

void WindowView::connect_menu_item(MenuItem& item, QAction& action) {
  QObject::connect(&action, &QAction::triggered, &action, [this, alive = alive(), &item] {
    if (!alive.expired()) forward(item, [&item] { item.user_click(); });
  });
}

void WindowView::build_controls() {
  for (Control* control : window_.controls()) {
    // Every widget is made in the client area first and only moved into its frame afterwards,
    // because a frame may come after its contents in the window's order.
    if (QWidget* made = make_control_widget(*control, client_)) widgets_[control] = made;
  }
  // Controls inside a frame are placed relative to the frame.
  for (auto& [control, made] : widgets_) {
    if (Frame* frame = control->layout().container) {
      if (QWidget* holder = widget(*frame)) {
        made->setParent(holder);
        // Placed again after the reparenting, because the place counts from the frame's corner.
        made->setGeometry(to_pixels(control->layout().place));
      }
    }
  }
  // A frame lies behind the other controls of its container, so a control laid over a frame it
  // does not belong to (the Interrupt window's enable box over its big frame) still gets clicks.
  for (auto& [control, made] : widgets_) {
    if (control->kind() == ControlKind::Frame) made->lower();
  }
  // Connected in the window's declared order, after all reparenting. The initial state goes
  // through qt::show_state directly, not through forward.
  for (Control* control : window_.controls()) {
    if (QWidget* made = widget(*control)) {
      connect_control(*control, *made);
      qt::show_state(*control, *made);
    }
  }
}

void WindowView::connect_control(Control& control, QWidget& widget) {
  auto alive_now = alive();
  switch (control.kind()) {
    case ControlKind::CheckBox: {
      auto& box = static_cast<CheckBox&>(control);
      auto& button = static_cast<QAbstractButton&>(widget);
      QObject::connect(&button, &QAbstractButton::clicked, &button,
                       [this, alive = alive_now, &box](bool checked) {
                         if (alive.expired()) return;
                         // clicked carries the state after nextCheckState. An indicator does not
                         // toggle, so `checked` is then its old state.
                         forward(box, [&box, checked] { box.user_set_value(checked ? 1 : 0); });
                       });
      widget.installEventFilter(new KeyPressFilter(
          [alive = alive_now, &box](int key) { return alive.expired() || box.user_key(key); },
          &widget));
      break;
    }
    case ControlKind::ListSelector: {
      auto& selector = static_cast<ListSelector&>(control);
      auto& combo = static_cast<QComboBox&>(widget);
      QObject::connect(&combo, &QComboBox::activated, &combo,
                       [this, alive = alive_now, &selector](int index) {
                         if (alive.expired()) return;
                         forward(selector, [&selector, index] { selector.user_select(index); });
                       });
      break;
    }
    case ControlKind::ComboBox: {
      auto& box = static_cast<ComboBox&>(control);
      auto& combo = static_cast<QComboBox&>(widget);
      auto* edit = static_cast<ComboLineEdit*>(combo.lineEdit());
      QObject::connect(&combo, &QComboBox::activated, &combo,
                       [this, alive = alive_now, &box, edit](int index) {
                         if (alive.expired()) return;
                         // Typed text that matches an entry is reported as an activation too;
                         // only a pick from the list (the list, Up/Down, the wheel) is a pick.
                         if (edit->finishing_an_edit()) {
                           // The entry is only shown again; the typed text already reached the
                           // model through textEdited.
                           show_state(box);
                           return;
                         }
                         forward(box, [&box, index] { box.user_pick(index); });
                       });
      // textEdited fires only for user edits, not for setText, so show_state does not echo text
      // back as an edit.
      QObject::connect(combo.lineEdit(), &QLineEdit::textEdited, &combo,
                       [this, alive = alive_now, &box](const QString& text) {
                         if (alive.expired()) return;
                         // `text` is taken by reference, which holds because forward runs the
                         // action before the slot returns.
                         forward(box, [&box, &text] { box.user_edit(text.toStdString()); });
                       });
      break;
    }
    case ControlKind::TextBox: {
      auto& box = static_cast<TextBox&>(control);
      auto& edit = static_cast<QLineEdit&>(widget);
      edit.installEventFilter(new KeyPressFilter(
          [alive = alive_now, &box](int key) { return alive.expired() || box.user_key(key); },
          &edit));
      QObject::connect(&edit, &QLineEdit::textEdited, &edit,
                       [this, alive = alive_now, &box](const QString& text) {
                         if (alive.expired()) return;
                         forward(box, [&box, &text] { box.user_edit(text.toStdString()); });
                       });
      break;
    }
    case ControlKind::Button: {
      auto& button = static_cast<Button&>(control);
      QObject::connect(static_cast<QAbstractButton*>(&widget), &QAbstractButton::clicked, &widget,
                       [this, alive = alive_now, &button] {
                         if (alive.expired()) return;
                         forward(button, [&button] { button.user_click(); });
                       });
      if (button.style().cancel) add_cancel_shortcut(button);
      break;
    }
    case ControlKind::Label:
    case ControlKind::Frame:
    case ControlKind::MenuItem:
    case ControlKind::Timer:
      break;
  }
}

void WindowView::add_cancel_shortcut(Button& button) {
  // A child of the top-level widget with window context, so Escape works anywhere in this window.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), top_.data());
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, escape, [this, alive = alive(), &button] {
    // A hidden cancel button does not answer Escape.
    if (alive.expired() || !button.visible_now()) return;
    forward(button, [&button] { button.user_click(); });
  });
}

}  // namespace ql::rt::qt
