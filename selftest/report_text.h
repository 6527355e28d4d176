// Numbers and findings as the self-test's reports write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "selftest/pace.h"

namespace ql::selftest {

// Upper-case hexadecimal with "0x" and at least `digits` digits: hex(10) -> "0x0A",
// hex(0xD800, 4) -> "0xD800".
std::string hex(std::uint32_t value, int digits = 2);

// A number with `decimals` decimals: fixed(1.0, 3) -> "1.000".
std::string fixed(double value, int decimals);

// A time in milliseconds with `decimals` decimals: milliseconds(Micros{12'500}, 1) -> "12.5 ms".
std::string milliseconds(Micros time, int decimals);

// A check's one-line summary of its findings: the first, and how many more there are
// ("OUT 41 stuck at 1 (and 2 more)"). `findings` must not be empty.
std::string first_of(const std::vector<std::string>& findings);

}  // namespace ql::selftest
