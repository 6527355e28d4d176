// The Qt 6 Widgets front end of the window model: it draws the model's windows, forwards the
// user's actions to the model, runs the model's timers on QTimers and shows its message box.
//
// It only renders and forwards. All behaviour (handlers, lazy creation, what a close box does,
// the end of the program) lives in the model; the front end reads the model only through the
// layouts and the *_now() accessors, so it never creates a window by looking at it.
//
// Wiring, after a QApplication exists (declare the front end before the runtime and the windows,
// so that it outlives them):
//
//   QApplication app(argc, argv);
//   ql::rt::QtFrontEnd front_end;
//   ql::rt::Runtime runtime(front_end, front_end);  // attaches itself to the front end
//   ... build the windows, show the main window through runtime.dispatch(...) ...
//   if (front_end.ended()) return front_end.exit_code();  // start-up already ended the program
//   return app.exec();  // returns the exit code given to Runtime::end
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/model/controls.h"
#include "runtime/model/hosts.h"
#include "runtime/model/runtime.h"
#include "runtime/model/window.h"
#include "runtime/qt/window_view.h"

class QAction;
class QTimer;

namespace ql::rt {

class QtFrontEnd : public TimerHost, public MessageHost, public ModelObserver {
 public:
  QtFrontEnd();
  ~QtFrontEnd() override;
  QtFrontEnd(const QtFrontEnd&) = delete;
  QtFrontEnd& operator=(const QtFrontEnd&) = delete;

  // TimerHost: connects the front end to the runtime it serves (timer ticks go there) and
  // registers it as the runtime's observer. The application then ends only when the program ends:
  // closing the last window by itself no longer quits the event loop.
  void attach(Runtime& runtime) override;

  // TimerHost: one precise QTimer per model timer.
  void arm(Timer& timer, int interval_ms) override;
  void disarm(Timer& timer) override;

  // MessageHost: an application-modal QMessageBox with one OK button.
  void show_message(std::string_view caption, std::string_view prompt) override;

  // ModelObserver.
  void window_created(Window& window) override;
  void window_destroyed(Window& window) override;
  void window_visibility_changed(Window& window) override;
  void window_brought_to_front(Window& window) override;
  void control_changed(Control& control) override;
  void program_ended(int exit_code) override;

  // True once the program has ended; exit_code() is then what it ended with. main() checks it
  // before entering the event loop, for a program that ends during start-up.
  bool ended() const { return ended_; }
  int exit_code() const { return exit_code_; }

  // A one-line strip along the bottom edge of the program's main window, below its layout (the
  // layout keeps its size and its places), for something the user must always see, such as which
  // driver the panel runs on. `description` is what assistive technology says the strip is,
  // beside its text. May be set before the main window is created.
  void set_status_strip(std::string text, std::string description);
  // The strip's widget, nullptr while the main window has none.
  QWidget* status_strip() const;

  // The widgets of created windows; nullptr while the window (or control) has none.
  QWidget* widget(const Window& window) const;
  QWidget* widget(const Control& control) const;
  QAction* action(const MenuItem& item) const;
  // The QTimer that runs a model timer; nullptr when the timer has never been armed.
  const QTimer* timer(const Timer& timer) const;

 private:
  qt::WindowView* view(const Window& window) const;

  void show_status_strip(qt::WindowView& shown) const;

  Runtime* runtime_ = nullptr;
  std::optional<qt::StatusStrip> status_strip_;
  std::unordered_map<const Window*, std::unique_ptr<qt::WindowView>> views_;
  std::unordered_map<const Timer*, std::unique_ptr<QTimer>> timers_;
  // Widgets of destroyed windows that Qt has not deleted yet.
  std::vector<QPointer<QWidget>> released_;
  bool ended_ = false;
  int exit_code_ = 0;
};

}  // namespace ql::rt
