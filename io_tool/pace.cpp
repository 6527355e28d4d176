/*
 * Sleeps the calling thread for the given span in real time.
 */
#include "io_tool/pace.h"

#include <thread>

namespace ql::io {

void RealPace::sleep_for(Micros span) {
  std::this_thread::sleep_for(span);
}

}  // namespace ql::io
