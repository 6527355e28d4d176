// The run as JUnit XML, the form common CI servers read: one test suite per card, one test case
// per check, the diagnosis in the failure message, times in seconds. A run that could not start
// becomes one suite with one test case in error, so that a dashboard shows why.
#pragma once

#include <string>
#include <string_view>

#include "selftest/selftest_run.h"

namespace ql::selftest {

std::string junit_xml(const RunSummary& summary);
std::string junit_xml_for_start_failure(std::string_view error);

}  // namespace ql::selftest
