/*
 * Turns one --sim-defect value into a card number and a sim::Defect, and holds the help text for
 * the same syntax. parse_simulated_defect splits the text at colons, finds the kind by its name in
 * kKinds, checks the part count that kind needs and the card number, then hands the WHERE part to
 * placed(). placed() reads that part with sided_point() or port_and_bit(), depending on the kind.
 * Every failure message starts with the option and the quoted text, and once the kind is known it
 * also gives that kind's form and example.
 */
#include "launch/defect_text.h"

#include <array>
#include <string>
#include <vector>

#include "launch/option_values.h"

namespace ql::launch {

// Each kind on a line of its own, so that a man page made from --help gives each its own entry.
const char* const kDefectSyntaxHelp =
    "Simulated defects, --sim-defect=KIND:CARD[:WHERE] (repeatable, with --simulate):\n"
    "  stuck0:CARD:POINT, stuck1:CARD:POINT   a point stuck at 0 or 1; POINT is IN or OUT with\n"
    "                                         port and bit: stuck1:0:IN23, stuck0:1:OUT41\n"
    "  bridge-and:CARD:POINT,POINT            two points of one port shorted, wired-AND:\n"
    "                                         bridge-and:1:OUT41,OUT42\n"
    "  bridge-or:CARD:POINT,POINT             the same, wired-OR: bridge-or:0:IN23,IN24\n"
    "  open:CARD:PB                           the loopback line of point PB cut (reads 0):\n"
    "                                         open:0:23 (the line between 23 and 53)\n"
    "  no-irq:CARD:IN0B                       an input of port 0 that latches no interrupt:\n"
    "                                         no-irq:0:IN05\n"
    "  counter-fast:CARD:PERCENT              the timer/counter 1 to 99 percent fast:\n"
    "                                         counter-fast:0:5\n"
    "  counter-slow:CARD:PERCENT              the same, slow: counter-slow:0:5\n"
    "  no-tc-irq:CARD                         terminal counts latch no TC interrupt\n";

namespace {

using sim::Defect;
using sim::DefectKind;
using sim::Side;

// One row per kind: the name matched against the first part, whether a WHERE part must follow the
// card, and the form and example quoted in failure messages.
struct KindName {
  std::string_view name;
  DefectKind kind;
  bool takes_where;
  std::string_view form;
  std::string_view example;
};

constexpr std::array<KindName, 9> kKinds = {{
    {"stuck0", DefectKind::kStuckAt0, true, "stuck0:CARD:POINT", "stuck0:1:OUT41"},
    {"stuck1", DefectKind::kStuckAt1, true, "stuck1:CARD:POINT", "stuck1:0:IN23"},
    {"bridge-and", DefectKind::kBridgeAnd, true, "bridge-and:CARD:POINT,POINT",
     "bridge-and:1:OUT41,OUT42"},
    {"bridge-or", DefectKind::kBridgeOr, true, "bridge-or:CARD:POINT,POINT",
     "bridge-or:0:IN23,IN24"},
    {"open", DefectKind::kOpenLine, true, "open:CARD:PB", "open:0:23"},
    {"no-irq", DefectKind::kNoDioInterrupt, true, "no-irq:CARD:IN0B", "no-irq:0:IN05"},
    {"counter-fast", DefectKind::kCounterFast, true, "counter-fast:CARD:PERCENT",
     "counter-fast:0:5"},
    {"counter-slow", DefectKind::kCounterSlow, true, "counter-slow:CARD:PERCENT",
     "counter-slow:0:5"},
    {"no-tc-irq", DefectKind::kNoTcInterrupt, false, "no-tc-irq:CARD", "no-tc-irq:0"},
}};

// Always yields at least one part, because the text after the last separator is pushed too: ""
// gives one empty part, and "a:b:" gives "a", "b" and "". The parts are views into the characters
// of `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Case-insensitive prefix test in which only A to Z in `text` are lowered, so `word` must be
// written in lower case; "IN23" and "In23" both start with "in".
bool starts_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != word[i]) return false;
  }
  return true;
}

struct Point {
  int port;
  int bit;
};

// "23": port 2, bit 3.
std::optional<Point> port_and_bit(std::string_view digits) {
  // Exactly two characters, port then bit: "23" gives port 2, bit 3, while "3" or "123" give
  // nothing.
  if (digits.size() != 2) return std::nullopt;
  const int port = digits[0] - '0';
  const int bit = digits[1] - '0';
  if (port < 0 || port >= kPortCount || bit < 0 || bit >= kBitsPerPort) return std::nullopt;
  return Point{port, bit};
}

struct SidedPoint {
  Side side;
  Point point;
};

