#include "broker/client/broker_client.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/system/builtin_modules.h"
#include "platform/system/os_version.h"
#include "tests/broker/broker_fixture.h"

namespace lumexo::test {
namespace {

const std::u16string kProductKey =
    u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";

TEST(OsVersionClassTest, ClassOfEachVersion) {
    struct {
        OsVersionInfo version;
        int expected;
    } kCases[] = {
        {{4, 10, VER_PLATFORM_WIN32_WINDOWS}, 1}, {{4, 0, VER_PLATFORM_WIN32_NT}, 2},
        {{5, 0, VER_PLATFORM_WIN32_NT}, 3},       {{5, 1, VER_PLATFORM_WIN32_NT}, 4},
        {{5, 2, VER_PLATFORM_WIN32_NT}, 4},       {{6, 0, VER_PLATFORM_WIN32_NT}, 5},
        {{6, 1, VER_PLATFORM_WIN32_NT}, 5},       {{10, 0, VER_PLATFORM_WIN32_NT}, 2},
        {{3, 10, VER_PLATFORM_WIN32s}, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(OsVersionClassOf(c.version), c.expected)
            << c.version.platformId << ":" << c.version.majorVersion << "."
            << c.version.minorVersion;
    }
}

class ProtectedModeTest : public BrokerFixture {};

TEST_F(ProtectedModeTest, ProtectedModeNeedsNt6AndLowIntegrity) {
    EXPECT_EQ(GetOsVersionClass(), 5);  // the default version is NT 6.0
    EXPECT_FALSE(IsProtectedMode());
    EXPECT_EQ(GetWritableUserRoot().Get(), HKEY_CURRENT_USER);
    BecomeLowIntegrity();
    EXPECT_TRUE(IsProtectedMode());
    const ScopedHKey root = GetWritableUserRoot();
    ASSERT_NE(root.Get(), HKEY_CURRENT_USER);
    // The writable root is the low-integrity key: a write through it lands there.
    EXPECT_TRUE(WriteRegistryString(root.Get(), u"Probe", u"Value", u"text", std::nullopt));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, std::u16string(kLowRegistryPath) + u"\\Probe",
                                 u"Value"),
              u"text");
}

TEST_F(ProtectedModeTest, WindowsXpIsNeverProtected) {
    // The class is computed once per process, so the check runs in a process of its own that
    // has not asked before (the whole test binary may already have asked in this one).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetOsVersionOverride({5, 1, VER_PLATFORM_WIN32_NT});
            BecomeLowIntegrity();
            int failures = 0;
            const auto check = [&](bool holds, const char* what) {
                if (!holds) {
                    std::fprintf(stderr, "does not hold: %s\n", what);
                    ++failures;
                }
            };
            check(GetOsVersionClass() == 4, "the class of NT 5.1 is 4");
            check(!IsProtectedMode(), "NT 5.1 is not in Protected Mode");
            check(GetWritableUserRoot().Get() == HKEY_CURRENT_USER,
                  "the writable root is HKEY_CURRENT_USER");
            std::_Exit(failures == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

HRESULT AnswerAccessDenied(bool*) {
    return E_ACCESSDENIED;
}
HRESULT AnswerFailure(bool*) {
    return E_FAIL;
}

TEST_F(ProtectedModeTest, FailingAnswersCountAsProtectedOnlyWhenAccessIsDenied) {
    struct {
        void* function;  // null: the module lacks the function
        bool expected;
    } kCases[] = {
        {ExportAddress(&AnswerAccessDenied), true},
        {ExportAddress(&AnswerFailure), false},
        {nullptr, false},
    };
    for (const auto& c : kCases) {
        BuiltinModule ieframe{u"ieframe.dll", {}};
        if (c.function)
            ieframe.exports["IEIsProtectedModeProcess"] = c.function;
        RegisterBuiltinModule(ieframe);
        EXPECT_EQ(IsProtectedMode(), c.expected);
    }
    EXPECT_TRUE(UnregisterBuiltinModule(u"ieframe.dll"));
    EXPECT_FALSE(IsProtectedMode());  // no library at all
    EXPECT_EQ(GetWritableUserRoot().Get(), HKEY_CURRENT_USER);
    ResetBuiltinModules();
}

// Protected Mode end to end, with real processes.
TEST_F(ProtectedModeTest, LowIntegrityWritesGoThroughTheBroker) {
    RegisterRealBroker();
    BecomeLowIntegrity();
    ASSERT_TRUE(IsProtectedMode());

    // Directly: denied.
    EXPECT_FALSE(
        WriteRegistryString(HKEY_CURRENT_USER, kProductKey, u"Direct", u"x", std::nullopt));
    // Through the broker: written at medium integrity.
    EXPECT_TRUE(
        WriteRegistryString(HKEY_CURRENT_USER, kProductKey, u"Text", u"via broker", kBrokerId));
    EXPECT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kProductKey, u"Number", 42, kBrokerId));
    EXPECT_TRUE(
        WriteRegistryString(HKEY_CURRENT_USER, kProductKey, u"Empty", std::nullopt, kBrokerId));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kProductKey, u"Text"), u"via broker");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kProductKey, u"Number"), 42u);
    EXPECT_EQ(ReadRegistryData(HKEY_CURRENT_USER, kProductKey, u"Empty").size(), 2u);
    EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, kProductKey, u"Text", kBrokerId));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kProductKey, u"Text"), u"");
    // The broker writes only the user's hive.
    EXPECT_FALSE(WriteRegistryString(HKEY_LOCAL_MACHINE, kProductKey, u"Text", u"x", kBrokerId));
}

