#include "bench/ratio_report.h"

#include <cstdio>
#include <vector>

namespace ql::bench {

namespace {

// "BM_IrqService/repeats:3_median" -> "BM_IrqService"; "BM_Trace/1" stays as it is.
std::string figure_name(const benchmark::BenchmarkReporter::Run& run) {
  std::string name = run.run_name.function_name;
  if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
  return name;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const std::string name = figure_name(run);
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    // As the table shows it: per iteration, in the run's time unit.
    const double per_iteration =
        run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    if (median || !from_median_[name]) {
      cpu_ns_[name] = per_iteration;
      from_median_[name] = median;
    }
  }
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\nFigures (CPU time per iteration, panel's work / bare driver calls):\n");
  for (const RatioFigure& figure : figures_) {
    const auto subject = cpu_ns_.find(figure.subject);
    const auto baseline = cpu_ns_.find(figure.baseline);
    if (subject == cpu_ns_.end() || baseline == cpu_ns_.end() || baseline->second <= 0) {
      // Not selected by --benchmark_filter: nothing to say about it.
      continue;
    }
    const double ratio = subject->second / baseline->second;
    std::printf("  %s = %.2fx  (%.0f ns / %.0f ns)", figure.text.c_str(), ratio, subject->second,
                baseline->second);
    if (figure.goal) {
      const bool met = ratio <= *figure.goal;
      if (!met) ++missed_;
      std::printf("  goal <= %.1fx: %s", *figure.goal, met ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

int run_with_ratios(int argc, char** argv, std::vector<RatioFigure> figures) {
  // A figure and its baseline run at different moments: on a machine that other work shares,
  // a burst of that work would land on one of them. Several short runs of each, in random
  // order, and their medians keep the ratio steady. Flags given on the command line come later
  // and win.
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  static char min_time[] = "--benchmark_min_time=0.1";
  static char aggregates_only[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, interleaving, min_time, aggregates_only});
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(figures));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace ql::bench
