/*
 * Gives each system test a reset registry and a known environment, and offers helpers that write
 * files and registry values and read back the child's report. The integrity level and the report
 * path travel as environment variables, which started children inherit. The writers use ASSERT
 * macros inside void functions: a failure is recorded and ends the helper, but the calling test
 * carries on.
 */
#include "tests/system/system_test_util.h"

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/text.h"

namespace lumexo::test {

void SystemTest::SetUp() {
    RegistryReset();
    m_reportPath = m_profile.path() + "/child-report.txt";
    ::setenv("LUMEXO_TEST_CHILD_REPORT", m_reportPath.c_str(), 1);
}

// Environment variables belong to the whole process, so a level set by SetIntegrity would
// otherwise reach the next test.
void SystemTest::TearDown() {
    ::unsetenv("LUMEXO_TEST_CHILD_REPORT");
    ::unsetenv(kEnvIntegrity);
    RegistryReset();
}

void SetIntegrity(IntegrityLevel level) {
    ::setenv(kEnvIntegrity, IntegrityLevelName(level), 1);
}

std::string ChildProgram() {
    return BinDirectory() + "/system-test-child";
}

std::string TestModulePath(std::string_view fileName) {
    return BinDirectory() + "/" + std::string(fileName);
}

std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> report;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first equals sign only, so "arg1=verb=open" gives the key "arg1" and the
        // value "verb=open". Lines without one are skipped.
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

void WriteTestFile(const std::string& path, std::string_view content, unsigned mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        ASSERT_TRUE(out.good()) << "writing " << path;
    }
    // Set explicitly because the umask limits the bits a newly created file gets, and an existing
    // file would keep its old ones.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << "chmod " << path;
}

std::string ReadTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

unsigned PermissionBits(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    // Keeps the set-id and sticky bits along with the usual nine. A result of 0 can also mean that
    // stat failed.
    return st.st_mode & 07777;
}

void SetRegString(HKEY root,
                  std::u16string_view key,
                  std::u16string_view name,
                  std::u16string_view value) {
    ScopedHKey opened;
    ASSERT_EQ(RegCreateKeyEx(root, key, REG_OPTION_NON_VOLATILE, KEY_WRITE, opened.Receive()),
              ERROR_SUCCESS)
        << U8(key);
    std::vector<std::uint8_t> bytes = RegStringBytes(value);
    ASSERT_EQ(
        RegSetValueEx(opened.Get(), name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS)
        << U8(key) << " " << U8(name);
}

void SetRegDword(HKEY root, std::u16string_view key, std::u16string_view name, DWORD value) {
    ScopedHKey opened;
    ASSERT_EQ(RegCreateKeyEx(root, key, REG_OPTION_NON_VOLATILE, KEY_WRITE, opened.Receive()),
              ERROR_SUCCESS)
        << U8(key);
    std::vector<std::uint8_t> bytes = RegDwordBytes(value);
    ASSERT_EQ(RegSetValueEx(opened.Get(), name, REG_DWORD, bytes.data(), 4), ERROR_SUCCESS)
        << U8(key) << " " << U8(name);
}

}  // namespace lumexo::test
