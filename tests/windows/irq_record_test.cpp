// The panel's record of what it has done to each card's interrupt: which sequences of calls leave
// TC interrupts on and the card serviced, failed calls taken on the safe side, cards apart.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/row_names.h"
#include "windows/interrupt/irq_record.h"

namespace ql {
namespace {

constexpr CardNo kCard = 3;
constexpr Status32 kFailed = 5;

// One call the panel made to kCard, as the record is told of it.
enum class Step { Link, Enable, Disable, DisableFails, MaskOn, MaskOnFails, MaskOff, MaskOffFails };

void apply(IrqRecord& record, Step step) {
  switch (step) {
    case Step::Link:
      return record.linked(kCard);
    case Step::Enable:
      return record.enabled(kCard);
    case Step::Disable:
      return record.disabled(kCard, 0);
    case Step::DisableFails:
      return record.disabled(kCard, kFailed);
    case Step::MaskOn:
      return record.tc_mask_set(kCard, 1, 0);
    case Step::MaskOnFails:
      return record.tc_mask_set(kCard, 1, kFailed);
    case Step::MaskOff:
      return record.tc_mask_set(kCard, 0, 0);
    case Step::MaskOffFails:
      return record.tc_mask_set(kCard, 0, kFailed);
  }
}

struct RecordCase {
  const char* name;
  std::vector<Step> steps;
  bool tc_interrupts_on;
  bool serviced;
};

std::string row_label(const RecordCase& row) {
  return test::row_name(row.name);
}
void PrintTo(const RecordCase& row, std::ostream* out) {
  *out << row.name;
}

const RecordCase kRecordCases[] = {
    {"nothing done", {}, false, false},
    {"mask only", {Step::MaskOn}, false, false},
    {"linked only", {Step::Link}, false, false},
    {"linked and enabled", {Step::Link, Step::Enable}, false, true},
    {"enabled then mask", {Step::Link, Step::Enable, Step::MaskOn}, true, true},
    {"mask then enabled", {Step::MaskOn, Step::Link, Step::Enable}, true, true},
    {"disabled", {Step::MaskOn, Step::Link, Step::Enable, Step::Disable}, false, false},
    {"mask cleared", {Step::MaskOn, Step::Link, Step::Enable, Step::MaskOff}, false, true},
    {"enabled again",
     {Step::MaskOn, Step::Link, Step::Enable, Step::Disable, Step::Enable},
     true,
     true},
    // A write that failed may still have reached the card: switching on counts, switching off
    // does not.
    {"failed mask write of 1", {Step::Link, Step::Enable, Step::MaskOnFails}, true, true},
    {"failed mask write of 0",
     {Step::MaskOn, Step::Link, Step::Enable, Step::MaskOffFails},
     true,
     true},
    {"failed disable", {Step::MaskOn, Step::Link, Step::Enable, Step::DisableFails}, true, true},
};

class IrqRecordSteps : public ::testing::TestWithParam<RecordCase> {};

TEST_P(IrqRecordSteps, SaysWhatTheCallsLeftOn) {
  const RecordCase& c = GetParam();
  IrqRecord record;
  for (const Step step : c.steps) apply(record, step);
  EXPECT_EQ(record.tc_interrupts_on(kCard), c.tc_interrupts_on);
  EXPECT_EQ(record.serviced(kCard), c.serviced);
}

INSTANTIATE_TEST_SUITE_P(IrqRecord, IrqRecordSteps, ::testing::ValuesIn(kRecordCases),
                         test::RowLabel{});

TEST(IrqRecord, KeepsEachCardApart) {
  IrqRecord record;
  record.tc_mask_set(1, 1, 0);
  record.linked(1);
  record.enabled(1);
  record.tc_mask_set(2, 1, 0);
  record.disabled(2, 0);
  EXPECT_TRUE(record.tc_interrupts_on(1));
  EXPECT_TRUE(record.serviced(1));
  EXPECT_FALSE(record.tc_interrupts_on(2));
  EXPECT_FALSE(record.serviced(2));
  // A card number never seen, as any 16-bit number can come from the selector.
  EXPECT_FALSE(record.tc_interrupts_on(-32768));
  EXPECT_FALSE(record.serviced(32767));
}

}  // namespace
}  // namespace ql
