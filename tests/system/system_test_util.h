#pragma once
// Helpers shared by the system tests: a fresh profile with its registry, the test child
// program and its report, small registry and file writers.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "platform/base/process_environment.h"
#include "platform/base/win_types.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {

// A fresh profile (medium integrity) and a registry that opens it.
class SystemTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Where the test child writes its report (LUMEXO_TEST_CHILD_REPORT is set to it).
    const std::string& ReportPath() const { return m_reportPath; }

    TempProfile m_profile;

  private:
    std::string m_reportPath;
};

// Makes this process (and the children it starts) run at `level`.
void SetIntegrity(IntegrityLevel level);

// The test child program (tests/system/test_child_main.cpp).
std::string ChildProgram();
// A module built for these tests ("SystemTestResources.dll" ...), by file name.
std::string TestModulePath(std::string_view fileName);

// The "key=value" lines of a report file; empty when it cannot be read.
std::map<std::string, std::string> ReadReport(const std::string& path);

// Writes `content` to `path` with the given permission bits; fails the test on error.
void WriteTestFile(const std::string& path, std::string_view content, unsigned mode = 0644);
std::string ReadTestFile(const std::string& path);
unsigned PermissionBits(const std::string& path);

// Registry writers that fail the test on error (the key is created when missing).
void SetRegString(HKEY root,
                  std::u16string_view key,
                  std::u16string_view name,
                  std::u16string_view value);
void SetRegDword(HKEY root, std::u16string_view key, std::u16string_view name, DWORD value);

}  // namespace lumexo::test