// "IN23", "out41".
std::optional<SidedPoint> sided_point(std::string_view text) {
  Side side;
  // The side prefix is removed before the digits are read, so "OUT41" leaves "41": output side,
  // port 4, bit 1. The digits must follow at once, so "IN 23" leaves three characters and is
  // refused.
  if (starts_with_word(text, "in")) {
    side = Side::kInput;
    text.remove_prefix(2);
  } else if (starts_with_word(text, "out")) {
    side = Side::kOutput;
    text.remove_prefix(3);
  } else {
    return std::nullopt;
  }
  const auto point = port_and_bit(text);
  if (!point) return std::nullopt;
  return SidedPoint{side, *point};
}

// WHERE read for `kind`; nothing when it does not fit.
std::optional<Defect> placed(DefectKind kind, std::string_view where) {
  Defect defect;
  defect.kind = kind;
  switch (kind) {
    case DefectKind::kStuckAt0:
    case DefectKind::kStuckAt1: {
      const auto point = sided_point(where);
      if (!point) return std::nullopt;
      defect.side = point->side;
      defect.port = point->point.port;
      defect.bit = point->point.bit;
      return defect;
    }
    case DefectKind::kBridgeAnd:
    case DefectKind::kBridgeOr: {
      // WHERE must split at its comma into exactly two sided points on the same side and port with
      // different bits. The bits are kept in the order written, so OUT42,OUT41 gives bit 2 and
      // other_bit 1.
      const auto parts = split(where, ',');
      if (parts.size() != 2) return std::nullopt;
      const auto first = sided_point(parts[0]);
      const auto second = sided_point(parts[1]);
      if (!first || !second || first->side != second->side ||
          first->point.port != second->point.port || first->point.bit == second->point.bit) {
        return std::nullopt;
      }
      defect.side = first->side;
      defect.port = first->point.port;
      defect.bit = first->point.bit;
      defect.other_bit = second->point.bit;
      return defect;
    }
    case DefectKind::kOpenLine: {
      // Only the two digits, with no IN/OUT prefix, and no side is stored.
      const auto point = port_and_bit(where);
      if (!point) return std::nullopt;
      defect.port = point->port;
      defect.bit = point->bit;
      return defect;
    }
    case DefectKind::kNoDioInterrupt: {
      const auto point = sided_point(where);
      // Only inputs of port 0 are accepted, and only the bit is stored.
      if (!point || point->side != Side::kInput || point->point.port != 0) return std::nullopt;
      defect.bit = point->point.bit;
      return defect;
    }
    case DefectKind::kCounterFast:
    case DefectKind::kCounterSlow: {
      // A trailing percent sign is optional, so "5%" and "5" both give 5; 0 and 100 fall outside 1
      // to 99 and are refused.
      if (!where.empty() && where.back() == '%') where.remove_suffix(1);
      const auto percent = whole_number(where);
      if (!percent || *percent < 1 || *percent > 99) return std::nullopt;
      defect.percent = static_cast<int>(*percent);
      return defect;
    }
    case DefectKind::kNoTcInterrupt:
      // The empty WHERE passed for this kind is not looked at, so it is never refused here.
      return defect;
  }
  // Reached only by a kind value that none of the cases names.
  return std::nullopt;
}

}  // namespace

Result<SimulatedDefect> parse_simulated_defect(std::string_view text) {
  // Every failure message begins with this, so the user sees which option and which text it is
  // about.
  const std::string quoted = "--sim-defect: '" + std::string(text) + "'";
  const auto parts = split(text, ':');
  const KindName* kind = nullptr;
  for (const KindName& candidate : kKinds) {
    // Exact, case-sensitive match on the whole first part: "Stuck0" or "stuck" finds no kind.
    if (candidate.name == parts[0]) kind = &candidate;
  }
  if (kind == nullptr) {
    return Failure{quoted +
                   " does not start with a defect kind (stuck0, stuck1, bridge-and, bridge-or, "
                   "open, no-irq, counter-fast, counter-slow, no-tc-irq)"};
  }
  const std::string form =
      std::string(kind->form) + ", as in " + std::string(kind->example) + " (see --help)";
  // The count includes the kind: stuck1:0:IN23 has three parts and no-tc-irq:0 has two. A WHERE
  // that contains a colon adds parts and fails here.
  const std::size_t expected_parts = kind->takes_where ? 3 : 2;
  // card_number is called only when a card part exists; a missing part and a bad number get the
  // same message.
  const auto card = parts.size() >= 2 ? card_number(parts[1]) : std::nullopt;
  if (parts.size() != expected_parts || !card) {
    return Failure{quoted + " is not of the form " + form + "; CARD is from 0 to " +
                   std::to_string(kHighestCardNo)};
  }
  // For stuck1:0:IN23 this is placed(kStuckAt1, "IN23"), which gives input side, port 2, bit 3, on
  // card 0.
  const auto defect = placed(kind->kind, kind->takes_where ? parts[2] : std::string_view{});
  // Only kinds that take WHERE can be refused by placed, and for those the count check above
  // guarantees that parts[2] exists.
  if (!defect) {
    return Failure{quoted + ": '" + std::string(parts[2]) + "' does not fit " + form};
  }
  return SimulatedDefect{*card, *defect};
}

}  // namespace ql::launch
