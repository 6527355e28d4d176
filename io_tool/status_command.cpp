// status: every setting and status word of the card, read through the driver.
#include <array>
#include <cstdio>

#include "io_tool/commands.h"

namespace ql::io {

namespace {

// "name            value": the names in a column of their own.
std::string row(const char* name, const std::string& value) {
  // Names are left-aligned in 16 columns, so the values line up after them.
  char padded[24];
  std::snprintf(padded, sizeof padded, "%-16s", name);
  return padded + value;
}

}  // namespace

CommandResult run_status(Context& c) {
  Json json;
  std::vector<std::string> rows;
  // The card number goes to JSON as an int, so it prints as a number.
  json.add("card", int{c.card.card()});
  rows.push_back(row("card", std::to_string(c.card.card())));

  // Every read comes before any output, so a refusal leaves no status half written.
  const Answer<int> config = c.card.config_read();
  if (!config) return refused(config.error());
  std::vector<std::string> modes;
  std::string modes_text;
  for (int port = 0; port < kPortCount; ++port) {
    modes.emplace_back(mode_name((*config >> port & 1) != 0));
    modes_text += (port > 0 ? " " : "") + std::to_string(port) + "=" + modes.back();
  }
  json.add("config", *config).add("modes", modes);
  // Shown as four hex digits, e.g. 0x000F when ports 0 to 3 are in output mode.
  rows.push_back(row("config", hex(static_cast<std::uint16_t>(*config), 4)));
  rows.push_back(row("modes", modes_text));

  std::vector<std::string> debounce;
  std::string debounce_text;
  for (int port = 0; port < kPortCount; ++port) {
    const Answer<int> code = c.card.debounce_read(port);
    if (!code) return refused(code.error());
    debounce.push_back(debounce_name(*code));
    debounce_text += (port > 0 ? " " : "") + std::to_string(port) + "=" + debounce.back();
  }
  json.add("debounce", debounce);
  rows.push_back(row("debounce", debounce_text));

  struct Word {
    const char* name;
    const char* key;
    int digits;  // hexadecimal digits; 0: decimal
    int value = 0;
  };
  // Each entry pairs with the read at the same index in reads; the two arrays must keep the same
  // order.
  std::array<Word, 6> words = {{{"dio-mask", "dio_mask", 2},
                                {"tc-mask", "tc_mask", 0},
                                {"polarity", "polarity", 2},
                                {"dio-status", "dio_status", 4},
                                {"tc-status", "tc_status", 4},
                                {"enabled", "enabled", 0}}};
  // Lambdas without captures convert to plain function pointers, so one array holds all six reads.
  const std::array<Answer<int> (*)(CardAccess&), 6> reads = {
      [](CardAccess& card) { return card.mask_read(kIrqDio); },
      [](CardAccess& card) { return card.mask_read(kIrqTc); },
      [](CardAccess& card) { return card.polarity_read(); },
      [](CardAccess& card) { return card.status_read(kStatusDio); },
      [](CardAccess& card) { return card.status_read(kStatusTc); },
      [](CardAccess& card) { return card.status_read(kStatusEnable); },
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Answer<int> value = reads[i](c.card);
    if (!value) return refused(value.error());
    Word& word = words[i];
    word.value = *value;
    json.add(word.key, word.value);
    rows.push_back(row(word.name, word.digits > 0
                                      ? hex(static_cast<std::uint32_t>(word.value), word.digits)
                                      : std::to_string(word.value)));
  }

  struct Register {
    TcRegister reg;
    const char* name;
    const char* key;
  };
  // The timer/counter registers, each read in turn and shown in decimal.
  for (const auto& [reg, name, key] :
       {Register{kTcControl, "TC_CONTROL", "tc_control"},
        Register{kTcPreload, "PRELOAD", "preload"}, Register{kTcTimer, "TIMER", "timer"}}) {
    const Answer<std::uint32_t> value = c.card.tc_read(reg);
    if (!value) return refused(value.error());
    json.add(key, *value);
    rows.push_back(row(name, std::to_string(*value)));
  }

  // JSON gets the whole status as one object; plain text gets one result line per row, with the
  // object then unused.
  if (c.out.json()) {
    c.out.result("", json);
  } else {
    for (const std::string& line : rows) c.out.result(line, json);
  }
  return std::nullopt;
}

}  // namespace ql::io
