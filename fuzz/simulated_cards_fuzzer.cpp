// The simulated cards driven by a random sequence of driver calls, back-door actions, clock moves
// and interrupt deliveries (manual clock, manual delivery, all on this thread). Beside the cards
// runs a small model of what the driver interface promises, and every answer is checked against
// it:
// - statuses: a planted failure, else "not initialised", else "no such card", else "bad
//   argument", else success; a failing call changes nothing and leaves its out-cells alone;
// - every register reads back what was last written to it (configuration 0..63, latches of ports
//   in output mode, debounce codes, masks, polarity, preload, control), inputs read 0/1 and
//   0..255, the addresses are the card's own;
// - the timer/counter counts down at 1 MHz and reloads from the preload on the tick after 0;
//   a terminal count with the TC mask on sets the TC status word to 1;
// - a status read takes the word: it reads 0 on the card right after;
// - the interrupt routine is called only for a linked, enabled card that is not still waiting
//   for its status to be read, with the card number in bits 0-7 and bits 8 and 9 telling
//   whether the DIO and TC words were nonzero.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "driver/routine_index.h"
#include "fuzz/fuzz_support.h"
#include "simulator/clock.h"
#include "simulator/simulated_cards.h"
#include "simulator/status_codes.h"

namespace {

using ql::CardNo;
using ql::Status32;
using std::int16_t;
using std::int32_t;
using std::uint32_t;

constexpr std::array<CardNo, 3> kPresent = {0, 5, 47};
// Card numbers a call may name: the cards present and some that are not.
constexpr std::array<CardNo, 8> kNamed = {0, 5, 47, 1, 46, 48, -1, 32767};
// Planted failures return statuses from here, which the driver never returns by itself.
constexpr Status32 kPlantedFirst = 1000;
constexpr Status32 kPlantedLast = 1999;
constexpr int16_t kSentinel16 = 0x5A5A;
constexpr int32_t kSentinel32 = 0x5A5A5A5A;

// What a card holds, as the driver interface describes it.
struct CardModel {
  std::uint8_t config = 0;
  std::array<std::uint8_t, ql::kPortCount> latches{};
  std::array<int16_t, ql::kPortCount> debounce{};
  std::uint8_t dio_mask = 0;
  bool tc_mask = false;
  std::uint8_t polarity = 0;
  bool running = false;
  uint32_t preload = 0;
  uint32_t count = 0;
  bool tc_status = false;
  bool linked = false;
  bool enabled = false;
  bool awaiting_status_read = false;

  // A down counter at 1 MHz that reloads from the preload on the tick after 0.
  void count_for(std::int64_t microseconds) {
    if (!running || microseconds <= 0) return;
    const auto ticks = static_cast<std::uint64_t>(microseconds);
    if (ticks <= count) {
      count -= static_cast<uint32_t>(ticks);
      return;
    }
    const std::uint64_t period = std::uint64_t{preload} + 1;
    count = preload - static_cast<uint32_t>((ticks - count - 1) % period);
    if (tc_mask) tc_status = true;
  }
};

class CardsUnderTest;
CardsUnderTest* g_current = nullptr;  // the run the interrupt routine reports to

class CardsUnderTest {
 public:
  explicit CardsUnderTest(FuzzedDataProvider& input) : input_(input) { g_current = this; }
  ~CardsUnderTest() { g_current = nullptr; }

  void run() {
    while (input_.remaining_bytes() > 0) step();
    // Whatever the sequence left, the cards answer their registers as the model says.
    for (const CardNo card : kPresent) check_snapshot(card);
  }

  void interrupt(int32_t argument);

 private:
  void step();
  void call_routine();
  void check_snapshot(CardNo card);

  CardNo named_card() {
    return kNamed[input_.ConsumeIntegralInRange<std::size_t>(0, kNamed.size() - 1)];
  }
  // An argument mostly near its valid range, sometimes any 16-bit value.
  int16_t argument(int lowest, int highest) {
    if (input_.ConsumeBool()) return input_.ConsumeIntegral<int16_t>();
    return static_cast<int16_t>(input_.ConsumeIntegralInRange<int>(lowest - 1, highest + 1));
  }

  CardModel* model(CardNo card) {
    for (std::size_t i = 0; i < kPresent.size(); ++i) {
      if (kPresent[i] == card) return &models_[i];
    }
    return nullptr;
  }
  // Brings every card model up to the clock's time.
  void catch_up() {
    const std::int64_t now = clock_->now().count();
    for (CardModel& card : models_) card.count_for(now - modelled_to_);
    modelled_to_ = now;
  }

