// The tests read the log back with the log's own CSV reader.
#pragma once

#include "session_log/csv_reader.h"

namespace ql::test {

using session_log::CsvRecord;
using session_log::parse_csv;

}  // namespace ql::test
