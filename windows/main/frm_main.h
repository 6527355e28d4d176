// The main window: card discovery and start-up, the 48-point input monitor, port modes, debounce,
// output points, the AUTO walk, card selection and the end of the program.
#pragma once

#include <cstdint>

#include "driver/card_driver.h"
#include "runtime/model/control_array.h"
#include "runtime/model/controls.h"
#include "runtime/model/window.h"

namespace ql {

class Panel;

// Exit status of a run that start-up ended.
inline constexpr int kExitDriverInitFailed = 2;
inline constexpr int kExitConfigReadFailed = 3;

class FrmMain : public rt::Window {
 public:
  explicit FrmMain(Panel& panel);

  // Procedures of the window.
  void find_cards();
  void scan_inputs();
  void port(std::int16_t word);
  void IO();

  // ---- Controls, in the order of the layout.
  rt::Label Label1_2;
  rt::ComboBox ID;
  rt::Label LAddress;
  rt::Label IRQ_cnt;
  rt::Label Label2;
  rt::Label error;
  rt::Label IRQ_label;
  rt::CheckBox chkAuto;
  rt::Button exit;
  rt::Timer Timer1;
  rt::Timer Timer2;
  rt::Timer tmrAuto;

  rt::MenuItem mFile;
  rt::MenuItem Quit;
  rt::MenuItem Interrupt;
  rt::MenuItem Timer;

  rt::ControlArray<rt::Frame> FrPort;
  rt::ControlArray<rt::Label> DebounceLabel;  // Label1(0), (1), (3) … (6)
  rt::ControlArray<rt::ListSelector> cboDebounce;
  rt::ControlArray<rt::Label> IOSwtich;
  rt::ControlArray<rt::ListSelector> switch_;
  rt::ControlArray<rt::CheckBox> Inp;
  rt::ControlArray<rt::CheckBox> OutP;

  // The point the next AUTO tick drives high (0 to 48).
  std::int16_t auto_step = 0;

 protected:
  void Load() override;
  void Unload() override;

 private:
  void wire_handlers();
  // Closes the driver and ends the program at once.
  [[noreturn]] void quit_sequence(int exit_code);

  void Timer1_Timer();
  void Timer2_Timer();
  void switch_Click(int index);
  void cboDebounce_Click(int port);
  void OutP_Click(int point);
  void chkAuto_Click();
  void tmrAuto_Timer();
  void ID_Click();

  // The configuration word the six mode selectors make up (a selector without entry counts 0).
  std::int16_t selector_word();
  // Writes a configuration word to the selected card; a refusal shows the error message box.
  void write_configuration(std::int16_t word);

  Panel& panel_;
  // Set while port() brings the selectors in line with a word read from the card: the mode
  // selectors' handler then leaves the card alone, and port() writes the complete word once.
  bool applying_port_ = false;
};

}  // namespace ql
