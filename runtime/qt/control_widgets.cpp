#include "runtime/qt/control_widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>

#include "runtime/model/controls.h"
#include "runtime/qt/appearance.h"
#include "runtime/qt/model_widgets.h"

namespace ql::rt::qt {

namespace {

// QLineEdit's own "no limit".
constexpr int kLineEditUnlimited = 32767;

QStringList to_qt_list(const std::vector<std::string>& texts) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(texts.size()));
  for (const auto& text : texts) list << QString::fromStdString(text);
  return list;
}

void set_picture(QAbstractButton& button, Picture picture) {
  if (picture == Picture::None) return;
  button.setIcon(picture_icon(picture, *button.style()));
  const int side = std::max(8, std::min(button.width(), button.height()) - 8);
  button.setIconSize(QSize(side, side));
}

QWidget* make_check_box(const CheckBox& box, QWidget* parent) {
  if (box.style().push_button) return new ModelToggleButton(box.style().indicator, parent);
  return new ModelCheckBox(box.style().indicator, parent);
}

QWidget* make_list_selector(const ListSelector& selector, QWidget* parent) {
  auto* combo = new ModelComboBox(parent);
  combo->setEditable(false);
  combo->addItems(to_qt_list(selector.entries()));
  combo->setCurrentIndex(-1);
  return combo;
}

QWidget* make_combo_box(QWidget* parent) {
  auto* combo = new ModelComboBox(parent);
  // Typing never adds an entry and never picks one: only a pick from the list runs Click. The
  // edit field tells a finished edit that matches an entry from a pick (window_view.cpp).
  combo->setLineEdit(new ComboLineEdit(combo));
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setCompleter(nullptr);
  combo->setFocusPolicy(Qt::StrongFocus);  // the edit field may have set its own
  return combo;
}

QWidget* make_label(const Layout& layout, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(label_alignment(layout.align));
  return label;
}

QWidget* make_text_box(const Layout& layout, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setAlignment(field_alignment(layout.align));
  return edit;
}

void show_check_box(const CheckBox& box, QWidget& widget) {
  if (auto* button = dynamic_cast<QPushButton*>(&widget)) {
    button->setText(to_qt(box.caption_now()));
    button->setChecked(box.value_now() != 0);
    return;
  }
  auto& check = static_cast<QCheckBox&>(widget);
  check.setText(to_qt(box.caption_now()));
  const Qt::CheckState state = box.value_now() == 1   ? Qt::Checked
                               : box.value_now() == 0 ? Qt::Unchecked
                                                      : Qt::PartiallyChecked;
  if (check.checkState() != state) check.setCheckState(state);
}

void show_list_selector(const ListSelector& selector, QComboBox& combo) {
  if (combo.currentIndex() != selector.list_index_now()) {
    combo.setCurrentIndex(selector.list_index_now());
  }
}

// The entry the list shows as current for a text: the one whose text, apart from blanks at either
// end, is that text (' 5' for '5'), or none. Keeping it in step with the text makes the list open
// on, and Up and Down move from, the entry shown.
int entry_for(const QComboBox& combo, const QString& text) {
  const QString wanted = text.trimmed();
  if (wanted.isEmpty()) return -1;
  for (int i = 0; i < combo.count(); ++i) {
    if (combo.itemText(i).trimmed() == wanted) return i;
  }
  return -1;
}

void show_combo_box(const ComboBox& box, QComboBox& combo) {
  const QStringList items = to_qt_list(box.items_now());
  QStringList shown;
  for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
  if (shown != items) {
    // The program appends entries; appending leaves what the user is typing alone.
    if (items.mid(0, shown.size()) != shown) {
      combo.clear();
      shown.clear();
    }
    combo.addItems(items.mid(shown.size()));
  }
  const QString text = QString::fromStdString(box.text_now());
  const int entry = entry_for(combo, text);
  if (combo.currentIndex() == entry && combo.currentText() == text) return;
  // Choosing the current entry rewrites the edit field; what the user is typing there stays, and
  // so does the text cursor in it.
  QLineEdit* edit = combo.lineEdit();
  const bool user_text = edit->text() == text;
  const int cursor = edit->cursorPosition();
  if (combo.currentIndex() != entry) combo.setCurrentIndex(entry);
  if (combo.currentText() != text) {
    combo.setEditText(text);
    if (user_text) edit->setCursorPosition(cursor);
  }
}

