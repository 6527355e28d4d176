// The main window's handlers and procedures.
#include "windows/main/frm_main.h"

#include <string>

#include "base/scope_exit.h"
#include "core/conversions.h"
#include "core/status.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/panel.h"
#include "windows/timer/t_c_simple.h"

namespace ql {

namespace {

// "Address : D800-D8FF(H)"
std::string address_caption(std::int32_t first, std::int32_t second) {
  return "Address : " + hex_text(first) + "-" + hex_text(second) + "(H)";
}

// Points are numbered in decimal by port and bit: port 1 bit 3 gives "13", port 5 bit 7 gives
// "57".
std::string point_label(int port, int bit) {
  return format_text(10 * port + bit, "00");
}

}  // namespace

// exit and Quit both end the run through quit_sequence(0). The Interrupt and Timer menu items show
// the panel's windows, and the array handlers receive the member's index.
void FrmMain::wire_handlers() {
  Timer1.on_tick = [this] { Timer1_Timer(); };
  Timer2.on_tick = [this] { Timer2_Timer(); };
  tmrAuto.on_tick = [this] { tmrAuto_Timer(); };
  chkAuto.on_click = [this] { chkAuto_Click(); };
  ID.on_click = [this] { ID_Click(); };
  exit.on_click = [this] { quit_sequence(0); };
  Quit.on_click = [this] { quit_sequence(0); };
  Interrupt.on_click = [this] { panel_.interrupt().show(); };
  Timer.on_click = [this] { panel_.timer().show(); };
  switch_.on_click([this](int index) { switch_Click(index); });
  cboDebounce.on_click([this](int port) { cboDebounce_Click(port); });
  OutP.on_click([this](int point) { OutP_Click(point); });
}

// ---- Start-up and the end of the program

void FrmMain::Load() {
  // Runs first: it initialises the driver and fills ID, so panel_.selected() names a card before
  // the configuration read below.
  find_cards();

  for (auto& selector : cboDebounce) selector->set_list_index(1);  // "100 Hz"
  IO();

  std::int16_t word = 0;
  const StatusCode status =
      to_status(panel_.driver().QL60258_config_read(panel_.selected().card, &word));
  // A refused configuration read shows the error text and ends the run with kExitConfigReadFailed.
  if (status != 0) {
    panel_.runtime().message_box(error_text(status));
    panel_.runtime().end(kExitConfigReadFailed);
  }
  // port() writes the word back to the card only when the mode selectors did not already show it.
  port(word);

  scan_inputs();

  // Sets the output word of each of the six ports to 0; the statuses are not checked.
  for (std::int16_t p = 0; p < kPortCount; ++p) {
    panel_.driver().QL60258_port_set(panel_.selected().card, p, 0);
  }

  // The first touch of the Interrupt window creates it (hidden); its Load reads the card's
  // interrupt settings and creates the Timer window in turn.
  static_cast<void>(panel_.interrupt().t_s1.value());
}

void FrmMain::Unload() {
  quit_sequence(0);
}

void FrmMain::quit_sequence(int exit_code) {
  // The close status is handed to the panel before the runtime ends the run.
  panel_.set_close_status(panel_.driver().QL60258_close());
  panel_.runtime().end(exit_code);
}

void FrmMain::find_cards() {
  Global& g = panel_.global();
  const StatusCode status = to_status(panel_.driver().QL60258_initial());
  g.last_status = status;
  // A failed initialisation ends the run with kExitDriverInitFailed after the message box.
  if (status != 0) {
    panel_.runtime().message_box(error_text(status));
    quit_sequence(kExitDriverInitFailed);
  }

  // Probes every card number from 0 to kHighestCardNo; a number whose info call fails is skipped.
  // Each card found is added to ID and then becomes its text and address, so after the loop the
  // highest-numbered card present is the one selected.
  for (CardNo n = 0; n <= kHighestCardNo; ++n) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (panel_.driver().QL60258_info(n, &first, &second) != 0) continue;
    ID.add_item(dec_text(std::int64_t{n}));
    ID.set_text(plain_dec_text(std::int64_t{n}));
    LAddress.set_caption(address_caption(first, second));
  }

  // Taken from the selector, so it follows whatever card the loop left selected.
  g.card_no = panel_.selected().card;
}

