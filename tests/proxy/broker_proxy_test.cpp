// The broker's proxy requests as the program receives them, over the settings of a fresh
// profile.
#include <gtest/gtest.h>

#include <string>

#include "broker/client/broker_client.h"
#include "broker/program/broker_program.h"
#include "platform/inet/proxy_settings.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

TEST(BrokerProxyTest, AnEmptyServerTurnsTheProxyOff) {
    TempProfile profile;
    struct {
        const char* line;
        int exitCode;
        DWORD enabled;
        std::u16string server;
    } const kSteps[] = {
        {"-proxy \"gate.lan:3128\"", kBrokerSuccess, 1, u"gate.lan:3128"},
        {"-proxy", kBrokerFailure, 1, u"gate.lan:3128"},
        {"-proxy \"\"", kBrokerSuccess, 0, u""},
        {"-proxy \"10.0.0.1:80\"", kBrokerSuccess, 1, u"10.0.0.1:80"},
        {"-proxyoff", kBrokerSuccess, 0, u""},
        {"-proxy \"\"", kBrokerSuccess, 0, u""},
    };
    for (const auto& step : kSteps) {
        EXPECT_EQ(RunBrokerCommandLine(step.line), step.exitCode) << step.line;
        EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable"),
                  step.enabled)
            << step.line;
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyServer"),
                  step.server)
            << step.line;
    }
}

}  // namespace
}  // namespace lumexo::test
