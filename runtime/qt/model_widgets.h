// The few widget subclasses the front end needs: boxes that can refuse to toggle, top-level
// windows whose close box asks the model, and the filter that hands typed keys to the model's
// KeyPress handlers first.
#pragma once

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QObject>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;
class QWheelEvent;

namespace ql::rt::qt {

// A check box that toggles between clear and set (a grayed box becomes set). An indicator never
// toggles on a click or Space: the program alone sets it.
class ModelCheckBox : public QCheckBox {
 public:
  ModelCheckBox(bool indicator, QWidget* parent) : QCheckBox(parent), indicator_(indicator) {}

 protected:
  void nextCheckState() override;

 private:
  bool indicator_;
};

// A check box in push-button style: a checkable button that stays down while set.
class ModelToggleButton : public QPushButton {
 public:
  ModelToggleButton(bool indicator, QWidget* parent) : QPushButton(parent), indicator_(indicator) {
    setCheckable(true);
  }

 protected:
  void nextCheckState() override {
    if (!indicator_) QPushButton::nextCheckState();
  }

 private:
  bool indicator_;
};

// A selector (drop-down list or editable combo box) that the mouse wheel changes only while it has
// the keyboard focus. A wheel turned over it on the way through a window leaves it, and the card
// behind it, alone; the wheel does not give it the focus either (a click or Tab does).
class ModelComboBox : public QComboBox {
 public:
  explicit ModelComboBox(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

// The edit field of an editable combo box, which says when it is finishing an edit. QComboBox
// reports a finished edit (Enter, or the focus moving away) whose text matches an entry as an
// "activation", exactly like a pick from the list; it does so while the field handles that key
// or that loss of focus, so an activation seen then comes from typing and is no pick.
class ComboLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  bool finishing_an_edit() const { return finishing_ > 0; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int finishing_ = 0;
};

// A top-level window whose close box does not close it by itself: the model decides (a
// secondary window is destroyed, the main window runs its Unload).
template <typename Base>
class ModelTopLevel : public Base {
 public:
  ModelTopLevel() : Base(nullptr) {}
  std::function<void()> on_close_request;

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    // Copied: the request may lead to this window's widgets being released.
    if (auto request = on_close_request) request();
  }
};

using ModelWindowWidget = ModelTopLevel<QWidget>;
using ModelMainWindow = ModelTopLevel<QMainWindow>;

// The character code a key press gives a KeyPress handler: 13 for Enter, the character's code
// for a printable character, nothing for keys that type no character (arrows, Ctrl+C, ...).
std::optional<int> key_press_code(const QKeyEvent& event);

// Shows each typed character to `accept` before the widget sees it; a character that `accept`
// refuses never reaches the widget. Other events pass untouched.
class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(std::function<bool(int key_code)> accept, QObject* parent)
      : QObject(parent), accept_(std::move(accept)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool(int)> accept_;
};

}  // namespace ql::rt::qt
