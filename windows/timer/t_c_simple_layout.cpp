// The Timer window's layout: every control with its name, caption, place (twips), font and colour.
#include <string>
#include <vector>

#include "windows/panel.h"
#include "windows/timer/t_c_simple.h"

namespace ql {

namespace {

// Colours as red, green and blue parts from 0 to 255: yellow on black marks the counter and its
// heading, red the preload warning and the Stop button, green the Start button.
constexpr rt::Rgb kBlack{0, 0, 0};
constexpr rt::Rgb kYellow{255, 255, 0};
constexpr rt::Rgb kRed{255, 0, 0};
constexpr rt::Rgb kGreen{0, 255, 0};

// The running counter stands out in large bold digits; the two status lines at the bottom are
// small print.
const rt::FontSpec kCounterFont{.family = "", .points = 14, .bold = true};
// Used by TC_label and tc_irq, the two status lines placed outside Frame1_0: the frame starts at
// 120 and is 7905 high, so it ends at 8025, and TC_label starts below it at 8160.
const rt::FontSpec kSmallFont{.family = "", .points = 7, .bold = false};

// Ten characters are just enough for the largest time constant, 4294967295. This is the limit of
// both reload_value0 and text_tc_data, so a longer text reaches either box only from a program.
constexpr int kPreloadDigits = 10;  // 4294967295
// The tick of Timer1, whose handler refreshes the TC interrupt count, the running counter and the
// period. Each tick makes two QL60258_TC_read calls, so the monitor reads the card twenty times a
// second.
constexpr int kMonitorIntervalMs = 100;

// The client height of 9165 leaves room below Frame1_0 for the status lines and the exit button:
// chk_exit starts at 8640 and is 435 high, so it ends at 9075.
rt::WindowLayout timer_window_layout() {
  return {.name = "t_c_simple",
          .caption = "Timer",
          .client_width = 4755,
          .client_height = 9165,
          .place = std::nullopt,
          .border = rt::Border::FixedSingle,
          .show_in_taskbar = true,
          .main = false};
}

}  // namespace

// Members are built in the order they are declared. Each control gets a container pointer to a
// frame built before it, so Frame1_0 and Frame2 must stay declared ahead of the controls they
// hold. The list index of set_tc is cast to the register number in the TC_read and TC_set calls,
// so its three names must keep the driver's register order. reload_value0 starts at 65536, the
// lowest preload allowed with TC interrupts on, until Load reads the card's value. panel_ is set
// last; only the handlers use it.
TcSimple::TcSimple(Panel& panel)
    : rt::Window(panel.runtime(), timer_window_layout()),
      Frame1_0(
          *this,
          {.name = "Frame1", .index = 0, .caption = "Timer ", .place = {120, 120, 4605, 7905}}),
      Label1_4(*this, {.name = "Label1",
                       .index = 4,
                       .caption = "Current counter",
                       .place = {0, 240, 4455, 255},
                       .container = &Frame1_0,
                       .fore = kYellow,
                       .back = kBlack,
                       .align = rt::Align::Center}),
      Txt_current0(*this, {.name = "Txt_current0",
                           .caption = "0",
                           .place = {0, 480, 4455, 375},
                           .container = &Frame1_0,
                           .font = kCounterFont,
                           .fore = kYellow,
                           .back = kBlack,
                           .align = rt::Align::Center}),
      Label4(*this,
             {.name = "Label4",
              .caption = "Warning:To preload system hanged , use time constant greater than 65535",
              .place = {120, 840, 3495, 1095},
              .container = &Frame1_0,
              .fore = kRed}),
      Label3(*this, {.name = "Label3",
                     .caption = "Current Value",
                     .place = {120, 1920, 1695, 345},
                     .container = &Frame1_0}),
      reload_value0(*this,
                    {.name = "reload_value0",
                     .place = {1800, 1920, 1485, 345},
                     .container = &Frame1_0,
                     .align = rt::Align::Right},
                    "65536", kPreloadDigits),
      Cmd_set0(*this, {.name = "Cmd_set0",
                       .caption = "Set timer",
                       .place = {3360, 1800, 1125, 495},
                       .container = &Frame1_0}),
      Label2(*this, {.name = "Label2",
                     .caption = "Period T=(time constant+1)*1us",
                     .place = {240, 2400, 3615, 375},
                     .container = &Frame1_0}),
      t(*this,
        {.name = "t", .caption = "T=", .place = {240, 2880, 2775, 495}, .container = &Frame1_0}),
      start_tc(*this, {.name = "start_tc",
                       .caption = "Start TC",
                       .place = {1920, 3840, 1095, 735},
                       .container = &Frame1_0,
                       .back = kGreen}),
      stop_tc(*this, {.name = "stop_tc",
                      .caption = "Stop TC",
                      .place = {3240, 3840, 1095, 735},
                      .container = &Frame1_0,
                      .back = kRed}),
      Frame2(*this, {.name = "Frame2",
                     .caption = "TC",
                     .place = {120, 4560, 4215, 2415},
                     .container = &Frame1_0}),
      Index(*this, {.name = "Index",
                    .caption = "Index",
                    .place = {120, 240, 1335, 255},
                    .container = &Frame2}),
      set_tc(*this, {.name = "set_tc", .place = {120, 600, 2055, 420}, .container = &Frame2},
             std::vector<std::string>{"TC_CONTROL", "PRELOAD", "TIMER"}),
      com_read_tc(*this, {.name = "com_read_tc",
                          .caption = "Read_TC",
                          .place = {2760, 600, 1335, 495},
                          .container = &Frame2}),
      Label1_0(*this, {.name = "Label1",
                       .index = 0,
                       .caption = "Value",
                       .place = {120, 1080, 1335, 255},
                       .container = &Frame2}),
      text_tc_data(*this,
                   {.name = "text_tc_data",
                    .place = {120, 1440, 2055, 375},
                    .container = &Frame2,
                    .align = rt::Align::Right},
                   "0", kPreloadDigits),
      com_set_tc(*this, {.name = "com_set_tc",
                         .caption = "Set_TC",
                         .place = {2760, 1440, 1335, 495},
                         .container = &Frame2}),
      clear(*this, {.name = "clear",
                    .caption = "Clear",
                    .place = {3240, 7080, 975, 615},
                    .container = &Frame1_0}),
      Timer1(*this, {.name = "Timer1", .container = &Frame1_0}, kMonitorIntervalMs, true),
      TC_label(*this, {.name = "TC_label",
                       .caption = "TC Counter:",
                       .place = {120, 8160, 1695, 255},
                       .font = kSmallFont}),
      tc_irq(*this, {.name = "tc_irq",
                     .caption = "TC IRQ Status : 0 (H)",
                     .place = {120, 8640, 1695, 255},
                     .font = kSmallFont}),
      chk_exit(*this,
               {.name = "chk_exit",
                .place = {3960, 8640, 615, 435},
                .tooltip = "Exit",
                .picture = rt::Picture::Exit},
               {.push_button = true}),
      panel_(panel) {
  // Comes after every control exists, because each handler captures this and names a control
  // member.
  wire_handlers();
}

}  // namespace ql
