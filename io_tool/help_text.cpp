/*
 * Builds the tool's help page, each command's help page and the version line from fixed text.
 * kCommands holds one entry per command as typed on the command line, with two words for the irq
 * actions; find looks an entry up by exact name, and command_help turns the entry's usage forms
 * into usage lines with usage_lines and appends the text and a pointer to the tool's options. The
 * bare word "irq" has no entry and is answered by joining the three irq entries. tool_help builds
 * the whole tool's page around the driver and simulation option texts from launch. Every usage
 * line and example in the tool page uses kName, while the command texts carry their examples
 * written out.
 */
#include "io_tool/help_text.h"

#include <algorithm>
#include <array>

#include "base/program_name.h"
#include "launch/driver_arguments.h"

#ifndef QL_IO_TOOL_VERSION
// The build may define the version as a string literal; it is appended to a std::string in
// version_text, so it must be something std::string's operator+ accepts, and without it the
// version line reads "unknown".
#define QL_IO_TOOL_VERSION "unknown"
#endif

namespace ql::io {

namespace {

// A std::string copy of the program name, so that the help texts can be put together with
// operator+ starting from it.
const std::string kName(kIoToolProgramName);

// One command's help page: name is compared with the words the command line gives, and usage may
// hold several forms separated by newlines, each of which usage_lines turns into its own line.
struct CommandHelp {
  std::string_view name;
  std::string_view usage;  // after "Usage: ql60258-io [OPTIONS] "; one form a line
  std::string_view text;   // what it does, its options and examples
};

// The count of 12 must match the entries listed: more entries would not compile, and fewer would
// leave trailing entries with empty name, usage and text, which find would match for an empty
// name. The irq actions are stored under their two-word names so that command_help can assemble
// the page for bare "irq" from them.
const std::array<CommandHelp, 12> kCommands = {{
    {"list", "list",
     "Lists the cards that answer the probe of card numbers 0 to 47, each with its two\n"
     "addresses. --card plays no part.\n"
     "\n"
     "Output: 'card 5  addresses 0xDD00 0xDDFF'; JSON {\"card\":5,\"addresses\":[56576,56831]}.\n"
     "\n"
     "Example:\n"
     "  ql60258-io list\n"},
    {"get", "get [POINT...] [--port P...]",
     "Reads input states: each POINT as 0 or 1, each port P (0 to 5) as a byte, in the order\n"
     "given. Without arguments it reads all six ports. A port in output mode reads back the\n"
     "level on its pins.\n"
     "\n"
     "  POINT                       IN 23, 23 or 2.3: port 2, bit 3\n"
     "  --port P                    the whole port P (repeatable)\n"
     "\n"
     "Output: 'IN 23=1', 'port 2=0x08'; JSON {\"point\":\"IN "
     "23\",\"port\":2,\"bit\":3,\"value\":1},\n"
     "{\"port\":2,\"value\":8}.\n"
     "\n"
     "Examples:\n"
     "  ql60258-io get IN 00\n"
     "  ql60258-io --json get 0.0 0.1 --port 3\n"},
    {"set", "set ASSIGNMENT...",
     "Writes, in the order given. Output latches are written in either port mode; a port\n"
     "drives its pins only in output mode (see mode).\n"
     "\n"
     "  POINT=0|1                   one output: OUT 30=1, 30=1 or 3.0=1\n"
     "  --port P=VALUE              the eight outputs of port P: --port 3=0x0F\n"
     "  --all=0|1                   every output of the six ports\n"
     "  --mode P=in|out             port P's mode, as the mode command\n"
     "  --debounce P=SETTING        port P's debounce, as the debounce command\n"
     "\n"
     "Output: one line for each write, as 'OUT 30=1', 'port 3=0x0F', 'port 3=out',\n"
     "'port 0=100hz'.\n"
     "\n"
     "Examples:\n"
     "  ql60258-io set OUT 30=1 OUT 31=0\n"
     "  ql60258-io set --mode 3=out --port 3=0xFF\n"},
    {"mode", "mode [P=in|out...]",
     "Without arguments shows each port's mode; with them sets the mode of port P (0 to 5):\n"
     "in is the panel's \"Input Mode\", out its \"Output Mode\". Only the ports named change\n"
     "(the configuration word is read and written back).\n"
     "\n"
     "Output: 'port 3=out'; JSON {\"port\":3,\"mode\":\"out\"}.\n"
     "\n"
     "Examples:\n"
     "  ql60258-io mode\n"
     "  ql60258-io mode 3=out 4=out\n"},
    {"debounce", "debounce [P=SETTING...]",
     "Without arguments shows each port's input debounce; with them sets it for port P (0 to\n"
     "5). SETTING is none, 100hz, 200hz or 1khz: the panel's \"No Debounce\", \"100 Hz\" (a\n"
     "change shows after 10 ms), \"200 Hz\" (5 ms) and \"1 KHz\" (1 ms).\n"
     "\n"
     "Output: 'port 0=100hz'; JSON {\"port\":0,\"debounce\":\"100hz\",\"code\":1}.\n"
     "\n"
     "Examples:\n"
     "  ql60258-io debounce\n"
     "  ql60258-io debounce 0=none 1=1khz\n"},
    {"pulse", "pulse POINT --width MS",
     "Turns the output POINT over for MS milliseconds (1 to 3600000), then puts it back as it\n"
     "was; Ctrl+C or SIGTERM during the pulse puts it back at once (exit status 1). The\n"
     "point's port must be in output mode: its level is read back from the pin.\n"
     "\n"
     "  --width MS                  how long the pulse lasts, in milliseconds\n"
     "\n"
     "Output: 'OUT 30=1 for 250 ms' when the pulse begins, 'OUT 30=0 after 250 ms' when it\n"
     "ends ('(interrupted)' after a signal); JSON {\"point\":\"OUT 30\",\"port\":3,\"bit\":0,\n"
     "\"value\":1,\"width_ms\":250}, {...,\"value\":0,\"after_ms\":250,\"interrupted\":false}.\n"
     "\n"
     "Example:\n"
     "  ql60258-io pulse OUT 30 --width 250\n"},
    {"watch", "watch [POINT...] [--for SECONDS] [--edges rising|falling|both]",
     "Prints each change of the inputs POINT (default: all 48) with its time in seconds since\n"
     "the watch began, as gpiomon does, until SECONDS have passed or Ctrl+C. The inputs of\n"
     "port 0 are watched through the card's DIO interrupt when port 0 is in input mode and the\n"
     "card's interrupt is not in use already; a change shorter than the time it takes to look\n"
     "shows as both its edges. Every other input is read every millisecond. The first line\n"
     "says which inputs are watched which way; the interrupt mask and polarity are put back\n"
     "and the interrupt disabled at the end (reading the DIO status word clears it).\n"
     "\n"
     "  --for SECONDS               how long to watch (up to six decimals); default: until\n"
     "                              Ctrl+C or SIGTERM\n"
     "  --edges rising|falling|both which changes to print (default both)\n"
     "\n"
     "Output: 'watching IN 00 to IN 07 by interrupt', then '0.012345 IN 00 rising 1\n"
     "interrupt' for each change, and last 'watched 10.000000 s: 1 change'. JSON:\n"
     "{\"watching\":[...],\"by\":\"interrupt\"}, {\"time\":0.012345,\"point\":\"IN "
     "00\",\"port\":0,\n"
     "\"bit\":0,\"edge\":\"rising\",\"value\":1,\"by\":\"interrupt\"}, "
     "{\"seconds\":10.0,\"changes\":1}.\n"
     "\n"
     "Examples:\n"
     "  ql60258-io watch IN 00 IN 01 --for 10\n"
     "  ql60258-io --json watch --edges rising\n"},
    {"irq count", "irq count [--source dio|tc] [--for SECONDS]",
     "Links the tool's interrupt routine, enables the card's interrupt, counts the interrupts\n"
     "for SECONDS (or until Ctrl+C), disables it again and prints how many came from each\n"
     "source and at what rate. The masks stay as they are (see irq mask): a source whose\n"
     "mask is 0 raises none, which a note says. A card whose interrupt is enabled already\n"
     "is not taken over (exit status 1).\n"
     "\n"
     "  --source dio|tc             count one source only (default both)\n"
     "  --for SECONDS               how long to count; default: until Ctrl+C or SIGTERM\n"
     "\n"
     "Output: 'tc 100 interrupts in 10.000000 s: 10.000000 per second'; JSON\n"
     "{\"source\":\"tc\",\"count\":100,\"seconds\":10.000000,\"rate\":10.000000}.\n"
     "\n"
     "Examples:\n"
     "  ql60258-io irq mask tc=1 && ql60258-io timer set 99999 && ql60258-io timer start\n"
     "  ql60258-io irq count --source tc --for 10\n"},
    {"irq mask", "irq mask [dio=MASK] [tc=0|1]",
     "Without arguments shows the interrupt masks; with them sets the DIO mask (bit i: input\n"
     "IN 0i raises an interrupt, 0 to 255) or the TC mask (1: each terminal count of the\n"
     "timer/counter raises one).\n"
     "\n"
     "Output: 'dio-mask=0x0F', 'tc-mask=1'; JSON {\"dio_mask\":15}, {\"tc_mask\":1}.\n"
     "\n"
     "Example:\n"
     "  ql60258-io irq mask dio=0xFF tc=0\n"},
    {"irq polarity", "irq polarity [POLARITY]",
     "Without an argument shows the DIO interrupt polarity; with one sets it: bit i picks the\n"
     "edge of input IN 0i that counts, 0 rising, 1 falling (0 to 255).\n"
     "\n"
     "Output: 'polarity=0x00'; JSON {\"polarity\":0}.\n"
     "\n"
     "Example:\n"
     "  ql60258-io irq polarity 0x01\n"},
    {"timer",
     "timer set N [--register preload|timer|control]\n"
     "timer start|stop|clear\n"
     "timer read [--register control|preload|timer]",
     "The timer/counter, a 32-bit down counter at 1 MHz whose period is (N + 1) us:\n"
     "\n"
     "  set N                       writes the time constant N (0 to 4294967295) to the\n"
     "                              preload and the counter; with --register only to that\n"
     "                              register (control: 1 runs, 0 stops)\n"
     "  start, stop                 starts or stops counting\n"
     "  clear                       stops and writes time constant 0, as the panel's clear\n"
     "  read                        the three registers, or the one --register names\n"
     "  --register control|preload|timer\n"
     "                              TC_CONTROL (bit 0: running), PRELOAD or TIMER (the count)\n"
     "\n"
     "Output: 'TC_CONTROL=1', 'PRELOAD=49999', 'TIMER=1234'; JSON\n"
     "{\"register\":\"PRELOAD\",\"value\":49999}. set, start, stop and clear print what they did.\n"
     "\n"
     "Examples:\n"
     "  ql60258-io timer set 49999 && ql60258-io timer start\n"
     "  ql60258-io timer read --register timer\n"},
    {"status", "status",
     "Shows the card's configuration word and port modes, debounce, interrupt masks,\n"
     "polarity, interrupt status words (reading them clears them, as on the card), interrupt\n"
     "enable state and timer/counter registers.\n"
     "\n"
     "Output: one 'name  value' line each; JSON one object with them all.\n"
     "\n"
     "Example:\n"
     "  ql60258-io --card 1 status\n"},
}};

// A linear scan with exact, case-sensitive comparison that returns the first matching entry, or
// null for a name that is no entry, such as bare "irq", which command_help handles before calling
// this.
const CommandHelp* find(std::string_view name) {
  for (const CommandHelp& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

// The text is built anew on each call; the exit statuses it lists are kExitDone, kExitRefused and
// kExitUsage of help_text.h, so changing one of those means changing this text too. The launch
// option texts go between the options and the exit statuses, each followed by a blank line.
std::string tool_help() {
  return "Usage: " + kName +
         " [OPTIONS] COMMAND [ARGUMENTS]\n"
         "\n"
         "Drives a QL-60258 digital I/O card from the command line, one command a run: reads\n"
         "and writes its points and ports, port modes and debounce, watches its inputs, counts\n"
         "its interrupts and drives its timer/counter, for scripts on the test bench. Nothing\n"
         "is changed that the command does not ask for.\n"
         "\n"
         "Commands:\n"
         "  list                        the cards that answer, with their two addresses\n"
         "  get [POINT...] [--port P]   input states of points or whole ports\n"
         "  set ASSIGNMENT...           writes outputs (POINT=0|1, --port P=VALUE, --all=0|1),\n"
         "                              port modes and debounce\n"
         "  mode [P=in|out...]          shows or sets the port modes\n"
         "  debounce [P=SETTING...]     shows or sets the ports' debounce (none, 100hz,\n"
         "                              200hz, 1khz)\n"
         "  pulse POINT --width MS      turns an output over for MS milliseconds\n"
         "  watch [POINT...]            prints each input change with its time\n"
         "  irq count                   counts the card's interrupts for a time\n"
         "  irq mask [dio=M] [tc=0|1]   shows or sets the interrupt masks\n"
         "  irq polarity [P]            shows or sets the DIO interrupt polarity\n"
         "  timer set|start|stop|clear|read\n"
         "                              the timer/counter\n"
         "  status                      every setting and status word of the card\n"
         "  help [COMMAND]              this help, or a command's ('" +
         kName +
         " COMMAND --help' too)\n"
         "\n"
         "Points: IN 23, OUT 23, 23 and 2.3 all name port 2, bit 3. Numbers are decimal, or\n"
         "hexadecimal after 0x.\n"
         "\n"
         "Options:\n"
         "  --card N                    the card (0 to 47); default: the highest card that\n"
         "                              answers, as the panel picks it\n"
         "  --json                      one JSON object per line instead of text\n"
         "  -h, --help                  shows this help (after a command: the command's)\n"
         "  -v, --version               shows the version\n"
         "\n" +
         launch::driver_options_help() + "\n" + launch::sim_state_options_help() +
         "\n"
         "Exit status:\n"
         "  0   the command did what it was asked\n"
         "  1   the card refused a driver call (the routine and its status on stderr), the\n"
         "      driver is not ready, no card answers, the card is not in a state for the\n"
         "      command, or a pulse was cut short\n"
         "  2   a usage error: a bad command line, no driver library, a trace or state file\n"
         "      that cannot be used\n"
         "\n"
         "Examples:\n"
         "  " +
         kName + " --simulate mode 3=out\n  " + kName + " --simulate set OUT 30=1\n  " + kName +
         " --simulate get IN 00\n  " + kName + " --card 2 --json watch IN 00 --for 10\n";
}

// "Usage: ql60258-io [OPTIONS] FORM", and "  or:  ql60258-io [OPTIONS] FORM" for each further
// form, as help2man reads them.
std::string usage_lines(std::string_view forms) {
  // For the timer entry's three forms this gives "Usage: ql60258-io [OPTIONS] timer set N
  // [--register preload|timer|control]", then "  or:  ql60258-io [OPTIONS] timer start|stop|clear"
  // and a third "  or:" line for read; a single form gives the Usage line alone.
  std::string lines;
  while (!forms.empty()) {
    // find returns npos when no newline is left; taking the minimum with the size turns that into
    // the end of the view, so the last form is taken whole whether or not a newline ends it.
    const auto end = std::min(forms.find('\n'), forms.size());
    lines += (lines.empty() ? "Usage: " : "  or:  ") + kName + " [OPTIONS] " +
             std::string(forms.substr(0, end)) + "\n";
    // end + 1 skips the newline; the minimum keeps the step within the view when the last form has
    // no newline, as remove_prefix beyond the size is undefined. A trailing newline leaves the
    // view empty, so it adds no blank usage line.
    forms.remove_prefix(std::min(end + 1, forms.size()));
  }
  return lines;
}

// Every command page ends with this sentence sending the reader to the tool's own help for the
// options shared by all commands.
std::optional<std::string> command_help(std::string_view command) {
  const std::string options =
      "\nThe OPTIONS (--card, --json, the driver options) are those of '" + kName + " --help'.\n";
  // Bare "irq" gets one page from the three irq entries, in the order count, mask, polarity: their
  // forms make one usage block, each ending in a newline, and each text follows under its action's
  // name.
  if (command == "irq") {
    std::string forms;
    std::string texts;
    for (const char* action : {"irq count", "irq mask", "irq polarity"}) {
      // The result is used without a check, so these three names must stay in kCommands exactly as
      // written here.
      const CommandHelp* help = find(action);
      forms += std::string(help->usage) + "\n";
      texts += "\n" + std::string(action) + ":\n" + std::string(help->text);
    }
    return usage_lines(forms) + texts + options;
  }
  const CommandHelp* help = find(command);
  // Any other name that is no entry gives no text, and the caller decides how to report it.
  if (help == nullptr) return std::nullopt;
  return usage_lines(help->usage) + "\n" + std::string(help->text) + options;
}

// Without the build define this gives the program name, a space, "unknown" and a newline.
std::string version_text() {
  return kName + " " + QL_IO_TOOL_VERSION + "\n";
}

}  // namespace ql::io
