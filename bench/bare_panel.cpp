// The baseline of the idle measurement (idle_bench): a bare Qt Widgets program of the panel's
// shape and nothing else. Three top-level windows with about the panel's widgets at the panel's
// places (the main window with its menu bar, status strip, card selector and six port frames of
// 16 check boxes each, shown; the Interrupt and Timer windows built and hidden, as after the
// panel's start-up), the editable card selector holding the keyboard focus (its text cursor
// blinks), and the panel's three periodic timers (200 ms, 200 ms, 100 ms) with empty handlers.
// No driver, no window model: what any Qt program of this shape costs.
//
//   build/release/bench/bare_panel
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// The panel lays its windows out in twips and draws 15 of them to a pixel.
int px(int twips) {
  // Integer division truncates, so 9345 twips gives 623 pixels, and any value under 15 twips gives
  // 0.
  return twips / 15;
}

// Converts all four values, so twips (360, 240, 855, 285) become the pixel rectangle (24, 16, 57,
// 19).
QRect place(int left, int top, int width, int height) {
  return {px(left), px(top), px(width), px(height)};
}

// Sets the geometry and returns the same pointer, so a widget can be built, placed and set up
// further in one expression; its Qt parent still owns it.
template <typename Widget>
Widget* put(Widget* widget, const QRect& where) {
  widget->setGeometry(where);
  return widget;
}

// Plain-text format keeps Qt from treating the text as rich text, and word wrap lets long text
// such as the Timer window's warning break inside the label's fixed rectangle.
QLabel* label(QWidget* parent, const QString& text, const QRect& where) {
  auto* made = put(new QLabel(text, parent), where);
  made->setTextFormat(Qt::PlainText);
  made->setWordWrap(true);
  return made;
}

// The items are added before the index is set, so the index names an existing entry: 1 in the
// debounce list selects "100 Hz".
QComboBox* list(QWidget* parent, const QStringList& entries, int current, const QRect& where) {
  auto* made = put(new QComboBox(parent), where);
  made->addItems(entries);
  made->setCurrentIndex(current);
  return made;
}

// Only the WindowText role changes, which colours the check box's text; every other role keeps the
// value the widget already had.
QCheckBox* box(QWidget* parent, const QString& text, const QRect& where, QColor colour) {
  auto* made = put(new QCheckBox(text, parent), where);
  QPalette palette = made->palette();
  palette.setColor(QPalette::WindowText, colour);
  made->setPalette(palette);
  return made;
}

// Joins the two decimal numbers, so port 3 bit 5 gives "35"; the result has two digits only while
// both are below 10, which the loops here keep (p < 6, b < 8).
QString two_digits(int port, int bit) {
  return QString::number(port) + QString::number(bit);
}

// Every widget below is parented to the window, so destroying the struct frees them; selector is
// kept so main can give it the keyboard focus after showing the window.
struct MainShape {
  QMainWindow window;
  QComboBox* selector = nullptr;

