// The registry and options-file forms of every value kind.
#include <gtest/gtest.h>

#include "options/html_buffer.h"
#include "options/option_value.h"
#include "platform/xml/xml_utilities.h"
#include "tests/options/options_test_util.h"

namespace lumexo::test {
namespace {

using OptionRegistryTest = ProfileTest;

TEST_F(OptionRegistryTest, EachKindIsStoredInItsTextForm) {
    const struct {
        const char* name;
        OptionValueC value;
        DWORD type;
        std::u16string data;
    } kCases[] = {
        {"true", OptionValueC(true), REG_SZ, Sz(u"1")},
        {"false", OptionValueC(false), REG_SZ, Sz(u"0")},
        {"int", OptionValueC(-42), REG_SZ, Sz(u"-42")},
        {"double", OptionValueC(2.26), REG_SZ, Sz(u"2.260000")},
        {"string", OptionValueC(std::u16string(u"a<b")), REG_SZ, Sz(u"a<b")},
        {"list", OptionValueC(StringList{u"a", u"bc"}), REG_MULTI_SZ,
         std::u16string(u"a\0bc\0\0", 6)},
        {"empty list", OptionValueC(StringList{}), REG_MULTI_SZ, std::u16string(1, u'\0')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.value.SaveToRegistry(kTestSubKey, u"Value"));
        const auto stored = ReadStored(u"Value");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, c.type);
        EXPECT_EQ(stored->data, c.data) << "byte count = characters x 2, terminators included";
    }
}

TEST_F(OptionRegistryTest, AListPairIsStoredAsTwoValues) {
    const OptionValueC pair(StringList{u"x", u"y"}, StringList{u"z"});
    ASSERT_TRUE(pair.SaveToRegistry(kTestSubKey, u"Hosts"));
    EXPECT_EQ(ReadStored(u"Hosts")->data, std::u16string(u"x\0y\0\0", 5));
    EXPECT_EQ(ReadStored(u"HostsOff")->data, std::u16string(u"z\0\0", 3));

    OptionValueC loaded(StringList{u"old"}, StringList{u"older"});
    ASSERT_TRUE(loaded.LoadFromRegistry(kTestSubKey, u"Hosts"));
    EXPECT_EQ(*loaded.AsList(), (StringList{u"x", u"y"}));
    EXPECT_EQ(*loaded.AsSecondList(), StringList{u"z"});
}

TEST_F(OptionRegistryTest, AListPairWithOneValueMissingStaysUnchanged) {
    Store(u"Hosts", REG_MULTI_SZ, std::u16string(u"x\0\0", 3));
    OptionValueC pair(StringList{u"a"}, StringList{u"b"});
    EXPECT_FALSE(pair.LoadFromRegistry(kTestSubKey, u"Hosts"));
    EXPECT_EQ(*pair.AsList(), StringList{u"a"});
    EXPECT_EQ(*pair.AsSecondList(), StringList{u"b"});
}

TEST_F(OptionRegistryTest, StoredTextsReadBackByTheRulesOfEachKind) {
    const struct {
        const char* name;
        std::u16string stored;
        OptionValueC value;
        // what the value reads as afterwards
        bool asBool;
        int asInt;
        double asDouble;
    } kCases[] = {
        {"boolean 2", Sz(u"2"), OptionValueC(false), true, 0, 0.0},
        {"boolean abc", Sz(u"abc"), OptionValueC(true), false, 0, 0.0},
        {"boolean -1", Sz(u"-1"), OptionValueC(false), true, 0, 0.0},
        {"integer with rest", Sz(u"  -17xyz"), OptionValueC(0), false, -17, 0.0},
        {"integer not a number", Sz(u"x1"), OptionValueC(5), false, 0, 0.0},
        {"double", Sz(u"1.500000"), OptionValueC(0.0), false, 0, 1.5},
        {"double not a number", Sz(u"abc"), OptionValueC(2.5), false, 0, 2.5},
        {"double with exponent", Sz(u" 1e2x"), OptionValueC(0.0), false, 0, 100.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Store(u"Value", REG_SZ, c.stored);
        OptionValueC value = c.value;
        EXPECT_TRUE(value.LoadFromRegistry(kTestSubKey, u"Value"));
        EXPECT_EQ(value.AsBool(), c.asBool);
        EXPECT_EQ(value.AsInt(), c.asInt);
        EXPECT_EQ(value.AsDouble(), c.asDouble);
    }
}

TEST_F(OptionRegistryTest, MissingValuesLeaveTheValueAndAnswerFalse) {
    OptionValueC number(8);
    EXPECT_FALSE(number.LoadFromRegistry(kTestSubKey, u"Nothing")) << "missing key";
    Store(u"Other", REG_SZ, Sz(u"1"));
    EXPECT_FALSE(number.LoadFromRegistry(kTestSubKey, u"Nothing")) << "missing value";
    EXPECT_EQ(number.AsInt(), 8);
    OptionValueC empty;
    EXPECT_FALSE(empty.LoadFromRegistry(kTestSubKey, u"Other"));
}

TEST_F(OptionRegistryTest, LongTextsAndListsReadWhollyButLongNumbersFail) {
    const std::u16string longText(600, u'q');
    Store(u"List", REG_MULTI_SZ, longText + std::u16string(2, u'\0'));
    OptionValueC list(StringList{});
    ASSERT_TRUE(list.LoadFromRegistry(kTestSubKey, u"List"));
    EXPECT_EQ(*list.AsList(), StringList{longText});

    Store(u"Text", REG_SZ, Sz(longText));
    OptionValueC text(std::u16string(u""));
    ASSERT_TRUE(text.LoadFromRegistry(kTestSubKey, u"Text"));
    EXPECT_EQ(text.AsString(), longText);

    Store(u"Number", REG_SZ, Sz(u"7" + std::u16string(300, u' ')));
    OptionValueC number(1);
    EXPECT_FALSE(number.LoadFromRegistry(kTestSubKey, u"Number"))
        << "a number larger than the first buffer fails";
    EXPECT_EQ(number.AsInt(), 1);
}

TEST(OptionXmlTest, EachKindWritesItsElements) {
    const struct {
        const char* name;
        OptionValueC value;
        const char16_t* expected;
    } kCases[] = {
        {"bool", OptionValueC(true), u"<V>true</V>\n"},
        {"int", OptionValueC(30), u"<V>30</V>\n"},
        {"double", OptionValueC(2.26), u"<V>2.260000</V>\n"},
        {"string escaped", OptionValueC(std::u16string(u"a<b&\"'>")),
         u"<V>a&lt;b&amp;&quot;&apos;&gt;</V>\n"},
        {"list unescaped", OptionValueC(StringList{u"a<", u"b"}), u"<V>a<</V>\n<V>b</V>\n"},
        {"pair", OptionValueC(StringList{u"x"}, StringList{u"y", u"z"}),
         u"<VOn>x</VOn>\n<VOff>y</VOff>\n<VOff>z</VOff>\n"},
        {"empty", OptionValueC(), u""},
    };
    for (const auto& c : kCases) {
        HtmlBufferC buffer;
        c.value.WriteXml(buffer, u"V");
        EXPECT_EQ(buffer.GetText(), c.expected) << c.name;
    }
}

TEST(OptionXmlTest, ElementsReadBackAndMissingOnesKeepScalarsButEmptyLists) {
    auto document = CreateXmlDocument(AsyncLoad::kNo, u"xmlns:options='urn:test:options'");
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->LoadXml(
        u"<options xmlns='urn:test:options'><B>true</B><I></I><D>abc</D><S>a&lt;b</S>"
        u"<L>one</L><L>two</L><L></L><L>four</L><POn>x</POn><POff>y</POff></options>"));
    const XmlNode root = FindNode(*document, u"//child::options:options[position()=1]");
    ASSERT_TRUE(root);

    OptionValueC flag(false), number(5), ratio(2.5), text(std::u16string(u"old"));
    OptionValueC list(StringList{u"old"}), pair(StringList{u"a"}, StringList{u"b"});
    flag.ReadXml(root, u"B");
    number.ReadXml(root, u"I");
    ratio.ReadXml(root, u"D");
    text.ReadXml(root, u"S");
    list.ReadXml(root, u"L");
    pair.ReadXml(root, u"P");
    EXPECT_TRUE(flag.AsBool());
    EXPECT_EQ(number.AsInt(), 0) << "an empty element reads 0";
    EXPECT_EQ(ratio.AsDouble(), 2.5) << "text that is not a number keeps the value";
    EXPECT_EQ(text.AsString(), u"a<b");
    EXPECT_EQ(*list.AsList(), (StringList{u"one", u"two"})) << "an empty item ends the list";
    EXPECT_EQ(*pair.AsList(), StringList{u"x"});
    EXPECT_EQ(*pair.AsSecondList(), StringList{u"y"});

    OptionValueC missingNumber(9), missingList(StringList{u"keep?"});
    missingNumber.ReadXml(root, u"Absent");
    missingList.ReadXml(root, u"Absent");
    EXPECT_EQ(missingNumber.AsInt(), 9);
    EXPECT_TRUE(missingList.AsList()->empty());
}

}  // namespace
}  // namespace lumexo::test
