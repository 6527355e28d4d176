// Runs a built program as a separate process, the way a user or a service manager starts it (Qt
// on the offscreen platform), and collects what it printed and how it ended.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>

namespace ql::test {

// How long a panel process may take before a test gives up on it: far beyond what any run needs,
// only there so that a hanging program fails the test instead of stalling the suite.
inline constexpr std::chrono::milliseconds kGenerousBound = std::chrono::seconds(20);

struct Ending {
  bool ended_by_itself = false;  // false: it had to be killed after the bound
  bool normal_exit = false;      // false: it died of a signal
  int exit_code = -1;
  std::string out;
  std::string err;

  // It ended within the bound and not by a signal.
  bool finished() const { return ended_by_itself && normal_exit; }
};

class ProgramProcess {
 public:
  // Starts `program` with `arguments` in `environment`, within `bound` for every wait; an empty
  // `working_directory` keeps the test's own.
  ProgramProcess(const QString& program, const QStringList& arguments,
                 QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                 std::chrono::milliseconds bound = kGenerousBound,
                 const QString& working_directory = QString())
      : bound_ms_(static_cast<int>(bound.count())) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(environment);
    if (!working_directory.isEmpty()) process_.setWorkingDirectory(working_directory);
    process_.start(program, arguments);
    process_.closeWriteChannel();
  }
  ~ProgramProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(bound_ms_);
    }
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool started() { return process_.waitForStarted(bound_ms_); }
  bool running() const { return process_.state() == QProcess::Running; }
  qint64 pid() const { return process_.processId(); }
  // Sends the process `number` (SIGINT, SIGTERM); false when it could not be sent.
  bool signal(int number) { return ::kill(static_cast<pid_t>(pid()), number) == 0; }

  // Waits until the standard output so far holds `text`: false after the bound, or when the
  // program ended without writing it. What was read stays part of Ending::out.
  bool wait_for_output(const std::string& text) {
    return wait_for(QProcess::StandardOutput, out_, text);
  }
  // The same on the standard error; what was read stays part of Ending::err.
  bool wait_for_error_output(const std::string& text) {
    return wait_for(QProcess::StandardError, err_, text);
  }
  // What the program has written to the standard error so far, as far as a wait has read it.
  const std::string& error_output() const { return err_; }

  // Waits for the end, within the bound; past it the process is killed.
  Ending wait_for_end() {
    Ending ending;
    ending.ended_by_itself = process_.waitForFinished(bound_ms_);
    if (!ending.ended_by_itself) {
      process_.kill();
      process_.waitForFinished(bound_ms_);
    }
    ending.normal_exit = process_.exitStatus() == QProcess::NormalExit;
    ending.exit_code = process_.exitCode();
    ending.out = out_ + process_.readAllStandardOutput().toStdString();
    ending.err = err_ + process_.readAllStandardError().toStdString();
    return ending;
  }

 private:
  bool wait_for(QProcess::ProcessChannel channel, std::string& seen, const std::string& text) {
    process_.setReadChannel(channel);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms_);
    while (std::chrono::steady_clock::now() < deadline) {
      seen += (channel == QProcess::StandardOutput ? process_.readAllStandardOutput()
                                                   : process_.readAllStandardError())
                  .toStdString();
      if (seen.find(text) != std::string::npos) return true;
      if (process_.state() == QProcess::NotRunning) return false;
      process_.waitForReadyRead(100);
    }
    return false;
  }

  int bound_ms_;
  QProcess process_;
  std::string out_;
  std::string err_;
};

}  // namespace ql::test
