/*
 * Makes the runtime, then the driver link, then the panel that shares the link's state.
 */
#include "windows/panel_assembly.h"

namespace ql {

PanelAssembly::PanelAssembly(rt::TimerHost& timers, rt::MessageHost& messages, CardDriver& driver)
    : runtime_(timers, messages), link_(driver), panel_(runtime_, driver, link_.shared()) {}

}  // namespace ql
