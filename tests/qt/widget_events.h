// What the Qt tests do to widgets and the event queue, the way a user or the event loop would.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWheelEvent>
#include <QWidget>

namespace ql::test {

// Deletes the widgets Qt was asked to delete later, so that no window of one test lingers into
// the next.
inline void flush_deferred_deletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Turns the mouse wheel over the middle of the widget by whole notches (positive: away from the
// user, which moves a list up).
inline void turn_wheel(QWidget& widget, int notches) {
  const QPointF centre = QRectF(widget.rect()).center();
  QWheelEvent wheel(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&widget, &wheel);
}

// A point inside the box of a check box, where a user would click it.
inline QPoint on_the_box(const QWidget& widget) {
  return QPoint(6, widget.height() / 2);
}

}  // namespace ql::test
