/*
 * Implements the overrides of the model's widget subclasses and turns a Qt key press into a
 * KeyPress code. KeyPressFilter checks that code with the model before the watched widget sees the
 * key.
 */
#include "runtime/qt/model_widgets.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include "base/scope_exit.h"

namespace ql::rt::qt {

void ModelCheckBox::nextCheckState() {
  // For an indicator, a click or Space leaves the state as it is; the program can still set it
  // with setCheckState.
  if (indicator_) return;
  // Only Checked becomes Unchecked, so a partially checked box becomes Checked.
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void ModelComboBox::wheelEvent(QWheelEvent* event) {
  const bool focused = hasFocus() || (lineEdit() != nullptr && lineEdit()->hasFocus());
  if (!focused) {
    event->ignore();  // left to the window behind, as if the selector were not there
    return;
  }
  QComboBox::wheelEvent(event);
}

void ComboLineEdit::keyPressEvent(QKeyEvent* event) {
  // The count stays raised while the base handler runs, which is when QComboBox may emit activated
  // for the typed text.
  ++finishing_;
  const ScopeExit done([this] { --finishing_; });
  QLineEdit::keyPressEvent(event);
}

void ComboLineEdit::focusOutEvent(QFocusEvent* event) {
  ++finishing_;
  const ScopeExit done([this] { --finishing_; });
  QLineEdit::focusOutEvent(event);
}

std::optional<int> key_press_code(const QKeyEvent& event) {
  // This test comes before the modifier test, so Ctrl+Enter also gives 13.
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return 13;
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    return std::nullopt;
  }
  const QList<uint> characters = event.text().toUcs4();
  if (characters.size() != 1) return std::nullopt;
  const uint code = characters.front();
  // Control characters such as Tab (9) or Backspace (8), and DEL (127), give no code.
  if (code < 32 || code == 127) return std::nullopt;
  return static_cast<int>(code);
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    if (auto code = key_press_code(*static_cast<QKeyEvent*>(event))) {
      // Returning true swallows the key. Keys without a code never reach accept_.
      if (!accept_(*code)) return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ql::rt::qt