// ---- Input monitor

void FrmMain::scan_inputs() {
  Global& g = panel_.global();
  // One cell for the whole scan: a read that fails and leaves it alone shows the previous point.
  std::int16_t state = 0;
  // Point n is port n / 8, bit n % 8; for example n = 13 reads port 1 bit 5. Each status is stored
  // and passed to error_code, which shows only nonzero ones. Any nonzero state ticks the box.
  for (int n = 0; n < kPointCount; ++n) {
    const auto p = static_cast<std::int16_t>(n / kBitsPerPort);
    const auto b = static_cast<std::int16_t>(n % kBitsPerPort);
    const StatusCode status =
        to_status(panel_.driver().QL60258_point_read(panel_.selected().card, p, b, &state));
    g.last_status = status;
    panel_.interrupt().error_code(status);
    Inp[static_cast<std::size_t>(n)].set_value(state == 0 ? 0 : 1);
  }
}

void FrmMain::Timer1_Timer() {
  scan_inputs();
  // Refreshed on every Timer1 tick, together with the input scan.
  const std::int32_t count = load_slot(panel_.global().dio_irq_count, panel_.selected().slot);
  IRQ_cnt.set_caption({"DIO IRQ Counter : ", dec_text(std::int64_t{count})});
}

// Timer2 is started by error_code; this single tick puts the label back to "0" and stops the
// timer, so an error text stays up for one interval.
void FrmMain::Timer2_Timer() {
  error.set_caption("0");
  Timer2.set_enabled(false);
}

// ---- Port modes, debounce and output points

void FrmMain::port(std::int16_t word) {
  // The card has six ports: bits 6 to 15 of a word name no port and are left out. A negative word
  // is taken by its bit pattern like any other.
  const auto bits = static_cast<unsigned>(static_cast<std::uint16_t>(word));
  bool changed = false;
  {
    applying_port_ = true;
    // The guard clears applying_port_ on every way out of this block, so switch_Click only ignores
    // the changes port() itself makes.
    const ScopeExit applied([this] { applying_port_ = false; });
    for (int i = 0; i < kPortCount; ++i) {
      auto& selector = switch_[static_cast<std::size_t>(i)];
      // Bit i picks entry i of "Input Mode", "Output Mode". For example, word 5 (bits 0 and 2)
      // puts ports 0 and 2 in output mode and the rest in input mode.
      const int entry = static_cast<int>((bits >> i) & 1U);
      if (selector.list_index() != entry) {
        selector.set_list_index(entry);
        changed = true;
      }
    }
  }
  // The card is written with complete words only: never a mix of the selectors' old and new modes,
  // which would switch input ports to output for a moment and drive lines that field devices
  // drive. Nothing is written when the selectors already showed the word.
  if (changed) {
    // The word is rebuilt from all six selectors rather than written as read, so bits 6 to 15
    // never reach the card.
    write_configuration(selector_word());
    IO();
  }
}

void FrmMain::IO() {
  for (int p = 0; p < kPortCount; ++p) {
    const int entry = switch_[static_cast<std::size_t>(p)].list_index();
    // A selector with no valid entry leaves its port's boxes as they were.
    if (entry != 0 && entry != 1) continue;
    for (int b = 0; b < kBitsPerPort; ++b) {
      const auto n = static_cast<std::size_t>(kBitsPerPort * p + b);
      // Input mode shows the port's input indicators and captions the output boxes "Reg nn";
      // output mode hides the indicators and shows "OUT nn".
      Inp[n].set_visible(entry == 0);
      OutP[n].set_caption((entry == 0 ? "Reg " : "OUT ") + point_label(p, b));
    }
  }
}

std::int16_t FrmMain::selector_word() {
  int word = 0;
  for (int i = 0; i < kPortCount; ++i) {
    // Bit i is set when selector i shows "Output Mode"; all six in output mode give 0x3F (63).
    if (switch_[static_cast<std::size_t>(i)].list_index() == 1) word |= 1 << i;
  }
  return static_cast<std::int16_t>(word);
}

void FrmMain::write_configuration(std::int16_t word) {
  const StatusCode status =
      to_status(panel_.driver().QL60258_config_set(panel_.selected().card, word));
  if (status != 0) panel_.runtime().message_box(error_text(status));
}

