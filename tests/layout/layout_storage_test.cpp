#include <gtest/gtest.h>
#include <filesystem>

#include "platform/base/text.h"
#include "platform/system/temp_path.h"
#include "platform/xml/xml_utilities.h"
#include "tests/layout/layout_test_util.h"
#include "tests/support/temp_profile.h"
#include "toolband/layout/layout_document.h"
#include "toolband/layout/layout_storage.h"

namespace lumexo {
namespace {

constexpr char16_t kProductKey[] =
    u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
constexpr char16_t kValue[] = u"DisabledCommands";

class LayoutStorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_builtIn = test::BuiltInLayoutBytes();
        ASSERT_FALSE(m_builtIn.empty());
    }

    // Files left in the temporary folder: the utilities delete what they make.
    size_t TempFileCount() const {
        const std::string folder = U8(GetTempPath());
        size_t count = 0;
        std::error_code ignored;
        for (auto it = std::filesystem::directory_iterator(folder, ignored);
             it != std::filesystem::directory_iterator(); ++it) {
            if (it->is_regular_file())
                ++count;
        }
        return count;
    }

    void StoreRaw(DWORD type, const std::string& bytes) {
        ScopedHKey key;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, 0, KEY_ALL_ACCESS, key.Receive()),
                  ERROR_SUCCESS);
        ASSERT_EQ(
            RegSetValueEx(key.Get(), kValue, type, bytes.data(), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
    }

    std::string ReadRaw(DWORD* type) {
        ScopedHKey key;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kProductKey, KEY_QUERY_VALUE, key.Receive()) !=
            ERROR_SUCCESS)
            return {};
        DWORD size = 0;
        if (RegQueryValueEx(key.Get(), kValue, type, nullptr, &size) != ERROR_SUCCESS)
            return {};
        std::string bytes(size, '\0');
        if (RegQueryValueEx(key.Get(), kValue, type, bytes.data(), &size) != ERROR_SUCCESS)
            return {};
        return bytes;
    }

    test::TempProfile m_profile;
    std::string m_builtIn;
};

TEST_F(LayoutStorageTest, CreatedDocumentsReadNoExternalsAndBindThePrefixes) {
    auto document = CreateXmlDocument(AsyncLoad::kYes, kToolbandNamespaces);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->async());
    EXPECT_FALSE(document->validateOnParse());
    EXPECT_FALSE(document->resolveExternals());
    EXPECT_EQ(document->GetProperty(u"SelectionNamespaces"), std::u16string(kToolbandNamespaces));
    EXPECT_FALSE(CreateXmlDocument(AsyncLoad::kNo)->async());
    EXPECT_EQ(CreateXmlDocument(AsyncLoad::kNo, u"xmlns:broken"), nullptr);
}

TEST_F(LayoutStorageTest, BytesRoundTripInMemoryLeavingNoTemporaryFiles) {
    auto document = CreateXmlDocument(AsyncLoad::kNo, kToolbandNamespaces);
    ASSERT_TRUE(LoadXmlFromBytes(*document, m_builtIn));
    EXPECT_EQ(ReadNodeName(FindNode(*document, kToolbandRootXPath)), u"toolband");
    EXPECT_EQ(SaveXmlToBytes(*document), m_builtIn);
    EXPECT_FALSE(LoadXmlFromBytes(*document, "<toolband"));
    EXPECT_FALSE(LoadXmlFromBytes(*document, ""));
    EXPECT_FALSE(SaveXmlToBytes(*document).has_value());  // the failed load left it empty
    EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(LayoutStorageTest, StoredCopyIsTheSavedDocumentByteForByte) {
    auto document = test::LayoutFromText(m_builtIn);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(SaveLayoutToRegistry(*document, HKEY_CURRENT_USER, kProductKey, kValue));
    DWORD type = 0;
    EXPECT_EQ(ReadRaw(&type), m_builtIn);
    EXPECT_EQ(type, REG_BINARY);

    auto stored = LoadLayoutFromRegistry(HKEY_CURRENT_USER, kProductKey, kValue);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->async());
    EXPECT_TRUE(LayoutsEqual(*stored, *document));
    EXPECT_EQ(stored->Serialize(), m_builtIn);

    // An edited attribute is stored as the parser saves it, declaration included.
    XmlNode cache = FindNode(*stored, u"/toolband:toolband/toolband:button[@caption='Cache']");
    ASSERT_TRUE(WriteAttribute(cache, u"disabled", u"1"));
    ASSERT_TRUE(SaveLayoutToRegistry(*stored, HKEY_CURRENT_USER, kProductKey, kValue));
    const std::string expected =
        test::ReplaceFirst(m_builtIn, "caption=\"Cache\" image=\"212\" show-caption=\"yes\"/>",
                           "caption=\"Cache\" image=\"212\" show-caption=\"yes\" disabled=\"1\"/>");
    ASSERT_NE(expected, m_builtIn);
    EXPECT_EQ(ReadRaw(&type), expected);
    EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(LayoutStorageTest, StoredCopiesThatCannotBeUsed) {
    const struct {
        const char* label;
        DWORD type;
        std::string bytes;
        bool loads;
    } kCases[] = {
        {"any value type is read", REG_SZ, m_builtIn, true},
        {"not well-formed", REG_BINARY, m_builtIn.substr(0, m_builtIn.size() / 2), false},
        {"empty", REG_BINARY, "", false},
        {"well-formed but another document", REG_BINARY, "<other/>", true},
        {"larger than the first read", REG_BINARY,
         m_builtIn + "<!--" + std::string(20000, 'x') + "-->\n", true},
    };
    for (const auto& c : kCases) {
        StoreRaw(c.type, c.bytes);
        auto stored = LoadLayoutFromRegistry(HKEY_CURRENT_USER, kProductKey, kValue);
        EXPECT_EQ(stored != nullptr, c.loads) << c.label;
    }
    EXPECT_EQ(LoadLayoutFromRegistry(HKEY_CURRENT_USER, kProductKey, u"Absent"), nullptr);
    EXPECT_EQ(LoadLayoutFromRegistry(HKEY_CURRENT_USER, u"Software\\Absent", kValue), nullptr);
    EXPECT_EQ(TempFileCount(), 0u);
}

TEST_F(LayoutStorageTest, NodeHelpersAnswerNothingForTheWrongNode) {
    auto document = test::LayoutFromText(m_builtIn);
    ASSERT_NE(document, nullptr);
    XmlNode root = FindNode(*document, kToolbandRootXPath);
    EXPECT_EQ(FindNodes(root, kElementChildrenXPath).size(), 15u);
    EXPECT_EQ(FindNodes(FindNode(root, u"toolband:menu"), kElementChildrenXPath).size(), 9u);
    EXPECT_TRUE(FindNodes(root, u"toolband:absent").empty());
    EXPECT_TRUE(FindNodes(root, u"child::*[").empty());
    XmlNode attribute = FindNode(root, u"@name");
    EXPECT_EQ(ReadNodeText(attribute), u"Lumexo");
    EXPECT_TRUE(FindNodes(attribute, u"..").empty());  // only elements are searched
    EXPECT_EQ(ReadAttribute(root, u"absent"), u"");
    EXPECT_EQ(ReadAttribute(attribute, u"name"), u"");
    EXPECT_FALSE(WriteAttribute(attribute, u"x", u"1"));
    EXPECT_EQ(ReadNodeName(XmlNode()), u"");
    EXPECT_EQ(ReadNodeText(XmlNode()), u"");
    EXPECT_FALSE(FindNode(*document, u"/toolband"));  // unprefixed: no namespace
}

}  // namespace
}  // namespace lumexo
