// The main window's layout: every control with its name, caption, place (twips), font and colour.
#include <memory>
#include <string>

#include "core/conversions.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"

namespace ql {

namespace {

using rt::Layout;
using rt::Twips;

// Bit 0 of every port is drawn in green and the other bits in dark blue, marking where each port
// starts.
constexpr rt::Rgb kBitZeroGreen{0, 128, 0};
constexpr rt::Rgb kDarkBlue{0, 0, 128};

// Top-left corners of the six port frames: three columns, two rows.
constexpr Twips kPortFramePlace[kPortCount] = {
    {120, 720, 2895, 3315},   {120, 4200, 2895, 3315}, {3240, 720, 2895, 3315},
    {3240, 4200, 2895, 3315}, {6360, 720, 2895, 3315}, {6360, 4200, 2895, 3315},
};

// The "Debounce" labels of the six frames belong to the array Label1, whose member 2 is the
// "Card ID" label: frames 0 and 1 use members 0 and 1, frames 2 to 5 members 3 to 6.
constexpr int kDebounceLabelIndex[kPortCount] = {0, 1, 3, 4, 5, 6};

// The main window has a fixed size and place in twips, a single fixed border and a taskbar entry.
// It is the only layout here with main = true.
rt::WindowLayout main_window_layout() {
  return {.name = "frm_Main",
          .caption = "QL-60258 Test Program",
          .client_width = 9345,
          .client_height = 8490,
          .place = Twips{3315, 1320, 9345, 8490},
          .border = rt::Border::FixedSingle,
          .show_in_taskbar = true,
          .main = true};
}

// The point number is split into port and bit and written as decimal digits: point 13 is port 1,
// bit 5, giving "15"; point 47 gives "57".
std::string point_label(int point) {
  return format_text(10 * (point / 8) + point % 8, "00");
}

}  // namespace

// Members are built in their declaration order, so the FrPort frames exist before the debounce
// labels, selectors and point boxes that take &FrPort[p] as their container.
FrmMain::FrmMain(Panel& panel)
    : rt::Window(panel.runtime(), main_window_layout()),
      Label1_2(*this,
               {.name = "Label1", .index = 2, .caption = "Card ID", .place = {360, 240, 855, 285}}),
      ID(*this, {.name = "ID", .place = {1080, 240, 975, 300}}),
      LAddress(*this,
               {.name = "LAddress", .caption = "Address :", .place = {2400, 240, 2355, 255}}),
      IRQ_cnt(*this,
              {.name = "IRQ_cnt", .caption = "DIO IRQ Counter :", .place = {240, 7680, 2775, 255}}),
      Label2(*this, {.name = "Label2", .caption = "Error Code:", .place = {3600, 7680, 1455, 375}}),
      error(*this, {.name = "error", .caption = "0", .place = {5400, 7680, 3975, 375}}),
      IRQ_label(*this, {.name = "IRQ_label",
                        .caption = "DIO IRQ Status :0 (H)",
                        .place = {240, 8160, 2775, 255}}),
      chkAuto(*this, {.name = "chkAuto", .caption = "AUTO", .place = {7560, 8040, 645, 375}},
              {.push_button = true}),
      exit(*this,
           {.name = "exit",
            .place = {8520, 8040, 645, 375},
            .tooltip = "Exit",
            .picture = rt::Picture::Exit},
           {.cancel = true}),
      Timer1(*this, {.name = "Timer1"}, 200, true),
      Timer2(*this, {.name = "Timer2"}, 5000, false),
      tmrAuto(*this, {.name = "tmrAuto"}, 450, false),
      mFile(*this, {.name = "mFile", .caption = "&File"}),
      Quit(*this, {.name = "Quit", .caption = "&Quit"}, &mFile, "Ctrl+Q"),
      Interrupt(*this, {.name = "Interrupt", .caption = "Interrupt"}),
      Timer(*this, {.name = "Timer", .caption = "Timer"}),
      FrPort(kPortCount,
             [this](int p) {
               // Frames "Port0" to "Port5" take their place from kPortFramePlace.
               return std::make_unique<rt::Frame>(*this,
                                                  Layout{.name = "FrPort",
                                                         .index = p,
                                                         .caption = "Port" + std::to_string(p),
                                                         .place = kPortFramePlace[p]});
             }),
      DebounceLabel(kPortCount,
                    [this](int p) {
                      // The labels keep the name "Label1" with the indices from
                      // kDebounceLabelIndex, so index 2 stays with Label1_2, the "Card ID" label.
                      return std::make_unique<rt::Label>(
                          *this, Layout{.name = "Label1",
                                        .index = kDebounceLabelIndex[p],
                                        .caption = "Debounce",
                                        .place = {240, 360, 1095, 285},
                                        .container = &FrPort[static_cast<std::size_t>(p)]});
                    }),
      cboDebounce(kPortCount,
                  [this](int p) {
                    // The entry order is the code that cboDebounce_Click sends to the card, so the
                    // list must not be reordered.
                    return std::make_unique<rt::ListSelector>(
                        *this,
                        Layout{.name = "cboDebounce",
                               .index = p,
                               .place = {1200, 360, 1575, 345},
                               .container = &FrPort[static_cast<std::size_t>(p)]},
                        std::vector<std::string>{"No Debounce", "100 Hz", "200 Hz", "1 KHz"});
                  }),
      IOSwtich(kPortCount,
               [this](int p) {
                 return std::make_unique<rt::Label>(
                     *this, Layout{.name = "IOSwtich",
                                   .index = p,
                                   .caption = "I/O Mode",
                                   .place = {240, 840, 975, 285},
                                   .container = &FrPort[static_cast<std::size_t>(p)]});
               }),
      switch_(kPortCount,
              [this](int p) {
                // Named "switch" in the layout. Entry 0 is input mode and entry 1 output mode,
                // matching the bit values port() and selector_word() use.
                return std::make_unique<rt::ListSelector>(
                    *this,
                    Layout{.name = "switch",
                           .index = p,
                           .place = {1200, 840, 1575, 315},
                           .container = &FrPort[static_cast<std::size_t>(p)]},
                    std::vector<std::string>{"Input Mode", "Output Mode"});
              }),
      Inp(kPointCount,
          [this](int n) {
            // Input box n sits in frame n / 8 at row n % 8, starting at top 1320 and stepping 240
            // twips: bit 7 is at 2040. Only port 2's boxes start at left 240 rather than 360.
            const int p = n / kBitsPerPort;
            const int b = n % kBitsPerPort;
            return std::make_unique<rt::CheckBox>(
                *this,
                Layout{.name = "Inp",
                       .index = n,
                       .caption = "IN " + point_label(n),
                       .place = {p == 2 ? 240 : 360, 1320 + 240 * b, 975, 255},
                       .container = &FrPort[static_cast<std::size_t>(p)],
                       .fore = b == 0 ? kBitZeroGreen : kDarkBlue},
                rt::CheckBoxStyle{.indicator = true});
          }),
      OutP(kPointCount,
           [this](int n) {
             const int p = n / kBitsPerPort;
             const int b = n % kBitsPerPort;
             // The output boxes get no indicator style and sit at left 1680 in every frame, beside
             // the input indicators of the same row.
             return std::make_unique<rt::CheckBox>(
                 *this, Layout{.name = "OutP",
                               .index = n,
                               .caption = "OUT " + point_label(n),
                               .place = {1680, 1320 + 240 * b, 975, 255},
                               .container = &FrPort[static_cast<std::size_t>(p)],
                               .fore = b == 0 ? kBitZeroGreen : kDarkBlue});
           }),
      panel_(panel) {
  // The handlers are connected only once every control and panel_ are built.
  wire_handlers();
}

}  // namespace ql
