// Check 2: the loopback patterns through one port pair.
#include <string>

#include "selftest/checks.h"
#include "selftest/port_diagnosis.h"
#include "selftest/report_text.h"

namespace ql::selftest {

namespace {

// "No Debounce" lines show a written level at once; this only bounds the wait for one that never
// does.
constexpr Micros kLineSettle{20'000};

// Drives the patterns of one direction, from `driver` into `receiver`, and records every reading
// in a PortDirection that run() returns.
class PatternDriver {
 public:
  PatternDriver(CheckContext& context, int driver, int receiver)
      : context_(context), io_(context.io) {
    direction_.driver = driver;
    direction_.receiver = receiver;
  }

  // Runs 20 patterns in all: 2 solid, 8 walking one, 8 walking zero and 2 alternating. Only the
  // driving port's bit is set in the configuration word, and debounce on the receiving port is set
  // to 0.
  PortDirection run() {
    const int driver = direction_.driver;
    io_.config_set(1 << driver);
    io_.debounce_set(direction_.receiver, 0);

    for (const auto& [name, value] : {std::pair{"all zeros", 0x00}, std::pair{"all ones", 0xFF}}) {
      io_.port_set(driver, value);
      sample(name, static_cast<std::uint8_t>(value));
    }
    // The walking one starts from all zeros, so only the walked bit is high in each pattern.
    io_.port_set(driver, 0x00);
    for (int bit = 0; bit < kBitsPerPort; ++bit) {
      io_.point_set(driver, bit, 1);
      sample("walking one, bit " + std::to_string(bit), static_cast<std::uint8_t>(1u << bit));
      io_.point_set(driver, bit, 0);
    }
    // The walking zero starts from all ones; e.g. bit 3 gives the expected byte 0xF7.
    io_.port_set(driver, 0xFF);
    for (int bit = 0; bit < kBitsPerPort; ++bit) {
      io_.point_set(driver, bit, 0);
      sample("walking zero, bit " + std::to_string(bit), static_cast<std::uint8_t>(~(1u << bit)));
      io_.point_set(driver, bit, 1);
    }
    for (const auto& [name, value] : {std::pair{"0x55", 0x55}, std::pair{"0xAA", 0xAA}}) {
      io_.port_set(driver, value);
      sample(name, static_cast<std::uint8_t>(value));
    }
    // The driving port is left at 0x00, so the next direction or check starts from low outputs.
    io_.port_set(driver, 0x00);
    return direction_;
  }

 private:
  // A wait that times out is not itself a failure. The sample records whatever is read, and
  // diagnose_pair decides what it means.
  void sample(const std::string& pattern, std::uint8_t written) {
    const int receiver = direction_.receiver;
    context_.wait_until(kLineSettle, [&] { return io_.port_read(receiver) == written; });
    PortSample sample;
    sample.pattern = pattern;
    sample.written = written;
    // read_back reads the driving port, giving the driver's own view of its pins.
    sample.read_back = static_cast<std::uint8_t>(io_.port_read(direction_.driver));
    sample.by_port = static_cast<std::uint8_t>(io_.port_read(receiver));
    // by_point is built one point at a time; any non-zero point reading counts as 1.
    for (int bit = 0; bit < kBitsPerPort; ++bit) {
      if (io_.point_read(receiver, bit) != 0)
        sample.by_point |= static_cast<std::uint8_t>(1u << bit);
    }
    direction_.samples.push_back(std::move(sample));
  }

  CheckContext& context_;
  CardIo& io_;
  PortDirection direction_;
};

}  // namespace

void check_port_pair(CheckContext& context, int pair, CheckResult& result) {
  const int low = pair;
  const int high = partner_port(pair);
  // Until the patterns have run, nothing is known to be good.
  context.good_lines.of_pair[pair] = 0;
  context.quiet_interrupts();
  // Low drives high, then high drives low. Each run starts by reconfiguring its driver, so the
  // second direction does not depend on the first.
  const PortDirection forward = PatternDriver(context, low, high).run();
  const PortDirection backward = PatternDriver(context, high, low).run();
  const PairDiagnosis diagnosis = diagnose_pair(forward, backward);
  // good_lines is the complement of bad_lines; e.g. bad_lines 0x09 gives 0xF6, so bits 0 and 3 are
  // excluded.
  context.good_lines.of_pair[pair] = static_cast<std::uint8_t>(~diagnosis.bad_lines);

  // The pattern count comes from the forward direction; both directions run the same 20 patterns.
  const std::string patterns = std::to_string(forward.samples.size());
  if (diagnosis.ok()) {
    result.outcome = Outcome::kPassed;
    result.summary = patterns + " patterns each way, read by port and by point";
    return;
  }
  result.outcome = Outcome::kFailed;
  // The summary is the first finding plus a count of the rest. The details are every finding
  // followed by the evidence lines.
  result.summary = first_of(diagnosis.findings);
  result.details = diagnosis.findings;
  result.details.insert(result.details.end(), diagnosis.evidence.begin(), diagnosis.evidence.end());
}

}  // namespace ql::selftest
