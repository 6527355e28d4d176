/*
 * Formats numbers and findings for the reports, with snprintf into local buffers returned as
 * strings.
 */
#include "selftest/report_text.h"

#include <cstdio>

namespace ql::selftest {

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  // `*` takes `digits` as the minimum width, padded with zeros after the "0x".
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string milliseconds(Micros time, int decimals) {
  return fixed(static_cast<double>(time.count()) / 1000.0, decimals) + " ms";
}

std::string first_of(const std::vector<std::string>& findings) {
  std::string summary = findings.front();
  // E.g. three findings give "first (and 2 more)".
  if (findings.size() > 1) summary += " (and " + std::to_string(findings.size() - 1) + " more)";
  return summary;
}

}  // namespace ql::selftest
