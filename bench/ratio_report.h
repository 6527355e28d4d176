// Benchmark figures as ratios: each figure is a benchmark of the panel's own work divided by a
// baseline benchmark of the bare driver calls that work makes, both measured in the same run.
//
// The reporter prints Google Benchmark's usual table, then one line per figure:
//
//   input-monitor tick / 48 bare point reads = 1.23x (goal <= 1.5x: met)
//
// A benchmark run several times (--benchmark_repetitions) counts with its median; by default
// each runs 9 times for 0.1 s, in random order with the others (run_with_ratios).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace ql::bench {

struct RatioFigure {
  std::string subject;         // benchmark name of the panel's work, e.g. "BM_InputMonitorTick"
  std::string baseline;        // benchmark name of its bare calls
  std::string text;            // "input-monitor tick / 48 bare point reads"
  std::optional<double> goal;  // the highest ratio that meets the goal, if there is one
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioFigure> figures) : figures_(std::move(figures)) {}

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

  // The number of goals the run missed (a figure whose benchmarks did not run counts as missed).
  int missed_goals() const { return missed_; }

 private:
  std::vector<RatioFigure> figures_;
  // CPU nanoseconds per iteration, by benchmark name; medians replace single runs.
  std::map<std::string, double> cpu_ns_;
  std::map<std::string, bool> from_median_;
  int missed_ = 0;
};

// Runs the benchmarks selected on the command line with a RatioReporter; returns the program's
// exit status (0, also when a goal is missed: the lines say so).
int run_with_ratios(int argc, char** argv, std::vector<RatioFigure> figures);

}  // namespace ql::bench
