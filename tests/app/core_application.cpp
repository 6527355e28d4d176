// One QCoreApplication for the whole test run, as the program has one before it reads its
// command line or starts another process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace {

class CoreApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[14] = "ql60258-panel";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] const auto* const kCoreApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

}  // namespace
