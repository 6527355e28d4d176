#include "windows/panel.h"

#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/timer/t_c_simple.h"

namespace ql {

Panel::Panel(rt::Runtime& runtime, CardDriver& driver, Global& global)
    : runtime_(runtime),
      driver_(driver),
      global_(global),
      main_(std::make_unique<FrmMain>(*this)),
      interrupt_(std::make_unique<FrmInterrupt>(*this)),
      timer_(std::make_unique<TcSimple>(*this)) {}

Panel::~Panel() = default;

bool Panel::start() {
  return runtime_.dispatch([this] { main_->show(); });
}

SelectedCard Panel::selected() const {
  return selected_card(main_->ID.text());
}

}  // namespace ql
