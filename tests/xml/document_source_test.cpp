/*
 * Checks that xml::ReadDocumentSource returns the same bytes for one document however it is
 * addressed: by path, by file URL, or by res URL into a program or module. The fixture reads the
 * expected bytes once and stores a copy under a mixed-case name in the temporary profile. Tables
 * of labelled cases then drive the successes and the failures, where the reported error matters as
 * much as the missing result.
 */
#include "platform/xml/document_source.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <filesystem>

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/module.h"
#include "tests/support/temp_profile.h"
#include "tests/xml/xml_test_util.h"

namespace lumexo {
namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does not
// load it. A handle obtained this way adds a reference, which dlclose gives back.
bool IsLoaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

class DocumentSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_expected = test::ReadBytes(test::XmlDataPath("latin1.xml"));
        // An empty fixture would let a reader that returns nothing pass each comparison, so the
        // test stops here instead.
        ASSERT_FALSE(m_expected.empty());
        m_folder = m_profile.path() + "/Some Folder";
        std::filesystem::create_directories(m_folder);
        // The space and the mixed case in this path are what the escaped and differently spelled
        // cases below rely on.
        test::WriteBytes(m_folder + "/Mixed Case.XML", m_expected);
    }

    test::TempProfile m_profile;
    std::string m_expected;
    std::string m_folder;
};

TEST_F(DocumentSourceTest, PathsFileUrlsAndResUrlsReadTheSameBytes) {
    const std::string module = test::ResourceModulePath();
    // Only the file name is respelled: the cut falls just after the last slash, so the folders
    // keep their case.
    const std::string lowerModule =
        module.substr(0, module.rfind('/') + 1) + "xmltestresources.dll";
    const struct {
        const char* label;
        std::string url;
    } kCases[] = {
        {"plain path", test::XmlDataPath("latin1.xml")},
        {"path spelled in another case", m_folder + "/mixed case.xml"},
        {"file URL", "file://" + m_folder + "/Mixed Case.XML"},
        {"file URL with escapes and another case",
         "file://" + m_profile.path() + "/some%20folder/MIXED%20case.xml"},
        {"file URL naming localhost", "file://localhost" + m_folder + "/Mixed Case.XML"},
        {"res URL of the running program", "res://" + test::ExecutablePath() + "/catalog.xml"},
        {"res URL names compare without case", "res://" + test::ExecutablePath() + "/CATALOG.XML"},
        {"res URL of a module file", "res://" + module + "/Catalog.xml"},
        {"res URL of a module spelled in lower case", "res://" + lowerModule + "/catalog.xml"},
        {"res URL with a type", "res://" + module + "/Binary/#7"},
        {"res URL with an escaped name", "res://" + module + "/Cat%61log.xml"},
    };
    for (const auto& c : kCases) {
        // Set to -1 so that the ERROR_SUCCESS expected below has to be written by the call.
        LSTATUS error = -1;
        auto bytes = xml::ReadDocumentSource(U16(c.url), error);
        ASSERT_TRUE(bytes.has_value()) << c.label << ": " << c.url << " error " << error;
        EXPECT_EQ(AsText(*bytes), m_expected) << c.label;
        EXPECT_EQ(error, ERROR_SUCCESS) << c.label;
    }
    // Reading resources of a module file never loads it.
    EXPECT_FALSE(IsLoaded(module));
}

TEST_F(DocumentSourceTest, LoadedModuleIsReadFromItsTable) {
    const std::string module = test::ResourceModulePath();
    // Here the module is in the process before the read, unlike in the test above; the result must
    // be the same. FreeLibrary at the end balances this load.
    HMODULE handle = LoadLibrary(U16(module));
    ASSERT_NE(handle, nullptr) << ModuleLoadDiagnostic();
    LSTATUS error = -1;
    auto bytes = xml::ReadDocumentSource(U16("res://" + module + "/catalog.xml"), error);
    ASSERT_TRUE(bytes.has_value()) << error;
    EXPECT_EQ(AsText(*bytes), m_expected);
    EXPECT_TRUE(FreeLibrary(handle));
}

TEST_F(DocumentSourceTest, FailuresSayWhy) {
    const std::string module = test::ResourceModulePath();
    // Neighbouring rows keep similar failures apart: a missing file from a missing folder, a
    // missing resource name from a missing type, and an absent module from a file that is not a
    // module.
    const struct {
        const char* label;
        std::string url;
        LSTATUS error;
    } kCases[] = {
        {"missing file", m_folder + "/absent.xml", ERROR_FILE_NOT_FOUND},
        {"missing folder", m_folder + "/absent/x.xml", ERROR_PATH_NOT_FOUND},
        {"empty", "", ERROR_INVALID_PARAMETER},
        {"http is never fetched", "http://127.0.0.1:9/x.xml", ERROR_INVALID_PARAMETER},
        {"file URL of another host", "file://server/share/x.xml", ERROR_INVALID_PARAMETER},
        {"resource that is not there", "res://" + module + "/absent.xml",
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"resource type that is not there", "res://" + module + "/#99/absent",
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"module that is not there", "res://" + m_folder + "/Absent.dll/x.xml",
         ERROR_MOD_NOT_FOUND},
        {"module path without a resource", "res://" + module, ERROR_INVALID_PARAMETER},
        {"file that is no module", "res://" + test::XmlDataPath("latin1.xml") + "/x",
         ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : kCases) {
        // Starts as success, so a failure that leaves the error unset is caught by the comparison
        // below.
        LSTATUS error = ERROR_SUCCESS;
        auto bytes = xml::ReadDocumentSource(U16(c.url), error);
        EXPECT_FALSE(bytes.has_value()) << c.label;
        EXPECT_EQ(error, c.error) << c.label << ": " << c.url;
    }
}

}  // namespace
}  // namespace lumexo
