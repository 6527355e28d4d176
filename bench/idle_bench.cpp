// What the panel costs while it sits idle on simulated cards, as ratios against bare_panel, a bare
// Qt program of the same shape, measured in the same run.
//
// It starts a private virtual X server (Xvfb, on a display number the server picks), then runs
// the two programs one after the other, alternating (bare, panel, bare, panel, ...), each alone on
// that display. For each run:
//   start-up  the time from starting the program to the X server mapping its first window;
//   CPU       the program's CPU time (every thread, from /proc/PID/task/*/schedstat) over the
//             measured period, as a share of one core, after a settling time from the first window;
//   RSS       the program's resident memory at the end of the period (VmRSS).
// After each round both programs are started a few more times (alternating, ended as soon as their
// first window shows) for more start-up samples; the start-up figure is the median of them all.
// Each program is started once untimed before the runs, so that neither pays for a cold disk cache.
//
//   build/release/bench/idle_bench [--seconds N] [--rounds N] [--starts N] [--settle-ms N]
//                                  [--panel PATH] [--bare PATH]
// Defaults: 20 s a run, 2 rounds, 5 extra starts a round, 3000 ms settling, the programs of the
// same build
// (../app/ql60258-panel --simulate and ./bare_panel beside this program).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Options {
  std::string panel;
  std::string bare;
  int seconds = 20;
  int rounds = 2;
  int settle_ms = 3000;
  int starts = 5;  // extra start-up samples of each program a round
};

struct Program {
  std::string name;
  std::vector<std::string> argv;
};

struct RunResult {
  double startup_ms = 0;
  double cpu_percent = 0;  // of one core
  double rss_mib = 0;
};

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// CPU time of every thread of a process, in nanoseconds.
std::optional<double> process_cpu_ns(pid_t pid) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream file(task.path() / "schedstat");
    double on_cpu = 0;
    if (file >> on_cpu) {
      total += on_cpu;
      any = true;
    }
  }
  if (error || !any) return std::nullopt;
  return total;
}

std::optional<double> resident_mib(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      double kib = 0;
      fields >> kib;
      return kib / 1024.0;
    }
  }
  return std::nullopt;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Ends a process: SIGTERM, then SIGKILL after five seconds.
void end_process(pid_t pid) {
  kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool running(pid_t pid) {
  return waitpid(pid, nullptr, WNOHANG) == 0;
}

// A private Xvfb and a connection that sees every window mapped on it.
class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
    if (server_ > 0) end_process(server_);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool start() {
    int ready[2];
    if (pipe(ready) != 0) return false;
    // The server writes its display number to this descriptor once it accepts connections.
    server_ = fork();
    if (server_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (poll(&waiting, 1, 200) <= 0) continue;
      char chunk[16];
      const ssize_t got = read(ready[0], chunk, sizeof chunk);
      if (got <= 0) break;
      number.append(chunk, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) return false;
    display_ = ":" + number.substr(0, number.find('\n'));

    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_) != 0) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    return true;
  }

  const std::string& name() const { return display_; }

  void forget_events() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

  // When the next top-level window is mapped, or nothing by the deadline.
  std::optional<Clock::time_point> wait_for_map(Clock::time_point deadline) {
    pollfd waiting{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (Clock::now() < deadline) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) return Clock::now();
      }
      if (xcb_connection_has_error(connection_) != 0) return std::nullopt;
      poll(&waiting, 1, 5);
    }
    return std::nullopt;
  }

 private:
  pid_t server_ = -1;
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
};

class IdleRuns {
 public:
  IdleRuns(const Options& options, VirtualDisplay& display)
      : options_(options), display_(display) {}

  // Starts the program and ends it as soon as its first window shows.
  bool warm_up(const Program& program) {
    display_.forget_events();
    const pid_t pid = start(program);
    const bool shown = display_.wait_for_map(Clock::now() + std::chrono::seconds(30)).has_value();
    end_process(pid);
    return shown;
  }

  // Starts the program, times it to its first window and ends it: one more start-up sample.
  std::optional<double> time_startup(const Program& program) {
    display_.forget_events();
    const Clock::time_point started = Clock::now();
    const pid_t pid = start(program);
    const auto shown = display_.wait_for_map(started + std::chrono::seconds(30));
    end_process(pid);
    if (!shown) return std::nullopt;
    return std::chrono::duration<double, std::milli>(*shown - started).count();
  }

  std::optional<RunResult> measure(const Program& program) {
    display_.forget_events();
    const Clock::time_point started = Clock::now();
    const pid_t pid = start(program);
    const auto shown = display_.wait_for_map(started + std::chrono::seconds(30));
    if (!shown) {
      std::fprintf(stderr, "idle_bench: %s showed no window within 30 s\n", program.name.c_str());
      end_process(pid);
      return std::nullopt;
    }
    RunResult result;
    result.startup_ms = std::chrono::duration<double, std::milli>(*shown - started).count();
    std::this_thread::sleep_until(*shown + milliseconds(options_.settle_ms));

    const Clock::time_point from = Clock::now();
    const std::optional<double> cpu_from = process_cpu_ns(pid);
    std::this_thread::sleep_for(std::chrono::seconds(options_.seconds));
    const std::optional<double> cpu_to = process_cpu_ns(pid);
    const Clock::time_point to = Clock::now();
    const std::optional<double> rss = resident_mib(pid);
    const bool alive = running(pid);
    end_process(pid);
    if (!alive || !cpu_from || !cpu_to || !rss) {
      std::fprintf(stderr, "idle_bench: %s ended during the measurement\n", program.name.c_str());
      return std::nullopt;
    }
    const double wall_ns = std::chrono::duration<double, std::nano>(to - from).count();
    result.cpu_percent = 100.0 * (*cpu_to - *cpu_from) / wall_ns;
    result.rss_mib = *rss;
    return result;
  }