  MainShape() {
    window.setWindowTitle("QL-60258 Test Program");
    QMenu* file = window.menuBar()->addMenu("&File");
    QAction* quit = file->addAction("&Quit");
    quit->setShortcut(QKeySequence("Ctrl+Q"));
    QObject::connect(quit, &QAction::triggered, &QApplication::quit);
    window.menuBar()->addAction("Interrupt");
    window.menuBar()->addAction("Timer");
    // The label is made without a parent; addPermanentWidget reparents it to the status bar, and
    // the stretch of 1 lets it take the strip's free width.
    auto* strip = new QLabel("Simulated cards: 0, 1 (no hardware is driven)");
    window.statusBar()->addPermanentWidget(strip, 1);
    window.statusBar()->setSizeGripEnabled(false);

    auto* client = new QWidget(&window);
    // A fixed 623 x 566 pixel client widget fixes the size of the main window's central area.
    client->setFixedSize(px(9345), px(8490));
    window.setCentralWidget(client);
    label(client, "Card ID", place(360, 240, 855, 285));
    selector = put(new QComboBox(client), place(1080, 240, 975, 300));
    // An editable combo box has a line edit, whose cursor blinks while it has focus; NoInsert
    // keeps typed text out of the item list, and the edit text "1" is shown without matching
    // either item (" 0", " 1").
    selector->setEditable(true);
    selector->setInsertPolicy(QComboBox::NoInsert);
    selector->addItems({" 0", " 1"});
    selector->setEditText("1");
    label(client, "Address : D900-D9FF(H)", place(2400, 240, 2355, 255));
    label(client, "DIO IRQ Counter :  0", place(240, 7680, 2775, 255));
    label(client, "Error Code:", place(3600, 7680, 1455, 375));
    label(client, "0", place(5400, 7680, 3975, 375));
    label(client, "IRQ Status : 0 (H)", place(240, 8160, 2775, 255));
    auto* automatic = put(new QPushButton("AUTO", client), place(7560, 8040, 645, 375));
    automatic->setCheckable(true);
    auto* exit = put(new QPushButton(client), place(8520, 8040, 645, 375));
    exit->setIcon(exit->style()->standardIcon(QStyle::SP_DialogCloseButton));

    // Columns are 3120 twips (208 px) apart and rows 3480 twips (232 px), so ports 0 and 1 share
    // the left column, 2 and 3 the middle, 4 and 5 the right.
    const QRect frames[6] = {place(120, 720, 2895, 3315),  place(120, 4200, 2895, 3315),
                             place(3240, 720, 2895, 3315), place(3240, 4200, 2895, 3315),
                             place(6360, 720, 2895, 3315), place(6360, 4200, 2895, 3315)};
    for (int p = 0; p < 6; ++p) {
      auto* frame = put(new QGroupBox("Port" + QString::number(p), client), frames[p]);
      label(frame, "Debounce", place(240, 360, 1095, 285));
      list(frame, {"No Debounce", "100 Hz", "200 Hz", "1 KHz"}, 1, place(1200, 360, 1575, 345));
      label(frame, "I/O Mode", place(240, 840, 975, 285));
      list(frame, {"Input Mode", "Output Mode"}, 0, place(1200, 840, 1575, 315));
      // Each bit makes an IN and a Reg box, so each frame holds 16 and the six frames 96; rows
      // step 240 twips (16 px) from 1320 twips (88 px).
      for (int b = 0; b < 8; ++b) {
        // Bit 0's boxes are drawn in green and bits 1 to 7 in navy.
        const QColor colour = b == 0 ? QColor(0, 128, 0) : QColor(0, 0, 128);
        // Port 2's IN column starts at 240 twips (16 px), while the other ports' start at 360
        // twips (24 px).
        box(frame, "IN " + two_digits(p, b), place(p == 2 ? 240 : 360, 1320 + 240 * b, 975, 255),
            colour);
        box(frame, "Reg " + two_digits(p, b), place(1680, 1320 + 240 * b, 975, 255), colour);
      }
    }
  }
};

// Built and never shown; its child widgets exist as the hidden window's contents.
struct InterruptShape {
  QWidget window;

  InterruptShape() {
    window.setWindowTitle("Interrupt");
    window.setFixedSize(px(5160), px(5745));
    // Enable_IRQ and Exit are children of the window, not of the group box, so their places count
    // from the window's corner; Exit at 5160 twips sits below the box, which ends at 5055.
    auto* outer = put(new QGroupBox("INTERRUPT", &window), place(120, 0, 4935, 5055));
    put(new QCheckBox("Enable_IRQ", &window), place(480, 360, 1545, 375));
    put(new QPushButton("Exit", &window), place(4320, 5160, 615, 495));
    auto* mask = put(new QGroupBox("DIO IRQ MASK", outer), place(120, 720, 1875, 3285));
    auto* status = put(new QGroupBox("STATUS", outer), place(2160, 720, 975, 3285));
    auto* polarity = put(new QGroupBox("Polarity", outer), place(3480, 720, 975, 3255));
    for (int i = 0; i < 8; ++i) {
      // Each of the 8 rows, 360 twips (24 px) apart, holds a mask, a status and a polarity box;
      // only the mask boxes carry text.
      put(new QCheckBox("IN 0" + QString::number(i), mask), place(240, 240 + 360 * i, 1545, 375));
      put(new QCheckBox(status), place(360, 240 + 360 * i, 195, 225));
      put(new QCheckBox(polarity), place(360, 240 + 360 * i, 255, 255));
    }
    auto* tc_mask = put(new QGroupBox("TC_MASK", outer), place(120, 4080, 1875, 735));
    put(new QCheckBox("TC", tc_mask), place(240, 360, 855, 255));
    auto* tc_status = put(new QGroupBox("STATUS", outer), place(2160, 4080, 1035, 735));
    put(new QCheckBox(tc_status), place(360, 360, 255, 255));
  }
};

