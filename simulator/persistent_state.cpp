/*
 * Writes card registers as line-based text, reads that text back, and moves the data to and from
 * the simulated cards. saved_state_text writes a header with format and version, then, for each
 * card, a 'card' line, its register lines and 'end'. parse_saved_state checks the header and hands
 * each 'card' line to card_block, which reads keyword-value lines through Reader, tokens_of and
 * values_of until 'end', requiring each register line exactly once. save_cards merges the
 * registers read now over earlier saved entries by card number. restore_cards gives each card back
 * its registers with the time passed since saving.
 */
#include "simulator/persistent_state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "simulator/simulated_cards.h"

namespace ql::sim {

namespace {

// The latest saved-at time read (about the year 5100): far beyond any clock, and small enough
// that the time since it cannot overflow.
constexpr std::uint64_t kLatestSavedAt = 100'000'000'000'000'000;
// A change waits at most the longest debounce time; anything up to an hour is taken (it has
// gone through by then).
constexpr std::uint64_t kLongestHeld = 3'600'000'000;
// Longest accepted line in characters; the readers refuse a longer line right after it is
// returned.
constexpr std::size_t kLongestLine = 200;
// Largest value of the 32-bit preload and count.
constexpr std::uint64_t kWord32 = 0xFFFF'FFFF;

// A keyword and the largest value it takes.
struct Field {
  std::string_view keyword;
  std::uint64_t max;
};

// Splits on spaces and tabs only, dropping empty tokens: for example, " port\t3  latch 7" gives
// four tokens. The views point into the caller's text.
std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return tokens;
    // For the last token find_first_of returns npos, which min turns into the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
}

// Only plain digits pass, so signs and spaces fail before from_chars. Twenty digits is the most a
// 64-bit value has, and from_chars still fails on a 20-digit value above that range, so no value
// wraps.
std::optional<std::uint64_t> decimal(std::string_view token, std::uint64_t max) {
  if (token.empty() || token.size() > 20) return std::nullopt;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The field's own maximum bounds the value: for example, "debounce 4" fails because its maximum
  // is 3.
  if (error != std::errc() || end != token.data() + token.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

// Walks the text line by line, keeping the last line read and its 1-based number so that error
// messages can name it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next line that is neither blank nor a comment, as tokens; false at the end of the text.
  bool next(std::vector<std::string_view>& tokens) {
    while (at_ != std::string_view::npos) {
      // A last line without a newline runs to the end of the text; after it at_ becomes npos and
      // the next call returns false.
      const std::size_t end = std::min(text_.find('\n', at_), text_.size());
      std::string_view line = text_.substr(at_, end - at_);
      at_ = end == text_.size() ? std::string_view::npos : end + 1;
      // Counted before blank and comment lines are skipped, so line numbers in messages match the
      // file.
      ++number_;
      // Dropping a trailing carriage return makes CRLF files read the same as LF files.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      line_ = line;
      tokens = tokens_of(line);
      // A line whose first token starts with '#' is a comment; a '#' after another token is just
      // part of that token.
      if (tokens.empty() || tokens[0].starts_with('#')) continue;
      return true;
    }
    return false;
  }

  Failure<std::string> error(const std::string& what) const {
    return Failure{"line " + std::to_string(number_) + ": " + what};
  }
  // Checked by the caller after next returns a line, so an overlong blank or comment line is
  // skipped without error.
  bool too_long() const { return line_.size() > kLongestLine; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int number_ = 0;
  std::string_view line_;
};

// Quotes at most 40 characters, replacing bytes outside printable ASCII with '?' and marking a cut
// with "...", so a message stays short and printable.
std::string quoted(std::string_view token) {
  std::string text = "'";
  for (char c : token.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return text + (token.size() > 40 ? "...'" : "'");
}

// For example, the fields card and saved-at-us give "card N saved-at-us N".
std::string form_of(const std::vector<Field>& fields) {
  std::string form;
  for (const Field& field : fields) {
    if (!form.empty()) form += ' ';
    form += std::string(field.keyword) + " N";
  }
  return form;
}

// The values of a line of keyword-value pairs (the first token is the line's keyword and may be
// one of them), or why the line is not of that form.
Result<std::vector<std::uint64_t>> values_of(const Reader& reader,
                                             const std::vector<std::string_view>& tokens,
                                             const std::vector<Field>& fields) {
  const std::string form = "'" + form_of(fields) + "'";
  // Exactly one number must follow each keyword: three fields need six tokens.
  if (tokens.size() != fields.size() * 2) {
    return reader.error("expected " + form + ", with a number (0 to the register's largest) " +
                        "after each word");
  }
  std::vector<std::uint64_t> values;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Keywords must come in field order; the first keyword is also the line's own kind.
    if (tokens[2 * i] != fields[i].keyword) {
      return reader.error("expected " + form + ": found " + quoted(tokens[2 * i]) + " for '" +
                          std::string(fields[i].keyword) + "'");
    }
    const auto value = decimal(tokens[2 * i + 1], fields[i].max);
    if (!value) {
      return reader.error(std::string(fields[i].keyword) + " must be a whole number from 0 to " +
                          std::to_string(fields[i].max) + ", not " + quoted(tokens[2 * i + 1]));
    }
    values.push_back(*value);
  }
  return values;
}

// The lines of a card's block that must come once each.
enum Line {
  kConfig,
  kPort0,
  kDioMask = kPort0 + kPortCount,
  kPolarity,
  kDioStatus,
  kTimer,
  kLines
};

// Any index that is neither a port nor one of the named lines gets the timer line's name; only
// kTimer is expected to reach the default.
std::string line_name(int line) {
  if (line >= kPort0 && line < kPort0 + kPortCount) return "port " + std::to_string(line - kPort0);
  switch (line) {
    case kConfig:
      return "config";
    case kDioMask:
      return "dio-mask";
    case kPolarity:
      return "polarity";
    case kDioStatus:
      return "dio-status";
    default:
      return "timer-running";
  }
}

// Reads the lines that follow the given 'card' line up to 'end'. Each register line fills its part
// of the registers and is marked seen. A 'change' line may appear any number of times, but only
// once per port and bit.
Result<SavedCard> card_block(Reader& reader, const std::vector<std::string_view>& first) {
  // The card number is capped at kHighestCardNo and saved-at-us at kLatestSavedAt, so the casts
  // below keep the values.
  auto head = values_of(reader, first, {{"card", kHighestCardNo}, {"saved-at-us", kLatestSavedAt}});
  if (!head) return Failure{head.error()};
  SavedCard saved;
  saved.card = static_cast<CardNo>((*head)[0]);
  saved.saved_at_us = static_cast<std::int64_t>((*head)[1]);
  CardRegisters& r = saved.registers;

  std::array<bool, kLines> seen{};
  std::vector<std::string_view> tokens;
  while (reader.next(tokens)) {
    if (reader.too_long()) return reader.error("the line is too long");
    const std::string_view kind = tokens[0];
    // An 'end' with more tokens after it matches no kind and falls through to the unknown-line
    // error.
    if (kind == "end" && tokens.size() == 1) {
      // Reports the first missing line in enum order, so a missing config is named before any
      // missing port.
      for (int line = 0; line < kLines; ++line) {
        if (seen[line]) continue;
        return reader.error("card " + std::to_string(saved.card) + " has no '" + line_name(line) +
                            "' line before 'end'");
      }
      return saved;
    }
    Line line = kLines;
    if (kind == "config") {
      // config holds one bit per port, so its largest value is 2 to the power kPortCount, minus 1.
      auto v = values_of(reader, tokens, {{"config", (1u << kPortCount) - 1}});
      if (!v) return Failure{v.error()};
      r.config = static_cast<std::uint8_t>((*v)[0]);
      line = kConfig;
    } else if (kind == "port") {
      auto v =
          values_of(reader, tokens,
                    {{"port", kPortCount - 1}, {"latch", 255}, {"debounce", 3}, {"filtered", 255}});
      if (!v) return Failure{v.error()};
      // The port value is capped at kPortCount - 1, so it can index the per-port arrays.
      const auto port = static_cast<int>((*v)[0]);
      r.latches[port] = static_cast<std::uint8_t>((*v)[1]);
      r.debounce_codes[port] = static_cast<int>((*v)[2]);
      r.filtered[port] = static_cast<std::uint8_t>((*v)[3]);
      // Each port has its own seen entry: ports 0 to 5 once each pass, but a second "port 2" line
      // fails.
      line = static_cast<Line>(kPort0 + port);
    } else if (kind == "change") {
      // The 'change' keyword comes before its pairs and is not one of the fields, so it is dropped
      // before matching.
      std::vector<std::string_view> pairs(tokens.begin() + 1, tokens.end());
      auto v = values_of(
          reader, pairs,
          {{"port", kPortCount - 1}, {"bit", kBitsPerPort - 1}, {"held-us", kLongestHeld}});
      if (!v) return Failure{v.error()};
      const WaitingChange change{static_cast<int>((*v)[0]), static_cast<int>((*v)[1]),
                                 std::chrono::microseconds{static_cast<std::int64_t>((*v)[2])}};
      for (const WaitingChange& other : r.waiting) {
        if (other.port == change.port && other.bit == change.bit) {
          return reader.error("a second 'change' line for port " + std::to_string(change.port) +
                              " bit " + std::to_string(change.bit));
        }
      }
      r.waiting.push_back(change);
      // Skips the seen check, because 'change' lines are optional and may repeat.
      continue;
    } else if (kind == "dio-mask") {
      auto v = values_of(reader, tokens, {{"dio-mask", 255}, {"tc-mask", 1}});
      if (!v) return Failure{v.error()};
      r.dio_mask = static_cast<std::uint8_t>((*v)[0]);
      // tc-mask is capped at 1, so comparing with 1 turns it into a flag.
      r.tc_mask = (*v)[1] == 1;
      line = kDioMask;
    } else if (kind == "polarity") {
      auto v = values_of(reader, tokens, {{"polarity", 255}});
      if (!v) return Failure{v.error()};
      r.polarity = static_cast<std::uint8_t>((*v)[0]);
      line = kPolarity;
    } else if (kind == "dio-status") {
      auto v = values_of(reader, tokens, {{"dio-status", 255}, {"tc-status", 1}});
      if (!v) return Failure{v.error()};
      r.dio_status = static_cast<std::uint8_t>((*v)[0]);
      r.tc_status = (*v)[1] == 1;
      line = kDioStatus;
    } else if (kind == "timer-running") {
      auto v = values_of(reader, tokens,
                         {{"timer-running", 1}, {"preload", kWord32}, {"count", kWord32}});
      if (!v) return Failure{v.error()};
      r.timer_running = (*v)[0] == 1;
      r.preload = static_cast<std::uint32_t>((*v)[1]);
      r.count = static_cast<std::uint32_t>((*v)[2]);
      line = kTimer;
    } else {
      return reader.error(quoted(kind) +
                          " is not a line of a card (config, port, change, dio-mask, polarity, "
                          "dio-status, timer-running, end)");
    }
    // Reached by every line kind except 'change' and 'end', which leave the loop body earlier.
    if (seen[line]) return reader.error("a second " + quoted(kind) + " line for the card");
    seen[line] = true;
  }
  // The text ran out before the block's 'end'.
  return reader.error("card " + std::to_string(saved.card) + " has no 'end' line");
}

}  // namespace

// Writes the form that parse_saved_state reads: the header, a comment, and for each card its lines
// in a fixed order, each keyword followed by a decimal value.
std::string saved_state_text(const std::vector<SavedCard>& cards) {
  std::string text = std::string(kSavedStateFormat) + " " + std::to_string(kSavedStateVersion) +
                     "\n# The registers of simulated QL-60258 cards, kept between runs.\n";
  const auto add =
      [&text](std::initializer_list<std::pair<std::string_view, std::uint64_t>> pairs) {
        bool first = true;
        for (const auto& [keyword, value] : pairs) {
          if (!first) text += ' ';
          text += std::string(keyword) + " " + std::to_string(value);
          first = false;
        }
        text += '\n';
      };
  for (const SavedCard& saved : cards) {
    const CardRegisters& r = saved.registers;
    // A negative saved-at time is written as 0, because the format's numbers carry no sign.
    add({{"card", saved.card},
         {"saved-at-us",
          static_cast<std::uint64_t>(std::max<std::int64_t>(saved.saved_at_us, 0))}});
    add({{"config", r.config}});
    for (int port = 0; port < kPortCount; ++port) {
      add({{"port", port},
           {"latch", r.latches[port]},
           {"debounce", static_cast<std::uint64_t>(r.debounce_codes[port])},
           {"filtered", r.filtered[port]}});
    }
    for (const WaitingChange& change : r.waiting) {
      // The 'change' keyword goes before its pairs, matching card_block, which drops it before
      // reading them.
      text += "change ";
      add({{"port", change.port},
           {"bit", change.bit},
           {"held-us",
            static_cast<std::uint64_t>(std::max<std::int64_t>(change.held.count(), 0))}});
    }
    add({{"dio-mask", r.dio_mask}, {"tc-mask", r.tc_mask ? 1 : 0}});
    add({{"polarity", r.polarity}});
    add({{"dio-status", r.dio_status}, {"tc-status", r.tc_status ? 1 : 0}});
    add({{"timer-running", r.timer_running ? 1 : 0}, {"preload", r.preload}, {"count", r.count}});
    text += "end\n";
  }
  return text;
}

// Stops at the first error, and no cards are returned in that case.
Result<std::vector<SavedCard>> parse_saved_state(std::string_view text) {
  Reader reader(text);
  std::vector<std::string_view> tokens;
  const std::string header =
      std::string(kSavedStateFormat) + " " + std::to_string(kSavedStateVersion);
  // The header must be the first line that is neither blank nor a comment, and it must have
  // exactly two tokens.
  if (!reader.next(tokens) || tokens.size() != 2 || tokens[0] != kSavedStateFormat) {
    return Failure{"it does not start with the line '" + header + "'"};
  }
  // The version is compared as text with its decimal form, so a leading zero is refused.
  if (tokens[1] != std::to_string(kSavedStateVersion)) {
    return reader.error("format version " + quoted(tokens[1]) + ": this program reads version " +
                        std::to_string(kSavedStateVersion) + " only");
  }
  std::vector<SavedCard> cards;
  while (reader.next(tokens)) {
    if (reader.too_long()) return reader.error("the line is too long");
    if (tokens[0] != "card") {
      return reader.error("expected 'card N saved-at-us N', found " + quoted(tokens[0]));
    }
    auto card = card_block(reader, tokens);
    if (!card) return Failure{card.error()};
    // Each card number may appear only once in the whole text.
    for (const SavedCard& other : cards) {
      if (other.card == card->card) {
        return reader.error("card " + std::to_string(card->card) + " comes twice");
      }
    }
    cards.push_back(std::move(card).value());
  }
  return cards;
}

// Earlier entries are kept for cards not in `cards` or whose registers cannot be read. A card read
// now replaces its earlier entry and takes wall_now_us as its saved time. The map returns the
// result sorted by card number.
std::vector<SavedCard> save_cards(SimulatedCards& cards, std::int64_t wall_now_us,
                                  const std::vector<SavedCard>& earlier) {
  std::map<CardNo, SavedCard> by_card;
  for (const SavedCard& saved : earlier) by_card[saved.card] = saved;
  for (CardNo card : cards.card_numbers()) {
    if (auto registers = cards.backdoor().registers(card)) {
      by_card[card] = SavedCard{card, wall_now_us, std::move(*registers)};
    }
  }
  std::vector<SavedCard> all;
  for (auto& [card, saved] : by_card) all.push_back(std::move(saved));
  return all;
}

void restore_cards(SimulatedCards& cards, const std::vector<SavedCard>& saved,
                   std::int64_t wall_now_us) {
  for (const SavedCard& card : saved) {
    const std::int64_t gap = wall_now_us - std::max<std::int64_t>(card.saved_at_us, 0);
    // The age is clamped to the range 0 to kLongestKeep, so a clock that went back gives 0. For
    // example, saved at 1,000 us and restored at 4,000 us gives 3,000 us.
    const auto age =
        std::clamp(std::chrono::microseconds{gap}, std::chrono::microseconds{0},
                   std::chrono::duration_cast<std::chrono::microseconds>(kLongestKeep));
    cards.backdoor().restore(card.card, card.registers, age);
  }
}

}  // namespace ql::sim