  // The status a call must return when no planted failure answers it.
  Status32 expected(bool takes_card, CardNo card, bool arguments_valid) const {
    if (!initialised_) return ql::sim::kNotInitialised;
    if (takes_card && !std::count(kPresent.begin(), kPresent.end(), card)) {
      return ql::sim::kNoSuchCard;
    }
    return arguments_valid ? ql::sim::kSuccess : ql::sim::kBadArgument;
  }
  // Whether the call went through; a status other than the expected one must be a planted one.
  bool went_through(Status32 got, Status32 wanted) const {
    if (got >= kPlantedFirst && got <= kPlantedLast) {
      QL_FUZZ_REQUIRE(planted_any_);
      return false;
    }
    QL_FUZZ_REQUIRE(got == wanted);
    return got == ql::sim::kSuccess;
  }

  FuzzedDataProvider& input_;
  std::shared_ptr<ql::sim::ManualClock> clock_ = std::make_shared<ql::sim::ManualClock>();
  ql::sim::SimulatedCards cards_{std::vector<CardNo>(kPresent.begin(), kPresent.end()), clock_,
                                 ql::sim::Delivery::Manual};
  std::array<CardModel, kPresent.size()> models_{};
  std::int64_t modelled_to_ = 0;
  bool initialised_ = false;
  bool planted_any_ = false;
  bool read_status_in_routine_ = false;
  std::vector<CardNo> delivered_now_;
};

int32_t routine(int32_t argument) {
  if (g_current != nullptr) g_current->interrupt(argument);
  return 0;
}

void CardsUnderTest::interrupt(int32_t argument) {
  QL_FUZZ_REQUIRE((argument & ~0x3FF) == 0);
  const auto card = static_cast<CardNo>(argument & 0xFF);
  CardModel* const card_model = model(card);
  QL_FUZZ_REQUIRE(card_model != nullptr);
  QL_FUZZ_REQUIRE(initialised_ && card_model->linked && card_model->enabled);
  QL_FUZZ_REQUIRE(!card_model->awaiting_status_read);
  // One call per card per delivery.
  QL_FUZZ_REQUIRE(std::count(delivered_now_.begin(), delivered_now_.end(), card) == 0);
  delivered_now_.push_back(card);
  card_model->awaiting_status_read = true;

  const auto snapshot = cards_.backdoor().inspect(card);
  QL_FUZZ_REQUIRE(snapshot && snapshot->awaiting_acknowledge);
  QL_FUZZ_REQUIRE(((argument & 0x100) != 0) == (snapshot->dio_status != 0));
  QL_FUZZ_REQUIRE(((argument & 0x200) != 0) == (snapshot->tc_status != 0));
  catch_up();
  QL_FUZZ_REQUIRE(snapshot->tc_status == (card_model->tc_status ? 1 : 0));

  if (!read_status_in_routine_) return;
  // As the panel's service routine does: both words read, which lets the card interrupt again.
  for (const int16_t item : {ql::kStatusDio, ql::kStatusTc}) {
    int16_t word = kSentinel16;
    const Status32 status = cards_.QL60258_IRQ_status_read(card, item, &word);
    if (went_through(status, expected(true, card, true))) {
      if (item == ql::kStatusTc) {
        QL_FUZZ_REQUIRE(word == (card_model->tc_status ? 1 : 0));
        card_model->tc_status = false;
      }
      card_model->awaiting_status_read = false;
    } else {
      QL_FUZZ_REQUIRE(word == kSentinel16);
    }
  }
}

void CardsUnderTest::check_snapshot(CardNo card) {
  catch_up();
  const auto snapshot = cards_.backdoor().inspect(card);
  const CardModel* const expected_card = model(card);
  QL_FUZZ_REQUIRE(snapshot.has_value() == (expected_card != nullptr));
  if (!snapshot) return;
  const CardModel& m = *expected_card;
  QL_FUZZ_REQUIRE(snapshot->config == m.config && snapshot->config <= 63);
  QL_FUZZ_REQUIRE(snapshot->latches == m.latches);
  for (int port = 0; port < ql::kPortCount; ++port) {
    QL_FUZZ_REQUIRE(snapshot->debounce_codes[static_cast<std::size_t>(port)] ==
                    m.debounce[static_cast<std::size_t>(port)]);
  }
  QL_FUZZ_REQUIRE(snapshot->dio_mask == m.dio_mask && snapshot->tc_mask == m.tc_mask);
  QL_FUZZ_REQUIRE(snapshot->polarity == m.polarity);
  QL_FUZZ_REQUIRE(snapshot->timer_running == m.running && snapshot->preload == m.preload);
  QL_FUZZ_REQUIRE(snapshot->timer_count == m.count);
  QL_FUZZ_REQUIRE(snapshot->tc_status == (m.tc_status ? 1 : 0));
  QL_FUZZ_REQUIRE(snapshot->enabled == m.enabled);
  QL_FUZZ_REQUIRE((snapshot->routine != nullptr) == m.linked);
  QL_FUZZ_REQUIRE(snapshot->awaiting_acknowledge == m.awaiting_status_read);
  // A port in output mode reads back its latch (the cards have no defects here).
  for (int port = 0; port < ql::kPortCount; ++port) {
    const auto p = static_cast<std::size_t>(port);
    if ((m.config >> port & 1U) != 0) QL_FUZZ_REQUIRE(snapshot->pins[p] == m.latches[p]);
  }
}

void CardsUnderTest::step() {
  switch (input_.ConsumeIntegralInRange(0, 9)) {
    case 0:  // time passes: mostly short, sometimes hours
      clock_->advance(std::chrono::microseconds{
          input_.ConsumeBool() ? input_.ConsumeIntegralInRange<std::int64_t>(0, 300'000)
                               : input_.ConsumeIntegralInRange<std::int64_t>(0, 1LL << 34)});
      break;
    case 1: {  // the interrupts that are due are delivered
      read_status_in_routine_ = input_.ConsumeBool();
      delivered_now_.clear();
      const int calls = cards_.deliver_interrupts();
      QL_FUZZ_REQUIRE(calls == static_cast<int>(delivered_now_.size()));
      break;
    }
    case 2: {  // the outside world changes a port's field inputs
      const CardNo card = named_card();
      const int port = argument(0, ql::kPortCount - 1);
      const bool done =
          cards_.backdoor().set_field_port(card, port, input_.ConsumeIntegral<std::uint8_t>());
      QL_FUZZ_REQUIRE(done == (model(card) != nullptr && port >= 0 && port < ql::kPortCount));
      break;
    }
    case 3: {  // a failure is planted for one call of a routine
      const std::size_t routine_index =
          input_.ConsumeIntegralInRange<std::size_t>(0, ql::kRoutineNames.size() - 1);
      const Status32 status = input_.ConsumeIntegralInRange(kPlantedFirst, kPlantedLast);
      const std::optional<CardNo> card =
          input_.ConsumeBool() ? std::optional<CardNo>(named_card()) : std::nullopt;
      QL_FUZZ_REQUIRE(cards_.backdoor().fail(ql::kRoutineNames[routine_index], status,
                                             ql::sim::FaultRepeat::Once, card));
      planted_any_ = true;
      break;
    }
    case 4:
      check_snapshot(named_card());
      break;
    default:
      call_routine();
      break;
  }
}

void CardsUnderTest::call_routine() {
  catch_up();
  const CardNo card = named_card();
  CardModel* const m = model(card);
  int16_t cell16 = kSentinel16;
  int32_t cell_a = kSentinel32;
  int32_t cell_b = kSentinel32;
  const bool null_cell = input_.ConsumeIntegralInRange(0, 15) == 0;
  int16_t* const out16 = null_cell ? nullptr : &cell16;
  auto untouched = [&] {
    return cell16 == kSentinel16 && cell_a == kSentinel32 && cell_b == kSentinel32;
  };

  static_assert(ql::kRoutineNames.size() == 24, "a new driver routine needs a case here");
  switch (input_.ConsumeIntegralInRange<std::size_t>(0, ql::kRoutineNames.size() - 1)) {
    case ql::routine_index("QL60258_initial"): {
      if (went_through(cards_.QL60258_initial(), ql::sim::kSuccess)) initialised_ = true;
      break;
    }
    case ql::routine_index("QL60258_close"): {
      if (went_through(cards_.QL60258_close(), ql::sim::kSuccess)) {
        initialised_ = false;
        for (CardModel& each : models_) {
          each.linked = each.enabled = each.awaiting_status_read = false;
        }
      }
      break;
    }
    case ql::routine_index("QL60258_info"): {
      const Status32 status = cards_.QL60258_info(card, null_cell ? nullptr : &cell_a, &cell_b);
      if (went_through(status, expected(true, card, !null_cell))) {
        const auto addresses = ql::sim::card_addresses(card);
        QL_FUZZ_REQUIRE(cell_a == addresses.first && cell_b == addresses.second);
        QL_FUZZ_REQUIRE(cell_a == 0xD800 + 0x100 * card && cell_b == cell_a + 0xFF);
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_config_read"): {
      if (went_through(cards_.QL60258_config_read(card, out16), expected(true, card, !null_cell))) {
        QL_FUZZ_REQUIRE(cell16 == m->config && cell16 >= 0 && cell16 <= 63);
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_config_set"): {
      const int16_t word = argument(0, 63);
      if (went_through(cards_.QL60258_config_set(card, word),
                       expected(true, card, word >= 0 && word <= 63))) {
        m->config = static_cast<std::uint8_t>(word);
      }
      break;
    }
    case ql::routine_index("QL60258_port_read"): {
      const int16_t port = argument(0, 5);
      const bool valid = port >= 0 && port <= 5 && !null_cell;
      if (went_through(cards_.QL60258_port_read(card, port, out16), expected(true, card, valid))) {
        QL_FUZZ_REQUIRE(cell16 >= 0 && cell16 <= 255);
        if ((m->config >> port & 1U) != 0)
          QL_FUZZ_REQUIRE(cell16 == m->latches[static_cast<std::size_t>(port)]);
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_port_set"): {
      const int16_t port = argument(0, 5);
      const int16_t value = argument(0, 255);
      const bool valid = port >= 0 && port <= 5 && value >= 0 && value <= 255;
      if (went_through(cards_.QL60258_port_set(card, port, value), expected(true, card, valid))) {
        m->latches[static_cast<std::size_t>(port)] = static_cast<std::uint8_t>(value);
      }
      break;
    }
    case ql::routine_index("QL60258_point_read"): {
      const int16_t port = argument(0, 5);
      const int16_t bit = argument(0, 7);
      const bool valid = port >= 0 && port <= 5 && bit >= 0 && bit <= 7 && !null_cell;
      if (went_through(cards_.QL60258_point_read(card, port, bit, out16),
                       expected(true, card, valid))) {
        QL_FUZZ_REQUIRE(cell16 == 0 || cell16 == 1);
        if ((m->config >> port & 1U) != 0) {
          QL_FUZZ_REQUIRE(cell16 == (m->latches[static_cast<std::size_t>(port)] >> bit & 1));
        }
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_point_set"): {
      const int16_t port = argument(0, 5);
      const int16_t bit = argument(0, 7);
      const int16_t state = argument(0, 1);
      const bool valid =
          port >= 0 && port <= 5 && bit >= 0 && bit <= 7 && (state == 0 || state == 1);
      if (went_through(cards_.QL60258_point_set(card, port, bit, state),
                       expected(true, card, valid))) {
        auto& latch = m->latches[static_cast<std::size_t>(port)];
        latch = static_cast<std::uint8_t>(state == 1 ? latch | 1U << bit : latch & ~(1U << bit));
      }
      break;
    }
    case ql::routine_index("QL60258_debounce_time_set"): {
      const int16_t port = argument(0, 5);
      const int16_t code = argument(0, 3);
      const bool valid = port >= 0 && port <= 5 && code >= 0 && code <= 3;
      if (went_through(cards_.QL60258_debounce_time_set(card, port, code),
                       expected(true, card, valid))) {
        m->debounce[static_cast<std::size_t>(port)] = code;
      }
      break;
    }
    case ql::routine_index("QL60258_debounce_time_read"): {
      const int16_t port = argument(0, 5);
      const bool valid = port >= 0 && port <= 5 && !null_cell;
      if (went_through(cards_.QL60258_debounce_time_read(card, port, out16),
                       expected(true, card, valid))) {
        QL_FUZZ_REQUIRE(cell16 == m->debounce[static_cast<std::size_t>(port)]);
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_IRQ_mask_set"): {
      const int16_t source = argument(0, 1);
      const int16_t mask = argument(0, 255);
      const bool valid =
          (source == 0 && mask >= 0 && mask <= 255) || (source == 1 && (mask == 0 || mask == 1));
      if (went_through(cards_.QL60258_IRQ_mask_set(card, source, mask),
                       expected(true, card, valid))) {
        if (source == 0) {
          m->dio_mask = static_cast<std::uint8_t>(mask);
        } else {
          m->tc_mask = mask == 1;
        }
      }
      break;
    }
    case ql::routine_index("QL60258_IRQ_mask_read"): {
      const int16_t source = argument(0, 1);
      const bool valid = (source == 0 || source == 1) && !null_cell;
      if (went_through(cards_.QL60258_IRQ_mask_read(card, source, out16),
                       expected(true, card, valid))) {
        QL_FUZZ_REQUIRE(cell16 == (source == 0 ? m->dio_mask : m->tc_mask ? 1 : 0));
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_IRQ_status_read"): {
      const int16_t item = argument(0, 2);
      const bool valid = item >= 0 && item <= 2 && !null_cell;
      if (went_through(cards_.QL60258_IRQ_status_read(card, item, out16),
                       expected(true, card, valid))) {
        if (item == ql::kStatusEnable) {
          QL_FUZZ_REQUIRE(cell16 == (m->enabled ? 1 : 0));
          return;
        }
        // The read takes the word: the card holds 0 right after it.
        const auto snapshot = cards_.backdoor().inspect(card);
        QL_FUZZ_REQUIRE(snapshot.has_value());
        if (item == ql::kStatusDio) {
          QL_FUZZ_REQUIRE(cell16 >= 0 && cell16 <= 255 && snapshot->dio_status == 0);
        } else {
          QL_FUZZ_REQUIRE(cell16 == (m->tc_status ? 1 : 0) && snapshot->tc_status == 0);
          m->tc_status = false;
        }
        m->awaiting_status_read = false;
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_IRQ_polarity_set"): {
      const int16_t polarity = argument(0, 255);
      if (went_through(cards_.QL60258_IRQ_polarity_set(card, polarity),
                       expected(true, card, polarity >= 0 && polarity <= 255))) {
        m->polarity = static_cast<std::uint8_t>(polarity);
      }
      break;
    }
    case ql::routine_index("QL60258_IRQ_polarity_read"): {
      if (went_through(cards_.QL60258_IRQ_polarity_read(card, out16),
                       expected(true, card, !null_cell))) {
        QL_FUZZ_REQUIRE(cell16 == m->polarity);
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_IRQ_process_link"): {
      if (went_through(cards_.QL60258_IRQ_process_link(card, null_cell ? nullptr : &routine),
                       expected(true, card, !null_cell))) {
        m->linked = true;
      }
      break;
    }
    case ql::routine_index("QL60258_IRQ_enable"): {
      if (went_through(cards_.QL60258_IRQ_enable(card, null_cell ? nullptr : &cell_b),
                       expected(true, card, !null_cell))) {
        m->enabled = true;
        m->awaiting_status_read = false;
      }
      QL_FUZZ_REQUIRE(cell_b == kSentinel32);  // the cell is kept, never written
      break;
    }
    case ql::routine_index("QL60258_IRQ_disable"): {
      if (went_through(cards_.QL60258_IRQ_disable(card), expected(true, card, true))) {
        m->enabled = false;
        m->awaiting_status_read = false;
      }
      break;
    }
    case ql::routine_index("QL60258_TC_read"): {
      const int16_t reg = argument(0, 2);
      const bool valid = reg >= 0 && reg <= 2 && !null_cell;
      if (went_through(cards_.QL60258_TC_read(card, reg, null_cell ? nullptr : &cell_a),
                       expected(true, card, valid))) {
        const uint32_t value = std::bit_cast<uint32_t>(cell_a);
        QL_FUZZ_REQUIRE(value == (reg == ql::kTcControl   ? (m->running ? 1U : 0U)
                                  : reg == ql::kTcPreload ? m->preload
                                                          : m->count));
        return;
      }
      break;
    }
    case ql::routine_index("QL60258_TC_set"): {
      const int16_t reg = argument(0, 2);
      const int32_t value = input_.ConsumeBool() ? input_.ConsumeIntegralInRange(-1, 2)
                                                 : input_.ConsumeIntegral<int32_t>();
      const bool valid = (reg == 0 && (value == 0 || value == 1)) || reg == 1 || reg == 2;
      if (went_through(cards_.QL60258_TC_set(card, reg, value), expected(true, card, valid))) {
        const auto bits = std::bit_cast<uint32_t>(value);
        if (reg == ql::kTcControl) m->running = value == 1;
        if (reg == ql::kTcPreload) m->preload = bits;
        if (reg == ql::kTcTimer) m->count = bits;
      }
      break;
    }
    case ql::routine_index("QL60258_timer_set"): {
      const int32_t value = input_.ConsumeIntegral<int32_t>();
      if (went_through(cards_.QL60258_timer_set(card, value), expected(true, card, true))) {
        m->preload = m->count = std::bit_cast<uint32_t>(value);
      }
      break;
    }
    case ql::routine_index("QL60258_timer_start"): {
      if (went_through(cards_.QL60258_timer_start(card), expected(true, card, true)))
        m->running = true;
      break;
    }
    case ql::routine_index("QL60258_timer_stop"): {
      if (went_through(cards_.QL60258_timer_stop(card), expected(true, card, true)))
        m->running = false;
      break;
    }
  }
  // A call that failed, or wrote rather than read, leaves the out-cells as they were.
  QL_FUZZ_REQUIRE(untouched());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  CardsUnderTest run(input);
  run.run();
  return 0;
}
