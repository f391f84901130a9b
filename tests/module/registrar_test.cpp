// The registrar's script language: names, quoting, replacements and marks, and what register
// and unregister do with ForceRemove and NoRemove keys.
#include "module/registrar.h"

#include <gtest/gtest.h>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

TEST(RegistrarTest, ParsesNamesQuotesMarksAndReplacements) {
    RegistrarC registrar;
    registrar.AddReplacement(u"MODULE", u"/opt/it's/Lumexo.dll");
    auto roots = registrar.Parse(
        u"HKCR { NoRemove CLSID { ForceRemove {5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40} = s "
        u"'Lumexo' { InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' } "
        u"'Type Lib' = s '100%%' val Count = d '7' } } }\n"
        u"HKEY_LOCAL_MACHINE { NoRemove 'Internet Explorer' { val 'It''s' = s '' } }");
    ASSERT_TRUE(roots);
    ASSERT_EQ(roots->size(), 2u);
    const RegistrarNode& clsid = (*roots)[0].keys.at(0);
    EXPECT_EQ(clsid.name, u"CLSID");
    EXPECT_TRUE(clsid.noRemove);
    const RegistrarNode& band = clsid.children.at(0);
    EXPECT_EQ(band.name, u"{5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}") << "a braced name";
    EXPECT_TRUE(band.forceRemove);
    EXPECT_EQ(band.data, u"Lumexo");
    ASSERT_EQ(band.children.size(), 3u);
    EXPECT_EQ(band.children[0].data, u"/opt/it's/Lumexo.dll");
    EXPECT_TRUE(band.children[0].children.at(0).isValue);
    EXPECT_EQ(band.children[1].name, u"Type Lib");
    EXPECT_EQ(band.children[1].data, u"100%");
    EXPECT_EQ(band.children[2].dataType, u'd');
    EXPECT_EQ((*roots)[1].keys.at(0).children.at(0).name, u"It's");
}

TEST(RegistrarTest, RefusesScriptsThatDoNotParse) {
    struct {
        const char* name;
        std::u16string_view script;
    } const kCases[] = {
        {"unknown root", u"HKXX { A }"},
        {"unclosed block", u"HKCR { A { B }"},
        {"unclosed quote", u"HKCR { 'A }"},
        {"unknown replacement", u"HKCR { A = s '%NOPE%' }"},
        {"value without data", u"HKCR { val A }"},
        {"unknown data type", u"HKCR { A = x 'b' }"},
        {"value with a block", u"HKCR { val A = s 'b' { C } }"},
    };
    RegistrarC registrar;
    for (const auto& c : kCases) {
        EXPECT_FALSE(registrar.Parse(c.script)) << c.name;
        EXPECT_EQ(registrar.Register(c.script), E_FAIL) << c.name;
    }
}

TEST(RegistrarTest, ForceRemoveReplacesAKeyAndNoRemoveKeysSurviveUnregistering) {
    TempProfile profile;
    const std::u16string script =
        u"HKCU { NoRemove Software { NoRemove Test { ForceRemove Band = s 'B' { Sub = s 'S' } "
        u"Plain = s 'P' val Flag = d '3' } } }";
    RegistrarC registrar;
    ASSERT_EQ(registrar.Register(script), S_OK);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Test\\Band\\Sub", u""), u"S");
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Test", u"Flag"), 3u);
    // Something left in the ForceRemove key is gone after the next registration.
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, u"Software\\Test\\Band\\Stale", u"x", u"old",
                                    std::nullopt));
    ASSERT_EQ(registrar.Register(script), S_OK);
    HKEY stale = kNullHKey;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Test\\Band\\Stale", KEY_READ, &stale),
              ERROR_FILE_NOT_FOUND);
    // Something kept beside the script's keys in a NoRemove key stays.
    ASSERT_TRUE(
        WriteRegistryString(HKEY_CURRENT_USER, u"Software\\Test", u"Other", u"mine", std::nullopt));

    ASSERT_EQ(registrar.Unregister(script), S_OK);
    HKEY key = kNullHKey;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Test", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Test\\Band", KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Test\\Plain", KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadRegistryData(HKEY_CURRENT_USER, u"Software\\Test", u"Flag").size(), 0u);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Test", u"Other"), u"mine");
    EXPECT_EQ(registrar.Unregister(script), S_OK) << "what is gone already is no failure";
}

}  // namespace
}  // namespace lumexo::test