 private:
  pid_t start(const Program& program) {
    return spawn(program.argv, {"DISPLAY=" + display_.name(), "QT_QPA_PLATFORM=xcb"});
  }

  const Options& options_;
  VirtualDisplay& display_;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  options.panel = (here.parent_path() / "app" / "ql60258-panel").string();
  options.bare = (here / "bare_panel").string();
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (flag == "--seconds") {
      options.seconds = std::max(1, std::atoi(value.c_str()));
    } else if (flag == "--rounds") {
      options.rounds = std::max(1, std::atoi(value.c_str()));
    } else if (flag == "--starts") {
      options.starts = std::max(0, std::atoi(value.c_str()));
    } else if (flag == "--settle-ms") {
      options.settle_ms = std::max(0, std::atoi(value.c_str()));
    } else if (flag == "--panel") {
      options.panel = value;
    } else if (flag == "--bare") {
      options.bare = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

void print_goal(const char* what, double panel, double bare, const char* unit, double goal) {
  const double ratio = bare > 0 ? panel / bare : 0;
  std::printf("  %-10s %10.3f %10.3f %-4s  %5.2fx   <= %.1fx: %s\n", what, panel, bare, unit, ratio,
              goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: idle_bench [--seconds N] [--rounds N] [--starts N] [--settle-ms N] "
                 "[--panel PATH] [--bare PATH]\n");
    return 2;
  }
  const Program panel{"panel", {options->panel, "--simulate"}};
  const Program bare{"bare", {options->bare}};
  for (const Program* program : {&panel, &bare}) {
    if (access(program->argv[0].c_str(), X_OK) != 0) {
      std::fprintf(stderr, "idle_bench: %s not found (build the release preset first)\n",
                   program->argv[0].c_str());
      return 2;
    }
  }

  VirtualDisplay display;
  if (!display.start()) {
    std::fprintf(stderr, "idle_bench: cannot start Xvfb (apt-get install xvfb)\n");
    return 2;
  }
  IdleRuns runs(*options, display);
  if (!runs.warm_up(bare) || !runs.warm_up(panel)) {
    std::fprintf(stderr, "idle_bench: a program showed no window on %s\n", display.name().c_str());
    return 1;
  }

  std::printf(
      "Idle on simulated cards: %d s a run after %d ms settling, %d rounds of bare and "
      "panel alternating, Xvfb %s\n",
      options->seconds, options->settle_ms, options->rounds, display.name().c_str());
  std::printf("load average at the start: %s\n", load_average().c_str());
  std::printf("  %-6s %-6s %12s %14s %10s\n", "round", "run", "start-up ms", "CPU % of core",
              "RSS MiB");
  std::vector<double> cpu[2], rss[2], startup[2];
  for (int round = 1; round <= options->rounds; ++round) {
    int index = 0;
    for (const Program* program : {&bare, &panel}) {
      const std::optional<RunResult> result = runs.measure(*program);
      if (!result) return 1;
      std::printf("  %-6d %-6s %12.1f %14.3f %10.1f\n", round, program->name.c_str(),
                  result->startup_ms, result->cpu_percent, result->rss_mib);
      std::fflush(stdout);
      cpu[index].push_back(result->cpu_percent);
      rss[index].push_back(result->rss_mib);
      startup[index].push_back(result->startup_ms);
      ++index;
    }
    // A single start-up varies by tens of milliseconds with what else the machine does: more
    // samples, alternating, and their median.
    for (int n = 0; n < options->starts; ++n) {
      index = 0;
      for (const Program* program : {&bare, &panel}) {
        const std::optional<double> ms = runs.time_startup(*program);
        if (!ms) return 1;
        startup[index++].push_back(*ms);
      }
    }
  }
  std::printf("load average at the end: %s\n", load_average().c_str());

  const double panel_cpu = mean(cpu[1]);
  std::printf(
      "\nFigures (CPU and RSS: means of the rounds; start-up: median of %zu starts each; "
      "panel / bare):\n",
      startup[0].size());
  std::printf("  %-10s %10s %10s %-4s  %6s   %s\n", "", "panel", "bare", "", "ratio", "goal");
  print_goal("CPU", panel_cpu, mean(cpu[0]), "%", 1.5);
  print_goal("RSS", mean(rss[1]), mean(rss[0]), "MiB", 1.3);
  print_goal("start-up", median(startup[1]), median(startup[0]), "ms", 1.3);
  std::printf("  panel CPU %.3f %% of a core   < 0.5 %%: %s\n", panel_cpu,
              panel_cpu < 0.5 ? "met" : "MISSED");
  return 0;
}
