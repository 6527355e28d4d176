// What the Qt tests do to widgets and the event queue, the way a user or the event loop would.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPoint>
#include <QWidget>

namespace ql::test {

// Deletes the widgets Qt was asked to delete later, so that no window of one test lingers into
// the next.
inline void flush_deferred_deletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A point inside the box of a check box, where a user would click it.
inline QPoint on_the_box(const QWidget& widget) {
  return QPoint(6, widget.height() / 2);
}

}  // namespace ql::test
