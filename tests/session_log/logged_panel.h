// The panel over the test back end and simulated cards, with a session log in front of the
// cards that writes into memory, and its rows read back as CSV.
//
// The log's clock follows the windows' virtual clock: a row made at 1200 ms of test time is stamped
// 2026-12-13T05:41:13.200+01:00, so every timestamp and every summary is exact.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/testing/recording_messages.h"
#include "runtime/testing/virtual_clock.h"
#include "session_log/log_clock.h"
#include "session_log/session_log.h"
#include "tests/session_log/memory_row_sink.h"
#include "tests/support/test_time.h"
#include "tests/support/traced_cards.h"
#include "windows/interrupt/frm_interrupt.h"
#include "windows/main/frm_main.h"
#include "windows/panel.h"
#include "windows/panel_assembly.h"
#include "windows/timer/t_c_simple.h"

namespace ql::test {

// 04:41:12 UTC on 13 December 2026: 05:41:12 at the tests' offset of +01:00.
inline constexpr session_log::WallTime kTestStart =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + std::chrono::hours{4} +
    std::chrono::minutes{41} + std::chrono::seconds{12};
inline constexpr std::chrono::minutes kTestOffset{60};

// The log's clock over the windows' virtual clock.
class VirtualLogClock final : public session_log::LogClock {
 public:
  explicit VirtualLogClock(const rt::VirtualClock& windows) : windows_(windows) {}
  std::chrono::milliseconds steady() override {
    return std::chrono::milliseconds{windows_.now_ms()};
  }
  session_log::WallTime wall() override { return kTestStart + steady(); }
  std::chrono::minutes utc_offset(session_log::WallTime) const override { return kTestOffset; }

 private:
  const rt::VirtualClock& windows_;
};

// The timestamp of a row made `ms` milliseconds into a test.
std::string stamp(std::int64_t ms);

// One row of the log as a spreadsheet reads it.
struct LogLine {
  std::string time;
  std::string card;
  std::string event;
  std::string item;
  std::string old_value;
  std::string new_value;
  std::string detail;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};
void PrintTo(const LogLine& line, std::ostream* out);

class LoggedPanel {
 public:
  // Rows go to memory (`store`).
  explicit LoggedPanel(std::vector<CardNo> card_numbers = {0, 1});
  // Rows go to the file, appended as in the program; `store` stays empty.
  explicit LoggedPanel(const std::filesystem::path& file);

  bool start() { return assembly.start(); }
  void advance(std::int64_t ms) { time.advance(ms); }

  // Every row written so far, the start row first, read back as CSV (a line that is not one CSV
  // record of seven fields fails the test).
  std::vector<LogLine> rows();
  // Only the rows of one event.
  std::vector<LogLine> rows(std::string_view event);
  // The rows written since the last call of take_rows().
  std::vector<LogLine> take_rows();

  FrmMain& main() { return panel.main(); }
  FrmInterrupt& interrupt() { return panel.interrupt(); }
  TcSimple& timer() { return panel.timer(); }

  rt::VirtualClock window_clock;
  rt::RecordingMessages messages;
  TracedCards cards;
  VirtualLogClock log_clock{window_clock};
  std::shared_ptr<RowStore> store = std::make_shared<RowStore>();
  std::unique_ptr<session_log::SessionLog> log;
  PanelAssembly assembly;
  Panel& panel = assembly.panel();
  TestTime time{*cards.clock, window_clock, &cards.sim};

 private:
  LoggedPanel(std::vector<CardNo> card_numbers, const std::filesystem::path* file);
  std::unique_ptr<session_log::SessionLog> open_log(const std::filesystem::path* file);

  std::size_t taken_ = 0;
};

}  // namespace ql::test
