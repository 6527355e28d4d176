/*
 * Builds the three windows over one runtime, driver and shared data, starts through the runtime's
 * dispatch, and caches the selected card per change of the selector text.
 */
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
  const std::string& text = main_->ID.text();
  // Unequal counts mean the text changed since the last conversion.
  if (main_->ID.text_changes() != selector_changes_) {
    selected_ = selected_card(text);
    selector_changes_ = main_->ID.text_changes();
  }
  return selected_;
}

}  // namespace ql
