// The end of a DriverLink while the driver's thread is inside irq_service: the end waits for the
// call under way, and no call that starts afterwards reaches the driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <thread>

#include "core/driver_link.h"
#include "core/global_state.h"
#include "tests/core/scripted_status_driver.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using test::ScriptedStatusDriver;

// Long enough for a link whose end does not wait to have ended several times over; short against
// the link's own bound.
constexpr auto kHold = 300ms;

// A driver whose status reads of one card stop inside the routine, the way a slow driver's thread
// sits in a call while the program ends.
class HoldingDriver : public ScriptedStatusDriver {
 public:
  static constexpr CardNo kHeldCard = 3;

  // How a held read goes on: until release(), or (when `until_link_ends` is set) once the link's
  // end has begun and then kHold later or as soon as the test says the end is over.
  explicit HoldingDriver(bool until_link_ends) : until_link_ends_(until_link_ends) {}

  Status32 QL60258_IRQ_status_read(CardNo card, std::int16_t item, std::int16_t* value) override {
    if (card == kHeldCard && item == kStatusDio) hold();
    return ScriptedStatusDriver::QL60258_IRQ_status_read(card, item, value);
  }

  void wait_until_held() { held_.wait(); }
  void release() { released_.store(true); }
  void link_end_returned() { link_end_returned_.store(true); }
  // Whether the link's end had returned while the read was still inside the driver.
  bool link_ended_during_the_call() const { return seen_end_.load(); }

 private:
  void hold() {
    held_.count_down();
    if (!until_link_ends_) {
      while (!released_.load()) std::this_thread::sleep_for(1ms);
      return;
    }
    while (global().driver.load() != nullptr) std::this_thread::sleep_for(1ms);
    const auto deadline = std::chrono::steady_clock::now() + kHold;
    while (!link_end_returned_.load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    seen_end_.store(link_end_returned_.load());
  }

  const bool until_link_ends_;
  std::latch held_{1};
  std::atomic<bool> released_{false};
  std::atomic<bool> link_end_returned_{false};
  std::atomic<bool> seen_end_{false};
};

TEST(LinkEnd, WaitsForTheInterruptRoutineCallUnderWay) {
  HoldingDriver driver(/*until_link_ends=*/true);
  std::optional<DriverLink> link(std::in_place, driver);
  std::thread interrupt([] { irq_service(HoldingDriver::kHeldCard); });
  driver.wait_until_held();

  link.reset();
  driver.link_end_returned();
  interrupt.join();

  EXPECT_FALSE(driver.link_ended_during_the_call());
  EXPECT_EQ(driver.reads(HoldingDriver::kHeldCard, kStatusTc), 1);  // the call ran to its end
}

TEST(LinkEnd, RefusesNewCallsAndSaysWhenOneOutlastsItsBound) {
  HoldingDriver driver(/*until_link_ends=*/false);
  DriverLink link(driver);
  std::thread interrupt([] { irq_service(HoldingDriver::kHeldCard); });
  driver.wait_until_held();

  EXPECT_FALSE(link.unlink(10ms));
  // The link has ended for every call that starts now: none reaches the driver.
  constexpr CardNo kOtherCard = 4;
  std::thread later([] { irq_service(kOtherCard); });
  later.join();
  EXPECT_EQ(driver.reads(kOtherCard, kStatusDio), 0);
  EXPECT_EQ(global().driver.load(), nullptr);

  driver.release();
  EXPECT_TRUE(link.unlink());
  interrupt.join();
  EXPECT_EQ(driver.reads(HoldingDriver::kHeldCard, kStatusTc), 1);
}

TEST(LinkEnd, WithNoCallUnderWayEndsAtOnce) {
  ScriptedStatusDriver driver;
  DriverLink link(driver);
  irq_service(2);
  EXPECT_TRUE(link.unlink(0ms));
  EXPECT_TRUE(link.unlink(0ms));  // a second end changes nothing
  irq_service(2);
  EXPECT_EQ(driver.reads(2, kStatusDio), 1);
}

}  // namespace
}  // namespace ql