TEST_F(ProtectedModeTest, WithoutThePolicyTheBrokerRunsLowAndFails) {
    RegisterBroker("LumexoHelper.exe", /*policy=*/2);
    BecomeLowIntegrity();
    EXPECT_FALSE(WriteRegistryString(HKEY_CURRENT_USER, kProductKey, u"Text", u"x", kBrokerId));
    EXPECT_EQ(CallBroker3(kBrokerId, u"-regsavestring", kProductKey, u"Text", u"x"), -1);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kProductKey, u"Text"), u"");
}

TEST_F(ProtectedModeTest, MissingPolicyValuesMeanNoBroker) {
    BecomeLowIntegrity();
    DWORD exitCode = 7;
    EXPECT_FALSE(RunBroker(kBrokerId, u"-proxyoff", exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(CallBroker(kBrokerId, u"-proxyoff"), -1);
    EXPECT_FALSE(WriteRegistryDword(HKEY_CURRENT_USER, kProductKey, u"N", 1, kBrokerId));
    EXPECT_FALSE(MoveFileBrokered(u"/nonexistent/a", u"/nonexistent/b", kBrokerId));
}

class BrokerRequestTest : public BrokerFixture {
  protected:
    void SetUp() override {
        RegisterBroker("broker_probe");
        m_log = ProfilePath("probe.log");
        ::setenv("BROKER_PROBE_LOG", m_log.c_str(), 1);
        ::unsetenv("BROKER_PROBE_EXIT");
    }
    void TearDown() override {
        ::unsetenv("BROKER_PROBE_LOG");
        ::unsetenv("BROKER_PROBE_EXIT");
    }
    std::string m_log;
};

TEST_F(BrokerRequestTest, RequestsAreFormattedWithQuotedArguments) {
    EXPECT_EQ(CallBroker1(kBrokerId, u"-delete", u"a b"), 0);
    EXPECT_EQ(CallBroker2(kBrokerId, u"-move", u"/x", u"/y"), 0);
    EXPECT_EQ(CallBroker3(kBrokerId, u"-regsavestring", u"K", u"N", u"t"), 0);
    EXPECT_EQ(CallBrokerInt(kBrokerId, u"-regsaveint", u"K", u"N", -5), 0);
    EXPECT_EQ(ReadText(m_log),
              "medium|-delete \"a b\"\n"
              "medium|-move \"/x\" \"/y\"\n"
              "medium|-regsavestring \"K\" \"N\" \"t\"\n"
              "medium|-regsaveint \"K\" \"N\" \"-5\"\n");
}

TEST_F(BrokerRequestTest, ExitCodesArriveIntact) {
    ::setenv("BROKER_PROBE_EXIT", "-1", 1);
    EXPECT_EQ(CallBroker2(kBrokerId, u"-move", u"a", u"b"), -1);
    DWORD exitCode = 0;
    EXPECT_FALSE(RunBroker(kBrokerId, u"-proxyoff", exitCode));
    EXPECT_EQ(exitCode, 0xFFFFFFFFu);
    ::setenv("BROKER_PROBE_EXIT", "3", 1);
    EXPECT_EQ(CallBroker(kBrokerId, u"-proxyoff"), 3);
    BecomeLowIntegrity();
    ::setenv("BROKER_PROBE_EXIT", "-1", 1);
    EXPECT_FALSE(MoveFileBrokered(u"/a", u"/b", kBrokerId));
}

TEST_F(BrokerRequestTest, RequestsThatCannotBeCarriedStartNothing) {
    // 360 characters with the terminator fit the one-argument format; one more does not.
    std::u16string fits(359 - 10, u'x');  // -delete "..." is 10 characters around it
    std::u16string tooLong(360 - 10, u'x');
    EXPECT_EQ(CallBroker1(kBrokerId, u"-delete", fits), 0);
    EXPECT_EQ(CallBroker1(kBrokerId, u"-delete", tooLong), -1);
    std::u16string big(600, u'y');
    EXPECT_EQ(CallBroker3(kBrokerId, u"-regsavestring", u"K", u"N", big), -1);
    // A quotation mark inside an argument would change what the broker does.
    EXPECT_EQ(CallBroker2(kBrokerId, u"-move", u"a\" \"/etc/passwd", u"b"), -1);
    EXPECT_EQ(CallBroker3(kBrokerId, u"-regsavestring", u"K", u"N", u"say \"hi\""), -1);
    std::string log = ReadText(m_log);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(ProtectedModeTest, DirectWritersAndReaders) {
    EXPECT_TRUE(
        WriteRegistryString(HKEY_CURRENT_USER, kProductKey, u"Empty", std::nullopt, kBrokerId));
    std::vector<std::uint8_t> empty = ReadRegistryData(HKEY_CURRENT_USER, kProductKey, u"Empty");
    EXPECT_EQ(empty, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kProductKey, u"Level", 2, std::nullopt));
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kProductKey, u"Level"), 2u);
    // Wrong types read as nothing.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kProductKey, u"Level"), u"");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kProductKey, u"Empty"), 0u);
    EXPECT_TRUE(ReadRegistryData(HKEY_CURRENT_USER, kProductKey, u"Missing").empty());
    // Expandable strings are read as they are stored.
    ScopedHKey key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProductKey, KEY_SET_VALUE, key.Receive()),
              ERROR_SUCCESS);
    auto bytes = RegStringBytes(u"%TEMP%\\x");
    ASSERT_EQ(RegSetValueEx(key.Get(), u"Expand", REG_EXPAND_SZ, bytes.data(),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kProductKey, u"Expand"), u"%TEMP%\\x");
    // Deleting a missing value succeeds once the key opens; a missing key fails.
    EXPECT_TRUE(DeleteRegistryValue(HKEY_CURRENT_USER, kProductKey, u"Never", std::nullopt));
    EXPECT_FALSE(DeleteRegistryValue(HKEY_CURRENT_USER, u"Software\\Nope", u"Never", std::nullopt));
    // Moving without the broker refuses to replace an existing target.
    WriteText(ProfilePath("a"), "a");
    WriteText(ProfilePath("b"), "b");
    EXPECT_FALSE(MoveFileBrokered(U16(ProfilePath("a")), U16(ProfilePath("b")), std::nullopt));
    EXPECT_TRUE(MoveFileBrokered(U16(ProfilePath("a")), U16(ProfilePath("c")), std::nullopt));
    EXPECT_EQ(ReadText(ProfilePath("c")), "a");
}

}  // namespace
}  // namespace lumexo::test
