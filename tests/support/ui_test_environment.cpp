// Every test program of widgets needs the application object; it is created once per program,
// and prepared automation answers of one test never reach the next.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/automation.h"

namespace {

class UiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(lumexo::EnsureUiApplication()); }
};

class ResetAutomation : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { lumexo::automation::Reset(); }
};

const bool kRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAutomation);
    return true;
}();

}  // namespace