void show_text_box(const TextBox& box, QLineEdit& edit) {
  const QString text = QString::fromStdString(box.text_now());
  // The limit binds only the user's typing: a longer text assigned by the program is shown
  // whole, and the user cannot lengthen it further.
  const int limit = box.max_length() > 0 ? std::max(box.max_length(), static_cast<int>(text.size()))
                                         : kLineEditUnlimited;
  if (edit.maxLength() != limit) edit.setMaxLength(limit);
  if (edit.text() != text) edit.setText(text);
}

}  // namespace

QWidget* make_control_widget(const Control& control, QWidget* parent) {
  const Layout& layout = control.layout();
  QWidget* widget = nullptr;
  switch (control.kind()) {
    case ControlKind::CheckBox:
      widget = make_check_box(static_cast<const CheckBox&>(control), parent);
      break;
    case ControlKind::ListSelector:
      widget = make_list_selector(static_cast<const ListSelector&>(control), parent);
      break;
    case ControlKind::ComboBox:
      widget = make_combo_box(parent);
      break;
    case ControlKind::TextBox:
      widget = make_text_box(layout, parent);
      break;
    case ControlKind::Label:
      widget = make_label(layout, parent);
      break;
    case ControlKind::Frame:
      widget = new QGroupBox(parent);
      break;
    case ControlKind::Button:
      widget = new QPushButton(parent);
      break;
    case ControlKind::MenuItem:
    case ControlKind::Timer:
      return nullptr;
  }
  widget->setObjectName(QString::fromStdString(control.object_name()));
  widget->setGeometry(to_pixels(layout.place));
  widget->setFont(font_for(layout.font));
  apply_colours(*widget, layout);
  if (!layout.tooltip.empty()) widget->setToolTip(QString::fromStdString(layout.tooltip));
  if (auto* button = dynamic_cast<QAbstractButton*>(widget)) set_picture(*button, layout.picture);
  return widget;
}

void show_state(const Control& control, QWidget& widget) {
  const QSignalBlocker blocker(&widget);
  switch (control.kind()) {
    case ControlKind::CheckBox:
      show_check_box(static_cast<const CheckBox&>(control), widget);
      break;
    case ControlKind::ListSelector:
      show_list_selector(static_cast<const ListSelector&>(control),
                         static_cast<QComboBox&>(widget));
      break;
    case ControlKind::ComboBox: {
      auto& combo = static_cast<QComboBox&>(widget);
      // The line edit reports edits with its own signals.
      const QSignalBlocker edit_blocker(combo.lineEdit());
      show_combo_box(static_cast<const ComboBox&>(control), combo);
      break;
    }
    case ControlKind::TextBox:
      show_text_box(static_cast<const TextBox&>(control), static_cast<QLineEdit&>(widget));
      break;
    case ControlKind::Label:
      static_cast<QLabel&>(widget).setText(to_qt(control.caption_now()));
      break;
    case ControlKind::Frame:
      static_cast<QGroupBox&>(widget).setTitle(to_qt(control.caption_now()));
      break;
    case ControlKind::Button:
      static_cast<QPushButton&>(widget).setText(to_qt(control.caption_now()));
      break;
    case ControlKind::MenuItem:
    case ControlKind::Timer:
      break;
  }
  // Only a changed name goes to the widget: a new one is announced to assistive tools.
  if (QString name = accessible_name_of(control); widget.accessibleName() != name) {
    widget.setAccessibleName(name);
  }
  // Always set explicitly: a child not yet shown would otherwise appear with its window.
  widget.setVisible(control.visible_now());
}

}  // namespace ql::rt::qt
