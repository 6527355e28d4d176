// What the fuzz targets share: a broken invariant ends the run the way a crash does, so that
// libFuzzer reports it and keeps the input that broke it; and the input cut into command-line
// arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ql::fuzz {

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

// The input as a command line: `program`, then the input's pieces between NUL bytes, each as the
// bytes it holds (an empty piece is an empty argument).
inline std::vector<std::string> arguments_from(const std::uint8_t* data, std::size_t size,
                                               const std::string& program) {
  std::vector<std::string> arguments{program};
  std::string piece;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) arguments.push_back(piece);
  return arguments;
}

}  // namespace ql::fuzz

// Checks an invariant; a broken one aborts with the condition's text and its place.
#define QL_FUZZ_REQUIRE(condition)                                        \
  do {                                                                    \
    if (!(condition)) ::ql::fuzz::broken(#condition, __FILE__, __LINE__); \
  } while (false)
