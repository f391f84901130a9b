#include "platform/system/resource.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <random>

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/resource_file.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

std::string DataFile(std::string_view name) {
    return test::ReadTestFile(std::string(LUMEXO_SYSTEM_TEST_DATA) + "/" + std::string(name));
}

std::string AsText(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The resources of SystemTestResources.dll (tests/system/data/resources.manifest).
struct ResourceCase {
    const char* label;
    ResourceId type;
    ResourceId name;
    const char* file;
};

const ResourceCase kModuleResources[] = {
    {"text by string name", RT_HTML, u"hello.txt", "hello.txt"},
    {"string name without case", u"#23", u"HELLO.TXT", "hello.txt"},
    {"binary under a string type", u"Binary", 101, "blob.bin"},
    {"string type without case", u"BINARY", u"#101", "blob.bin"},
    {"numbered bitmap", RT_BITMAP, 215, "bitmap215.bmp"},
    {"page under the numbered type", 23, u"page.htm", "page.htm"},
};

class ResourceTest : public test::SystemTest {
  protected:
    void SetUp() override {
        SystemTest::SetUp();
        m_path = test::TestModulePath("SystemTestResources.dll");
    }

    std::string m_path;
};

TEST_F(ResourceTest, IdsParseLikeTheOriginal) {
    struct {
        const char16_t* text;
        bool isInteger;
        int integer;
    } kCases[] = {
        {u"#215", true, 215},  {u"#0", true, 0},    {u"#65535", true, 65535},
        {u"#65536", false, 0}, {u"#21a", false, 0}, {u"#", false, 0},
        {u"Binary", false, 0}, {u"215", false, 0},  {u"#0000215", false, 0},
    };
    for (const auto& c : kCases) {
        ResourceId id(c.text);
        EXPECT_EQ(id.IsInteger(), c.isInteger) << U8(c.text);
        if (c.isInteger) {
            EXPECT_EQ(id.integer(), c.integer) << U8(c.text);
        } else {
            EXPECT_EQ(id.name(), c.text);
        }
        EXPECT_EQ(ResourceId(id.ToString()).Matches(id), true) << U8(c.text);
    }
    EXPECT_TRUE(ResourceId(u"binary").Matches(u"BINARY"));
    EXPECT_FALSE(ResourceId(215).Matches(u"215"));
}

TEST_F(ResourceTest, LoadedModuleAndModuleFileAnswerTheSameBytes) {
    HMODULE module = LoadLibrary(U16(m_path));
    ASSERT_NE(module, nullptr) << ModuleLoadDiagnostic();
    for (const auto& c : kModuleResources) {
        const std::string expected = DataFile(c.file);
        ASSERT_FALSE(expected.empty()) << c.file;

        std::optional<std::span<const std::uint8_t>> loaded =
            FindResourceData(module, c.type, c.name);
        ASSERT_TRUE(loaded) << c.label << " error " << GetLastError();
        EXPECT_EQ(AsText(*loaded), expected) << c.label;

        HRSRC found = FindResource(module, c.name, c.type);
        ASSERT_NE(found, nullptr) << c.label;
        EXPECT_EQ(SizeofResource(module, found), expected.size()) << c.label;
        const void* bytes = LockResource(LoadResource(module, found));
        ASSERT_NE(bytes, nullptr) << c.label;
        EXPECT_EQ(std::string(static_cast<const char*>(bytes), expected.size()), expected)
            << c.label;

        std::optional<std::vector<std::uint8_t>> fromFile =
            ReadResourceFromFile(U16(m_path), c.type, c.name);
        ASSERT_TRUE(fromFile) << c.label << " error " << GetLastError();
        EXPECT_EQ(AsText(*fromFile), expected) << c.label;
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ResourceTest, ExecutableCarriesItsOwnTable) {
    std::optional<std::span<const std::uint8_t>> bytes = FindResourceData(nullptr, u"Binary", 102);
    ASSERT_TRUE(bytes) << GetLastError();
    EXPECT_EQ(AsText(*bytes), DataFile("hello.txt"));
    std::optional<std::vector<std::uint8_t>> fromFile =
        ReadResourceFromFile(GetModuleFileName(nullptr), u"Binary", 102);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(AsText(*fromFile), DataFile("hello.txt"));
    // The executable does not see a loaded module's resources as its own.
    EXPECT_FALSE(FindResourceData(nullptr, RT_BITMAP, 215));
}

TEST_F(ResourceTest, MissingResourcesNameTheReason) {
    HMODULE module = LoadLibrary(U16(m_path));
    ASSERT_NE(module, nullptr);
    HMODULE plain = LoadLibrary(U16(test::TestModulePath("SystemTestPlain.dll")));
    ASSERT_NE(plain, nullptr);
    HMODULE builtin = LoadLibrary(u"ieframe.dll");
    ASSERT_NE(builtin, nullptr);
    struct {
        const char* label;
        HMODULE module;
        std::string file;
        ResourceId type;
        ResourceId name;
        DWORD error;
    } kCases[] = {
        {"unknown type", module, m_path, RT_ICON, 215, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"unknown name", module, m_path, RT_BITMAP, 216, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"number is not a name", module, m_path, 23, 215, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"module without resources", plain, test::TestModulePath("SystemTestPlain.dll"), RT_BITMAP,
         215, ERROR_RESOURCE_DATA_NOT_FOUND},
        {"built-in module", builtin, "", RT_BITMAP, 215, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const auto& c : kCases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(FindResource(c.module, c.name, c.type), nullptr) << c.label;
        EXPECT_EQ(GetLastError(), c.error) << c.label;
        if (c.file.empty())
            continue;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ReadResourceFromFile(U16(c.file), c.type, c.name)) << c.label;
        EXPECT_EQ(GetLastError(), c.error) << c.label << " (file)";
    }
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(plain));
    EXPECT_TRUE(FreeLibrary(builtin));
}

TEST_F(ResourceTest, FilesThatAreNoModuleFail) {
    std::string text = m_profile.path() + "/text.dll";
    test::WriteTestFile(text, "plain text, long enough to hold an ELF header's worth of bytes....");
    struct {
        std::string path;
        DWORD error;
    } kCases[] = {
        {m_profile.path() + "/missing.dll", ERROR_FILE_NOT_FOUND},
        {text, ERROR_BAD_EXE_FORMAT},
        {m_profile.path(), ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : kCases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ReadResourceFromFile(U16(c.path), RT_BITMAP, 215)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

TEST_F(ResourceTest, DamagedModuleFilesFailWithoutCrashing) {
    const std::string original = test::ReadTestFile(m_path);
    ASSERT_GT(original.size(), 1000u);
    const std::string bitmap = DataFile("bitmap215.bmp");
    const std::string damaged = m_profile.path() + "/damaged.dll";
    size_t table = original.find("LXRSRC01");
    ASSERT_NE(table, std::string::npos);

    // Truncated copies: every cut before the table's end loses it.
    for (size_t length : {size_t{0}, size_t{10}, size_t{63}, size_t{64}, table, table + 30,
                          original.size() / 2, original.size() - 1}) {
        test::WriteTestFile(damaged, std::string_view(original).substr(0, length));
        auto bytes = ReadResourceFromFile(U16(damaged), RT_BITMAP, 215);
        // Only a cut behind both the table and the section headers could keep it.
        if (bytes) {
            EXPECT_EQ(AsText(*bytes), bitmap) << "cut at " << length;
        } else {
            EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "cut at " << length;
        }
    }

    // A table whose counts and offsets point outside itself is refused as a whole.
    struct {
        const char* label;
        size_t offset;  // from the table's start
        std::string bytes;
    } kPatches[] = {
        {"huge entry count", 12, std::string("\xff\xff\xff\x7f", 4)},
        {"table size beyond the note", 16, std::string("\xff\xff\xff\xff\x00\x00\x00\x00", 8)},
        {"first data offset outside", 24 + 8, std::string("\x00\x00\x00\x40\x00\x00\x00\x00", 8)},
        {"first name offset outside", 24 + 4, std::string("\x00\x00\xff\x7f", 4)},
        {"wrong magic", 0, "XXRSRC01"},
    };
    for (const auto& p : kPatches) {
        std::string copy = original;
        copy.replace(table + p.offset, p.bytes.size(), p.bytes);
        test::WriteTestFile(damaged, copy);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ReadResourceFromFile(U16(damaged), RT_BITMAP, 215)) << p.label;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND)) << p.label;
    }

    // Random damage anywhere: the answer is the right bytes or a failure, never a crash.
    std::mt19937 random(215);
    for (int round = 0; round < 300; ++round) {
        std::string copy = original;
        for (int flips = 0; flips < 8; ++flips)
            copy[random() % copy.size()] = static_cast<char>(random());
        test::WriteTestFile(damaged, copy);
        auto bytes = ReadResourceFromFile(U16(damaged), RT_BITMAP, 215);
        // The table has no checksum: a flip in the bitmap's bytes, or in a size field that
        // still points inside the table, changes the answer. It must still come from the file.
        if (bytes) {
            EXPECT_LE(bytes->size(), copy.size()) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace lumexo
