// The operator of a long run. It works the panel through its widgets, the way a person at the
// screen would (mouse clicks on boxes and buttons, keys typed into text boxes, entries picked from
// lists, menu entries), on a timer of the event loop: first the set-up, then the same minute of
// work over and over until the time is up, then the exit button.
//
// The set-up: card 0's timer/counter at time constant 0, the fastest the card delivers interrupts
// (a terminal count every microsecond; the card holds the next request until the routine has read
// its status), with its TC and DIO interrupts on; card 1 at time constant 65536, the fastest the
// interrupt-rate warning lets the operator start with interrupts on, and AUTO walking on it.
// Each minute the operator then toggles mask and polarity boxes, reads TC registers, slows card
// 1 down and speeds it up again, stops card 0 for a quiet spell and restarts it, hides and shows
// the windows, and picks the cards in turn, releasing AUTO while card 0 is picked.
//
// A message box is not expected: one that comes up is counted, its text kept, and closed.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runtime/model/controls.h"
#include "runtime/qt/qt_front_end.h"
#include "windows/panel.h"

namespace ql::soak {

class SoakOperator {
 public:
  // `before_exit` runs once the time is up, just before the operator presses the exit button.
  SoakOperator(Panel& panel, rt::QtFrontEnd& front_end, std::chrono::seconds duration,
               std::function<void()> before_exit);

  void start();

  std::uint64_t actions() const { return actions_; }
  std::uint64_t cycles() const { return cycles_; }
  // Actions that found no widget to act on (a window that had none).
  std::uint64_t missed() const { return missed_; }
  const std::vector<std::string>& message_boxes() const { return message_boxes_; }

 private:
  struct Step {
    int at_ms;
    std::function<void()> act;
  };

  void tick();
  void close_message_box();
  std::vector<Step> set_up();
  std::vector<Step> one_minute();

  // What a person does to the widgets.
  void click(const rt::Control& control);
  void tick_box(const rt::CheckBox& box, bool ticked);
  void choose(const rt::Control& list, int index);
  void type(const rt::TextBox& box, const QString& text, bool enter);
  void menu(const rt::MenuItem& item);
  void pick_card(int list_index);
  void auto_walk(bool on);
  // Counts an action on what was found to act on, or a miss when nothing was.
  template <typename Target>
  Target* counted(Target* found) {
    ++(found != nullptr ? actions_ : missed_);
    return found;
  }

  Panel& panel_;
  rt::QtFrontEnd& front_end_;
  const std::chrono::seconds duration_;
  std::function<void()> before_exit_;
  QTimer timer_;
  QElapsedTimer clock_;
  std::vector<Step> set_up_;
  std::vector<Step> minute_;
  std::size_t next_set_up_ = 0;
  std::size_t next_in_minute_ = 0;
  std::int64_t minute_start_ms_ = 0;
  bool finished_ = false;
  std::uint64_t actions_ = 0;
  std::uint64_t cycles_ = 0;
  std::uint64_t missed_ = 0;
  std::vector<std::string> message_boxes_;
};

}  // namespace ql::soak
