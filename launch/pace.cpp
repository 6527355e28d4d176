#include "launch/pace.h"

#include <thread>

namespace ql::launch {

Micros RealPace::now() {
  return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
}

void RealPace::sleep_for(Micros span) {
  std::this_thread::sleep_for(span);
}

}  // namespace ql::launch
