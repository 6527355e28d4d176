// irq_service and the counters when the driver services interrupts on several threads at once.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

#include "core/driver_link.h"
#include "core/global_state.h"
#include "tests/core/scripted_status_driver.h"

namespace ql {
namespace {

using test::ScriptedStatusDriver;

// Four threads of 5000 calls give 20000 operations per test, far more than the headroom of 1000 or
// 100 that the saturation tests leave below the int32 maximum.
constexpr int kThreads = 4;
constexpr int kCallsPerThread = 5000;
constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// Runs `body(thread_index)` on kThreads threads that all start together.
template <typename Body>
void run_together(Body body) {
  // The latch releases the threads only once all have arrived, so the bodies overlap instead of
  // running one after another; capturing start and body by reference holds because every thread is
  // joined before return.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&start, &body, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  for (auto& thread : threads) thread.join();
}

// Any lost update between concurrent increments would leave the counter below 4 * 5000 = 20000.
TEST(IncrementSaturating, LosesNoCountUnderContention) {
  std::atomic<std::int32_t> counter{0};
  run_together([&](int) {
    for (int i = 0; i < kCallsPerThread; ++i) increment_saturating(counter);
  });
  EXPECT_EQ(counter.load(), kThreads * kCallsPerThread);
}

TEST(IncrementSaturating, StopsAtTheMaximumUnderContentionWithoutWrapping) {
  constexpr std::int32_t kHeadroom = 1000;  // far fewer than the increments below
  std::atomic<std::int32_t> counter{kMaxCount - kHeadroom};
  std::atomic<bool> went_down{false};
  // Each thread checks that its own successive reads never decrease; wrapping past the maximum to
  // a negative value would show up as such a drop.
  run_together([&](int) {
    std::int32_t previous = counter.load();
    for (int i = 0; i < kCallsPerThread; ++i) {
      increment_saturating(counter);
      const std::int32_t now = counter.load();
      if (now < previous) went_down.store(true);
      previous = now;
    }
  });
  EXPECT_EQ(counter.load(), kMaxCount);
  EXPECT_FALSE(went_down.load());
}

// driver_ is declared before link_, so it is built first and destroyed last, and the link to the
// program-wide Global is gone before the driver it points to.
class IrqConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override { driver_.set_logging(false); }

