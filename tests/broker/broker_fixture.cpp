#include "tests/broker/broker_fixture.h"

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "broker/client/broker_client.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace lumexo::test {

void BrokerFixture::RegisterBroker(const std::string& programName, DWORD policy) {
    std::u16string key = std::u16string(kElevationPolicyKey) + std::u16string(kBrokerId);
    ScopedHKey policyKey;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                             policyKey.Receive()),
              ERROR_SUCCESS);
    auto bytes = RegStringBytes(U16(BinDirectory()));
    ASSERT_EQ(RegSetValueEx(policyKey.Get(), u"AppPath", REG_SZ, bytes.data(),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    bytes = RegStringBytes(U16(programName));
    ASSERT_EQ(RegSetValueEx(policyKey.Get(), u"AppName", REG_SZ, bytes.data(),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(policyKey.Get(), u"Policy", REG_DWORD, &policy, sizeof policy),
              ERROR_SUCCESS);
}

void BrokerFixture::BecomeLowIntegrity() {
    ::setenv(kEnvIntegrity, "low", 1);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace lumexo::test
