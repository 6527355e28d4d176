// The Interrupt window's layout: every control with its name, caption, place (twips) and font.
//
// The caption-less or too narrow boxes (the status indicators, the polarity boxes, the TC status)
// carry a tooltip, which the front end also gives them as their accessible name.
#include <memory>
#include <string>

#include "core/conversions.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/panel.h"

// GCC 12 warns about every designated initialiser that leaves a member to its default, which is
// how every layout here is written on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace ql {

namespace {

using rt::FontSpec;
using rt::Layout;

// The fonts shared by the controls below. Fractional sizes such as 9.75 and 8.25 are given as they
// stand; controls with no font use the runtime's default.
const FontSpec kArial9{.family = "Arial", .points = 9};
const FontSpec kArial975Bold{.family = "Arial", .points = 9.75, .bold = true};
const FontSpec kArial9Bold{.family = "Arial", .points = 9, .bold = true};
const FontSpec kArial825Bold{.family = "Arial", .points = 8.25, .bold = true};
const FontSpec kSansSerif12{.family = "MS Sans Serif", .points = 12};
const FontSpec kSansSerif825Bold{.family = "MS Sans Serif", .points = 8.25, .bold = true};

// The caption colour of Frame_status only.
constexpr rt::Rgb kBlack{0, 0, 0};

// Tops of the eight rows of the DIO mask boxes and the status indicators.
constexpr int kMaskTop[FrmInterrupt::kIrqBits] = {180, 480, 840, 1200, 1560, 1920, 2280, 2640};
// Both row tables hold kIrqBits entries indexed by bit, which the array factories below read as
// kMaskTop[i] and kStatusTop[i] for i from 0 to kIrqBits - 1.
constexpr int kStatusTop[FrmInterrupt::kIrqBits] = {200, 600, 960, 1320, 1680, 2040, 2400, 2760};

// Given only to the boxes that show read-back status (in_status and t_s1); the mask and polarity
// boxes, which write to the card, use the default style.
constexpr rt::CheckBoxStyle kIndicator{.indicator = true};

// Unlike the main window, no fixed place is given. The fixed dialog border, the missing taskbar
// entry and main = false mark it as a secondary window.
rt::WindowLayout interrupt_window_layout() {
  return {.name = "frm_Interrupt",
          .caption = "Interrupt",
          .client_width = 5160,
          .client_height = 5745,
          .place = std::nullopt,
          .border = rt::Border::FixedDialog,
          .show_in_taskbar = false,
          .main = false};
}

// "IN 03" for bit 3 of port 0.
std::string input_label(int bit) {
  // Only port 0 has interrupt inputs here, so the bit alone makes the number, padded to two
  // digits.
  return "IN " + format_text(bit, "00");
}

}  // namespace

// Members are built in their declaration order, and each frame is declared before the controls it
// contains. So &Frame1, &Frame2, &Frame_status, &Frame5, &Frame3 and &Frame4 point at frames that
// already exist when their contents take them as container.
FrmInterrupt::FrmInterrupt(Panel& panel)
    : rt::Window(panel.runtime(), interrupt_window_layout()),
      enable_irq(*this, {.name = "enable_irq",
                         .caption = "Enable_IRQ",
                         .place = {480, 360, 1545, 375},
                         .font = kArial975Bold}),
      link_status(*this, {.name = "link_status",
                          .caption = "Link_Status",
                          .place = {2640, 360, 195, 225},
                          .font = kArial9,
                          .visible = false}),
      Timer1(*this, {.name = "Timer1"}, 200, true),
      Exitdoor(*this, {.name = "Exitdoor",
                       .place = {4320, 5160, 615, 495},
                       .font = kArial9,
                       .tooltip = "Exit",
                       .picture = rt::Picture::Exit}),
      Frame1(*this, {.name = "Frame1",
                     .caption = "INTERRUPT",
                     .place = {120, 0, 4935, 5055},
                     .font = kSansSerif12}),
      Frame2(*this, {.name = "Frame2",
                     .caption = "DIO IRQ MASK",
                     .place = {120, 720, 1875, 3285},
                     .container = &Frame1,
                     .font = kArial9Bold}),
      dio_in(kIrqBits,
             [this](int i) {
               // Mask box i: caption "IN 0i", top from kMaskTop[i], all boxes sharing left 240 and
               // size 1545 x 375 inside Frame2.
               return std::make_unique<rt::CheckBox>(*this,
                                                     Layout{.name = "dio_in",
                                                            .index = i,
                                                            .caption = input_label(i),
                                                            .place = {240, kMaskTop[i], 1545, 375},
                                                            .container = &Frame2,
                                                            .font = kArial975Bold});
             }),
      Frame_status(*this, {.name = "Frame_status",
                           .caption = "STATUS",
                           .place = {2160, 720, 975, 3285},
                           .container = &Frame1,
                           .font = kArial825Bold,
                           .fore = kBlack}),
      in_status(kIrqBits,
                [this](int i) {
                  // Status indicator i carries no caption; its tooltip, for example "Status IN
                  // 05", names it. It is 195 twips wide, at the top taken from kStatusTop[i].
                  return std::make_unique<rt::CheckBox>(
                      *this,
                      Layout{.name = "in_status",
                             .index = i,
                             .place = {360, kStatusTop[i], 195, 225},
                             .container = &Frame_status,
                             .font = kArial9,
                             .tooltip = "Status " + input_label(i)},
                      kIndicator);
                }),
      Frame5(*this, {.name = "Frame5",
                     .caption = "Polarity",
                     .place = {3480, 720, 975, 3255},
                     .container = &Frame1,
                     .font = kSansSerif825Bold}),
      pol_1(kIrqBits,
            [this](int i) {
              // The polarity boxes step down by a fixed 360 twips; bit 7 sits at 240 + 360 * 7 =
              // 2760, inside Frame5's 3255 twips height. Every box shows "Check1" at 255 twips
              // wide, so only the tooltip tells them apart.
              return std::make_unique<rt::CheckBox>(
                  *this, Layout{.name = "pol_1",
                                .index = i,
                                .caption = "Check1",
                                .place = {360, 240 + 360 * i, 255, 255},
                                .container = &Frame5,
                                .tooltip = "Polarity " + input_label(i)});
            }),
      Frame3(*this, {.name = "Frame3",
                     .caption = "TC_MASK",
                     .place = {120, 4080, 1875, 735},
                     .container = &Frame1,
                     .font = kSansSerif825Bold}),
      tc1(*this, {.name = "tc1",
                  .caption = "TC",
                  .place = {240, 360, 855, 255},
                  .container = &Frame3,
                  .font = kSansSerif825Bold}),
      Frame4(*this, {.name = "Frame4",
                     .caption = "STATUS",
                     .place = {2160, 4080, 1035, 735},
                     .container = &Frame1,
                     .font = kSansSerif825Bold}),
      t_s1(*this,
           {.name = "t_s1",
            .caption = "Check2",
            .place = {360, 360, 255, 255},
            .container = &Frame4,
            .tooltip = "TC status"},
           kIndicator),
      panel_(panel) {
  // The handlers are connected only after every control and panel_ exist, since the handlers reach
  // both.
  wire_handlers();
}

}  // namespace ql