// Built and never shown, like the Interrupt window.
struct TimerShape {
  QWidget window;

  TimerShape() {
    window.setWindowTitle("Timer");
    window.setFixedSize(px(4755), px(9165));
    auto* frame = put(new QGroupBox("Timer ", &window), place(120, 120, 4605, 7905));
    label(frame, "Current counter", place(0, 240, 4455, 255));
    label(frame, "0", place(0, 480, 4455, 375));
    label(frame, "Warning:To preload system hanged , use time constant greater than 65535",
          place(120, 840, 3495, 1095));
    label(frame, "Current Value", place(120, 1920, 1695, 345));
    put(new QLineEdit("0", frame), place(1800, 1920, 1485, 345));
    put(new QPushButton("Set timer", frame), place(3360, 1800, 1125, 495));
    label(frame, "Period T=(time constant+1)*1us", place(240, 2400, 3615, 375));
    label(frame, "T =0.0000S", place(240, 2880, 2775, 495));
    put(new QPushButton("Start TC", frame), place(1920, 3840, 1095, 735));
    put(new QPushButton("Stop TC", frame), place(3240, 3840, 1095, 735));
    auto* registers = put(new QGroupBox("TC", frame), place(120, 4560, 4215, 2415));
    label(registers, "Index", place(120, 240, 1335, 255));
    list(registers, {"TC_CONTROL", "PRELOAD", "TIMER"}, 0, place(120, 600, 2055, 420));
    put(new QPushButton("Read_TC", registers), place(2760, 600, 1335, 495));
    label(registers, "Value", place(120, 1080, 1335, 255));
    put(new QLineEdit(registers), place(120, 1440, 2055, 375));
    put(new QPushButton("Set_TC", registers), place(2760, 1440, 1335, 495));
    // Clear, the two counter labels and Exit are children of the window, below the Timer frame,
    // which ends at 8025 twips.
    put(new QPushButton("Clear", &window), place(3240, 7080, 975, 615));
    label(&window, "TC Counter :  0", place(120, 8160, 1695, 255));
    label(&window, "TC IRQ Status :0 (H)", place(120, 8640, 1695, 255));
    put(new QCheckBox("Exit", &window), place(3960, 8640, 615, 435));
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // SIGTERM (the idle measurement's way to end a run) ends the program as the panel's does.
  std::signal(SIGTERM, [](int) { std::_Exit(0); });

  // Declared after the application, so they are destroyed before it at the end of main.
  MainShape main_window;
  InterruptShape interrupt_window;
  TimerShape timer_window;

  // Each QTimer lives on the heap, so growing the vector moves only the pointers, never the timers
  // themselves.
  std::vector<std::unique_ptr<QTimer>> timers;
  for (const int interval : {200, 200, 100}) {
    auto& timer = timers.emplace_back(std::make_unique<QTimer>());
    // A precise timer keeps to millisecond accuracy instead of letting Qt shift its timeouts by up
    // to 5% as a coarse timer may.
    timer->setTimerType(Qt::PreciseTimer);
    // The handler is empty, but each timeout still wakes the event loop and dispatches the signal.
    QObject::connect(timer.get(), &QTimer::timeout, [] {});
    timer->start(interval);
  }

  // Raising and activating the window makes it the active window, so the selector's setFocus takes
  // effect and its text cursor blinks.
  main_window.window.show();
  main_window.window.raise();
  main_window.window.activateWindow();
  main_window.selector->setFocus();
  // Runs until Quit ends the event loop; on SIGTERM the handler's _Exit ends the process without
  // running destructors.
  return QApplication::exec();
}
