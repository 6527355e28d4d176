// How the model's layout looks on screen: twips to pixels, fonts, colours, alignment, pictures
// and the names assistive technology reads out.
#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>
#include <string>

#include "runtime/model/control.h"

class QStyle;
class QWidget;

namespace ql::rt::qt {

// The layouts are drawn at 15 twips to a device-independent pixel (96 dots per inch).
inline constexpr int kTwipsPerPixel = 15;

int to_pixels(int twips);
QRect to_pixels(const Twips& place);
QSize client_size_in_pixels(int width_twips, int height_twips);

QString to_qt(const std::string& text);

// A complete font for one control: the application's default with the layout's family, size and
// weight laid over it. Every property counts as set, so a control never inherits the font of the
// frame it sits in (a frame's bold caption font does not make its boxes bold).
QFont font_for(const FontSpec& wanted);

// Text and background colours from the layout; a background colour also makes the widget paint
// its own background.
void apply_colours(QWidget& widget, const Layout& layout);

// Labels draw their text from the top, the other controls centre it vertically.
Qt::Alignment label_alignment(Align align);
Qt::Alignment field_alignment(Align align);

// The standard icon that stands for a picture; a null icon for Picture::None.
QIcon picture_icon(Picture picture, const QStyle& style);

// A caption without its '&' mnemonic markers ("&Quit" -> "Quit", "A && B" -> "A & B").
QString without_mnemonics(const std::string& caption);

// What a screen reader calls the control: its caption, or for a control drawn without one (a
// picture button, a bare indicator box) its tooltip, else its object name.
QString accessible_name_of(const Control& control);

}  // namespace ql::rt::qt
