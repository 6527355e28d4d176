#include "runtime/qt/qt_front_end.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "runtime/qt/window_view.h"

namespace ql::rt {

namespace {
QString from_view(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

QtFrontEnd::QtFrontEnd() = default;

QtFrontEnd::~QtFrontEnd() {
  // Timers first: none may fire into a model that is going away.
  for (auto& [model_timer, qtimer] : timers_) qtimer->stop();
  views_.clear();
  for (QPointer<QWidget>& widget : released_) delete widget.data();
}

void QtFrontEnd::attach(Runtime& runtime) {
  runtime_ = &runtime;
  runtime.set_observer(this);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    app->setQuitOnLastWindowClosed(false);
  }
}

void QtFrontEnd::arm(Timer& timer, int interval_ms) {
  std::unique_ptr<QTimer>& qtimer = timers_[&timer];
  if (!qtimer) {
    qtimer = std::make_unique<QTimer>();
    qtimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(qtimer.get(), &QTimer::timeout, qtimer.get(), [this, &timer] {
      if (runtime_) runtime_->timer_due(timer);
    });
  }
  // start() restarts a running timer with a fresh interval from now.
  qtimer->start(interval_ms);
}

void QtFrontEnd::disarm(Timer& timer) {
  // The QTimer is kept: a tick handler may switch its own timer off while the QTimer is
  // delivering that tick.
  if (auto found = timers_.find(&timer); found != timers_.end()) found->second->stop();
}

void QtFrontEnd::show_message(std::string_view caption, std::string_view prompt) {
  QMessageBox box(QMessageBox::NoIcon, from_view(caption), from_view(prompt), QMessageBox::Ok);
  box.setObjectName("message_box");
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void QtFrontEnd::window_created(Window& window) {
  auto& shown = views_[&window];
  shown = std::make_unique<qt::WindowView>(window);
  show_status_strip(*shown);
}

void QtFrontEnd::set_status_strip(std::string text, std::string description) {
  status_strip_ =
      qt::StatusStrip{QString::fromStdString(text), QString::fromStdString(description)};
  for (auto& [window, shown] : views_) show_status_strip(*shown);
}

void QtFrontEnd::show_status_strip(qt::WindowView& shown) const {
  if (status_strip_ && shown.window().layout().main) shown.show_status_strip(*status_strip_);
}

QWidget* QtFrontEnd::status_strip() const {
  for (const auto& [window, shown] : views_) {
    if (QWidget* strip = shown->status_strip()) return strip;
  }
  return nullptr;
}

void QtFrontEnd::window_destroyed(Window& window) {
  auto node = views_.extract(&window);
  // The close box that destroyed the window is still handling its event.
  if (node.empty()) return;
  std::erase_if(released_, [](const QPointer<QWidget>& widget) { return widget.isNull(); });
  if (QWidget* top = node.mapped()->release_later()) released_.emplace_back(top);
}

void QtFrontEnd::window_visibility_changed(Window& window) {
  if (qt::WindowView* shown = view(window)) shown->show_visibility();
}

void QtFrontEnd::window_brought_to_front(Window& window) {
  if (qt::WindowView* shown = view(window)) shown->bring_to_front();
}

void QtFrontEnd::control_changed(Control& control) {
  if (qt::WindowView* shown = view(control.window())) shown->show_state(control);
}

void QtFrontEnd::program_ended(int exit_code) {
  ended_ = true;
  exit_code_ = exit_code;
  for (auto& [model_timer, qtimer] : timers_) qtimer->stop();
  // Hidden, not closed: a close would go back to the model as the user's close box. The widgets
  // are deleted with the front end.
  for (auto& [window, shown] : views_) shown->hide();
  // Before the event loop has started there is no loop to leave (main() asks ended()); exiting
  // then would make every later local event loop, such as a message box's, return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exit_code);
}

QWidget* QtFrontEnd::widget(const Window& window) const {
  qt::WindowView* shown = view(window);
  return shown ? shown->top() : nullptr;
}

QWidget* QtFrontEnd::widget(const Control& control) const {
  qt::WindowView* shown = view(control.window());
  return shown ? shown->widget(control) : nullptr;
}

QAction* QtFrontEnd::action(const MenuItem& item) const {
  qt::WindowView* shown = view(item.window());
  return shown ? shown->action(item) : nullptr;
}

const QTimer* QtFrontEnd::timer(const Timer& timer) const {
  auto found = timers_.find(&timer);
  return found == timers_.end() ? nullptr : found->second.get();
}

qt::WindowView* QtFrontEnd::view(const Window& window) const {
  auto found = views_.find(&window);
  return found == views_.end() ? nullptr : found->second.get();
}

}  // namespace ql::rt
