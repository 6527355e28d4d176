// The text form of a simulated card's defect, as --sim-defect takes it: KIND:CARD[:WHERE].
//
//   stuck0:CARD:POINT, stuck1:CARD:POINT    POINT is IN or OUT and two digits, port then bit:
//                                           stuck1:0:IN23 is input 3 of port 2 stuck at 1
//   bridge-and:CARD:POINT,POINT             two points of one port, both IN or both OUT, shorted
//   bridge-or:CARD:POINT,POINT              (wired-AND or wired-OR): bridge-and:1:OUT41,OUT42
//   open:CARD:PB                            the loopback line of point PB (either end) cut:
//                                           open:0:23 cuts the line between 23 and 53
//   no-irq:CARD:IN0B                        an input of port 0 that never latches an interrupt
//   counter-fast:CARD:PERCENT               the timer/counter 1 to 99 percent fast or slow:
//   counter-slow:CARD:PERCENT               counter-fast:0:5
//   no-tc-irq:CARD                          terminal counts never latch a TC interrupt
//
// CARD is a card number from 0 to 47. IN/OUT may be written in either case.
#pragma once

#include <string_view>

#include "base/result.h"
#include "launch/driver_options.h"

namespace ql::launch {

// The syntax above as a few lines for a program's --help, each ending with a line end.
extern const char* const kDefectSyntaxHelp;

// One --sim-defect value, or why it is none: the option, the text and the form expected.
Result<SimulatedDefect> parse_simulated_defect(std::string_view text);

}  // namespace ql::launch
