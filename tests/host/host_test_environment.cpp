// The browser runs on the user-interface thread: the test program makes the application
// object once.
#include <gtest/gtest.h>

#include "platform/ui/application.h"

namespace {

class UiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(lumexo::EnsureUiApplication()); }
};

const bool kRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);
    return true;
}();

}  // namespace
