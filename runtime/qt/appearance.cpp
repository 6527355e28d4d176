/*
 * Converts the model's layout values into Qt terms. Twips become pixels at 15 to one, the layout's
 * font and colours are laid over the application defaults, alignments get a vertical part, and
 * captions lose their mnemonic markers. The functions keep no state; the control widget code calls
 * them when it builds and refreshes widgets.
 */
#include "runtime/qt/appearance.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <cmath>

namespace ql::rt::qt {

// For example, 1440 twips give 96 pixels, and 113 twips (7.53) round to 8. An integer number of
// twips never lands exactly on a half.
int to_pixels(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

QRect to_pixels(const Twips& place) {
  return QRect(to_pixels(place.left), to_pixels(place.top), to_pixels(place.width),
               to_pixels(place.height));
}

QSize client_size_in_pixels(int width_twips, int height_twips) {
  return QSize(to_pixels(width_twips), to_pixels(height_twips));
}

QString to_qt(const std::string& text) {
  return QString::fromStdString(text);
}

// An empty family or a size of 0 or less keeps the application default; bold is always taken from
// the layout.
QFont font_for(const FontSpec& wanted) {
  QFont font = QApplication::font();
  if (!wanted.family.empty()) font.setFamilies({to_qt(wanted.family)});
  if (wanted.points > 0) font.setPointSizeF(wanted.points);
  font.setBold(wanted.bold);
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

// With neither colour set the widget keeps its own palette untouched.
void apply_colours(QWidget& widget, const Layout& layout) {
  if (!layout.fore && !layout.back) return;
  QPalette palette = widget.palette();
  if (layout.fore) {
    const QColor fore(layout.fore->red, layout.fore->green, layout.fore->blue);
    // Setting the text, button text and window text roles makes one colour reach labels, buttons
    // and edit fields alike.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      palette.setColor(role, fore);
    }
  }
  if (layout.back) {
    const QColor back(layout.back->red, layout.back->green, layout.back->blue);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
      palette.setColor(role, back);
    }
    widget.setAutoFillBackground(true);
  }
  widget.setPalette(palette);
}

namespace {
// Left has no case of its own and leaves the switch, so it falls through to the final left
// alignment.
Qt::Alignment horizontal(Align align) {
  switch (align) {
    case Align::Center:
      return Qt::AlignHCenter;
    case Align::Right:
      return Qt::AlignRight;
    case Align::Left:
      break;
  }
  return Qt::AlignLeft;
}
}  // namespace

Qt::Alignment label_alignment(Align align) {
  return horizontal(align) | Qt::AlignTop;
}

Qt::Alignment field_alignment(Align align) {
  return horizontal(align) | Qt::AlignVCenter;
}

// Every picture other than None gets the same icon; a style that draws none of the three gives a
// null icon.
QIcon picture_icon(Picture picture, const QStyle& style) {
  if (picture == Picture::None) return {};
  // Exit: the first of these the style draws.
  for (auto pixmap :
       {QStyle::SP_DialogCloseButton, QStyle::SP_BrowserStop, QStyle::SP_TitleBarCloseButton}) {
    QIcon icon = style.standardIcon(pixmap);
    if (!icon.isNull()) return icon;
  }
  return {};
}

// A marker is dropped and the character after it kept; "&&" yields one '&' and its second '&' is
// skipped. A trailing lone '&' is dropped.
QString without_mnemonics(const std::string& caption) {
  QString plain;
  const QString text = to_qt(caption);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') plain += u'&';
      ++i;
      if (i < text.size() && text[i] != u'&') plain += text[i];
      continue;
    }
    plain += text[i];
  }
  return plain;
}

// An empty caption falls back to the tooltip, then to the object name.
QString accessible_name_of(const Control& control) {
  if (!control.caption_now().empty()) return without_mnemonics(control.caption_now());
  if (!control.layout().tooltip.empty()) return to_qt(control.layout().tooltip);
  return to_qt(control.object_name());
}

}  // namespace ql::rt::qt