// A change to any single selector writes the complete word made from all six.
void FrmMain::switch_Click(int /*index*/) {
  if (applying_port_) return;
  write_configuration(selector_word());
  IO();
}

void FrmMain::cboDebounce_Click(int port) {
  // The list index is the debounce code: 0 "No Debounce", 1 "100 Hz", 2 "200 Hz", 3 "1 KHz", in
  // the order the layout lists them.
  const auto code =
      static_cast<std::int16_t>(cboDebounce[static_cast<std::size_t>(port)].list_index());
  const StatusCode status = to_status(panel_.driver().QL60258_debounce_time_set(
      panel_.selected().card, static_cast<std::int16_t>(port), code));
  panel_.global().last_status = status;
  if (status != 0) panel_.runtime().message_box(error_text(status));
}

void FrmMain::OutP_Click(int point) {
  // The box's own number gives port and bit: OutP 42 is port 5 bit 2, driven to the box's value.
  const auto p = static_cast<std::int16_t>(point / kBitsPerPort);
  const auto b = static_cast<std::int16_t>(point % kBitsPerPort);
  const auto value = static_cast<std::int16_t>(OutP[static_cast<std::size_t>(point)].value());
  const StatusCode status =
      to_status(panel_.driver().QL60258_point_set(panel_.selected().card, p, b, value));
  panel_.global().last_status = status;
  panel_.interrupt().error_code(status);
}

// ---- AUTO walk

void FrmMain::chkAuto_Click() {
  auto_step = 0;
  // Restarts the walk at point 0; tmrAuto runs only while the AUTO button is down.
  tmrAuto.set_enabled(chkAuto.value() != 0);
}

void FrmMain::tmrAuto_Timer() {
  // Every tick puts all six ports in output mode before it drives a point.
  for (auto& selector : switch_) selector->set_list_index(1);  // "Output Mode"
  // Wraps after the last point, so the walk covers points 0 to kPointCount - 1 in turn.
  if (auto_step > kPointCount - 1) auto_step = 0;
  // All output boxes are cleared before one is set, so the walk drives one point at a time.
  for (auto& box : OutP) box->set_value(0);
  OutP[static_cast<std::size_t>(auto_step)].set_value(1);
  ++auto_step;
}

// ---- Card selection

void FrmMain::ID_Click() {
  Global& g = panel_.global();
  CardDriver& driver = panel_.driver();
  rt::Runtime& runtime = panel_.runtime();
  // The card is read again from the selector on each call rather than held in a variable.
  auto card = [this] { return panel_.selected().card; };

  std::int32_t preload = 0;
  StatusCode status = to_status(driver.QL60258_TC_read(card(), kTcPreload, &preload));
  g.last_status = status;
  if (status != 0) runtime.message_box(error_text(status));
  // The Timer window's reload field shows the preload as an unsigned number.
  panel_.timer().reload_value0.set_text(plain_dec_text(to_unsigned32(preload)));

  std::int16_t enabled = 0;
  status = to_status(driver.QL60258_IRQ_status_read(card(), kStatusEnable, &enabled));
  g.last_status = status;
  if (status != 0) runtime.message_box(error_text(status));
  // Only a read value of exactly 1 counts as enabled. Both the visible box and the hidden
  // link_status are set to it, so the Interrupt window treats the card's link as matching its
  // enable state.
  const int enable_state = enabled == 1 ? 1 : 0;
  panel_.interrupt().enable_irq.set_value(enable_state);
  panel_.interrupt().link_status.set_value(enable_state);

  std::int32_t first = 0;
  std::int32_t second = 0;
  status = to_status(driver.QL60258_info(card(), &first, &second));
  g.last_status = status;
  if (status == 0) {
    LAddress.set_caption(address_caption(first, second));
  } else {
    runtime.message_box(error_text(status));
  }

  // Loads the new card's masks and polarity into the Interrupt window, whose boxes write them back
  // to the card.
  panel_.interrupt().Read_irq();

  std::int16_t word = 0;
  // The status of this read is not checked; word starts at 0 before the call.
  driver.QL60258_config_read(card(), &word);
  port(word);
  // Called again because port() only lays the boxes out when the selectors changed.
  IO();

  // The global card number changes only after every read for the new card is done.
  g.card_no = card();
}

}  // namespace ql