  ScriptedStatusDriver driver_;
  DriverLink link_{driver_};
};

TEST_F(IrqConcurrencyTest, OneCardFromEveryThreadCountsEachInterruptOnce) {
  constexpr std::size_t kCard = 7;
  driver_.set_word(kCard, kStatusDio, 0x10);
  driver_.set_word(kCard, kStatusTc, 1);

  // The bits above the low eight change with every call, up to 19999 << 8, and must be ignored, so
  // all 20000 calls go to card 7; its nonzero DIO word 0x10 makes each count as DIO and none as
  // TC, yet both words are read every time.
  run_together([](int t) {
    for (int i = 0; i < kCallsPerThread; ++i) {
      irq_service(static_cast<std::int32_t>(kCard) | ((t * kCallsPerThread + i) << 8));
    }
  });

  EXPECT_EQ(global().dio_irq_count[kCard].load(), kThreads * kCallsPerThread);
  EXPECT_EQ(global().tc_irq_count[kCard].load(), 0);
  EXPECT_EQ(driver_.reads(kCard, kStatusDio), kThreads * kCallsPerThread);
  EXPECT_EQ(driver_.reads(kCard, kStatusTc), kThreads * kCallsPerThread);
}

TEST_F(IrqConcurrencyTest, MixedCardsFromEveryThreadGiveExactCounts) {
  struct Script {
    std::size_t card;
    std::int16_t dio;
    std::int16_t tc;
  };
  const std::array<Script, 6> scripts = {{
      {0, 0x01, 0},    // counts DIO
      {1, 0, 1},       // counts TC
      {2, 0, 0},       // counts nothing
      {15, -1, -1},    // counts DIO
      {16, 0x01, 1},   // no slot
      {255, 0x01, 0},  // no slot
  }};
  for (const Script& s : scripts) {
    driver_.set_word(s.card, kStatusDio, s.dio);
    driver_.set_word(s.card, kStatusTc, s.tc);
  }

  // Each thread walks the cards from its own starting point, so the same card is serviced on
  // several threads at once; it tallies its own calls.
  std::array<std::array<int, scripts.size()>, kThreads> calls{};
  std::atomic<bool> counter_went_down{false};
  std::atomic<bool> done{false};
  // A reader on the side, as the windows' refreshes are: counters only ever grow.
  std::thread reader([&] {
    std::int32_t previous = 0;
    while (!done.load()) {
      const std::int32_t now = global().dio_irq_count[0].load();
      if (now < previous) counter_went_down.store(true);
      previous = now;
    }
  });
  // Thread t starts at script t, so each card is hit from several threads at once; a thread writes
  // only its own row of calls, so the tallies need no synchronization.
  run_together([&](int t) {
    for (int i = 0; i < kCallsPerThread; ++i) {
      const std::size_t which = static_cast<std::size_t>(t + i) % scripts.size();
      ++calls[static_cast<std::size_t>(t)][which];
      irq_service(static_cast<std::int32_t>(scripts[which].card) | (i << 8));
    }
  });
  done.store(true);
  reader.join();

  EXPECT_FALSE(counter_went_down.load());
  std::array<std::int32_t, kCardSlots> expected_dio{};
  std::array<std::int32_t, kCardSlots> expected_tc{};
  // Both words are read on every call, even for cards 16 and 255 that have no slot; only slotted
  // cards add to the expected counts, DIO first, and they end holding the scripted words because
  // every call reads the same ones.
  for (std::size_t which = 0; which < scripts.size(); ++which) {
    int total = 0;
    for (const auto& per_thread : calls) total += per_thread[which];
    const Script& s = scripts[which];
    SCOPED_TRACE(::testing::Message() << "card " << s.card);
    EXPECT_EQ(driver_.reads(s.card, kStatusDio), total);
    EXPECT_EQ(driver_.reads(s.card, kStatusTc), total);
    if (const auto slot = card_slot(static_cast<std::int64_t>(s.card))) {
      if (s.dio != 0) {
        expected_dio[*slot] += total;
      } else if (s.tc != 0) {
        expected_tc[*slot] += total;
      }
      EXPECT_EQ(global().dio_irq_status[*slot].load(), s.dio);
      EXPECT_EQ(global().tc_irq_status[*slot].load(), s.tc);
    }
  }
  for (std::size_t slot = 0; slot < kCardSlots; ++slot) {
    SCOPED_TRACE(::testing::Message() << "slot " << slot);
    EXPECT_EQ(global().dio_irq_count[slot].load(), expected_dio[slot]);
    EXPECT_EQ(global().tc_irq_count[slot].load(), expected_tc[slot]);
  }
  EXPECT_EQ(global().irq_seen.load(), 1);
}

TEST_F(IrqConcurrencyTest, CounterNearItsMaximumSaturatesUnderContention) {
  constexpr std::size_t kCard = 3;
  driver_.set_word(kCard, kStatusTc, 1);
  // Starting 100 below the maximum with 20000 TC interrupts makes many increments meet the ceiling
  // together; the DIO count staying 0 relies on card 3's unscripted DIO word being zero.
  global().tc_irq_count[kCard].store(kMaxCount - 100);

  run_together([](int) {
    for (int i = 0; i < kCallsPerThread; ++i) irq_service(static_cast<std::int32_t>(kCard));
  });

  EXPECT_EQ(global().tc_irq_count[kCard].load(), kMaxCount);
  EXPECT_EQ(global().dio_irq_count[kCard].load(), 0);
}

}  // namespace
}  // namespace ql
