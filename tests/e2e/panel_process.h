// Runs the built program as a separate process on the offscreen platform, the way a user or a
// service manager starts it, and collects what it printed and how it ended.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>

namespace ql::test {

// How long a process may take before a test gives up on it: far beyond what any run needs, only
// there so that a hanging program fails the test instead of stalling the suite.
inline constexpr std::chrono::milliseconds kGenerousBound = std::chrono::seconds(20);

struct Ending {
  bool ended_by_itself = false;  // false: it had to be killed after the bound
  bool normal_exit = false;      // false: it died of a signal
  int exit_code = -1;
  std::string out;
  std::string err;
};

class PanelProcess {
 public:
  // `environment` is added to the test's own; an empty `working_directory` keeps the test's.
  explicit PanelProcess(const QStringList& arguments,
                        const QProcessEnvironment& environment = QProcessEnvironment(),
                        const QString& working_directory = QString()) {
    QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
    merged.insert("QT_QPA_PLATFORM", "offscreen");
    merged.insert(environment);
    process_.setProcessEnvironment(merged);
    if (!working_directory.isEmpty()) process_.setWorkingDirectory(working_directory);
    process_.setReadChannel(QProcess::StandardError);
    process_.start(QString::fromUtf8(QL_PANEL_PROGRAM), arguments);
    process_.closeWriteChannel();
  }
  ~PanelProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(static_cast<int>(kGenerousBound.count()));
    }
  }
  PanelProcess(const PanelProcess&) = delete;
  PanelProcess& operator=(const PanelProcess&) = delete;

  bool started() { return process_.waitForStarted(static_cast<int>(kGenerousBound.count())); }
  bool running() const { return process_.state() == QProcess::Running; }
  qint64 pid() const { return process_.processId(); }

  // Waits, within the generous bound, until the program has written `text` to stderr or ended.
  // Returns everything it has written to stderr so far.
  const std::string& wait_for_error_output(const std::string& text) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      err_ += process_.readAllStandardError().toStdString();
      if (err_.find(text) != std::string::npos || waited.elapsed() > kGenerousBound.count() ||
          process_.state() == QProcess::NotRunning) {
        return err_;
      }
      process_.waitForReadyRead(100);
    }
  }

  // Waits for the end, within the generous bound; past it the process is killed.
  Ending wait_for_end() {
    Ending ending;
    ending.ended_by_itself = process_.waitForFinished(static_cast<int>(kGenerousBound.count()));
    if (!ending.ended_by_itself) {
      process_.kill();
      process_.waitForFinished(static_cast<int>(kGenerousBound.count()));
    }
    ending.normal_exit = process_.exitStatus() == QProcess::NormalExit;
    ending.exit_code = process_.exitCode();
    ending.out = process_.readAllStandardOutput().toStdString();
    ending.err = err_ + process_.readAllStandardError().toStdString();
    err_.clear();
    return ending;
  }

 private:
  QProcess process_;
  std::string err_;  // read from stderr before the end
};

}  // namespace ql::test
