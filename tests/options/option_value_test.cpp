// Option values: list splitting, shared inner values, the neutral accessors and the growable
// buffer the options file is built in.
#include <gtest/gtest.h>

#include "options/html_buffer.h"
#include "options/option_value.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

TEST(StringListTest, SplitsAtEveryCommaAndEndsAtTheFirstEmptyItem) {
    const struct {
        const char16_t* text;
        StringList expected;
    } kCases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a,,b", {u"a"}},
        {u"a, b", {u"a", u" b"}},
        {u"a,b,", {u"a", u"b"}},
        {u",a", {}},
        {u" , ", {u" ", u" "}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(SplitCommaList(c.text), c.expected) << "text: " << U8(c.text);
}

TEST(StringListTest, MultiStringFormHasATerminatorPerItemAndOneMore) {
    EXPECT_EQ(ToMultiString({}), std::u16string(1, u'\0'));
    EXPECT_EQ(ToMultiString({u"a", u"bc"}), std::u16string(u"a\0bc\0\0", 6));
    EXPECT_EQ(FromMultiString(std::u16string(u"a\0bc\0\0x\0\0", 9)), (StringList{u"a", u"bc"}));
    EXPECT_EQ(FromMultiString(std::u16string(u"a\0b", 3)), (StringList{u"a", u"b"}));
    EXPECT_EQ(JoinCommaList({u"a", u" b", u"c"}), u"a, b,c");
}

TEST(OptionValueTest, CopiesShareTheInnerValueAndTheLastOneFreesIt) {
    OptionValueC first(7);
    EXPECT_EQ(first.ShareCount(), 1);
    {
        OptionValueC second = first;
        EXPECT_TRUE(second.SharesWith(first));
        EXPECT_EQ(first.ShareCount(), 2);
        ASSERT_TRUE(second.SetInt(9));
        EXPECT_EQ(first.AsInt(), 9) << "a change through one handle shows through every handle";
    }
    EXPECT_EQ(first.ShareCount(), 1);

    OptionValueC text(std::u16string(u"abc"));
    OptionValueC alias = text;
    alias = first;  // releases the string, shares the integer
    EXPECT_EQ(text.ShareCount(), 1);
    EXPECT_EQ(first.ShareCount(), 2);
    EXPECT_EQ(alias.AsInt(), 9);
    OptionValueC& self = alias;  // through a reference, as a container's swap would do
    alias = self;
    EXPECT_TRUE(alias.SharesWith(first)) << "self-assignment keeps the handle";
    EXPECT_EQ(alias.AsInt(), 9);
    EXPECT_EQ(first.ShareCount(), 2) << "self-assignment keeps the count";
    {
        OptionValueC last(std::u16string(u"only"));
        OptionValueC& same = last;
        last = same;
        EXPECT_EQ(last.ShareCount(), 1) << "the only handle still owns its value";
        EXPECT_EQ(last.AsString(), u"only");
    }

    OptionValueC fresh(9);
    EXPECT_FALSE(fresh.SharesWith(first)) << "a constructed handle has an inner value of its own";
}

TEST(OptionValueTest, AccessorsAnswerNeutralValuesForOtherKinds) {
    const StringList items{u"a", u"b"};
    const StringList off{u"z"};
    const struct {
        const char* name;
        OptionValueC value;
        ValueKind kind;
        bool asBool;
        int asInt;
        double asDouble;
        std::u16string asString;
        const StringList* list;
        const StringList* second;
    } kCases[] = {
        {"empty", OptionValueC(), ValueKind::kNone, false, 0, 0.0, u"", nullptr, nullptr},
        {"bool", OptionValueC(true), ValueKind::kBool, true, 0, 0.0, u"", nullptr, nullptr},
        {"int", OptionValueC(5), ValueKind::kInt, false, 5, 0.0, u"", nullptr, nullptr},
        {"double", OptionValueC(1.5), ValueKind::kDouble, false, 0, 1.5, u"", nullptr, nullptr},
        {"string", OptionValueC(std::u16string(u"s")), ValueKind::kString, false, 0, 0.0, u"s",
         nullptr, nullptr},
        {"list", OptionValueC(CommaSeparated{u"a,b"}), ValueKind::kList, false, 0, 0.0, u"a,b",
         &items, nullptr},
        {"pair", OptionValueC(items, off), ValueKind::kListPair, false, 0, 0.0, u"", &items, &off},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.Kind(), c.kind);
        EXPECT_EQ(c.value.AsBool(), c.asBool);
        EXPECT_EQ(c.value.AsInt(), c.asInt);
        EXPECT_EQ(c.value.AsDouble(), c.asDouble);
        EXPECT_EQ(c.value.AsString(), c.asString);
        ASSERT_EQ(c.value.AsList() != nullptr, c.list != nullptr);
        if (c.list) {
            EXPECT_EQ(*c.value.AsList(), *c.list);
        }
        ASSERT_EQ(c.value.AsSecondList() != nullptr, c.second != nullptr);
        if (c.second) {
            EXPECT_EQ(*c.value.AsSecondList(), *c.second);
        }
    }
}

TEST(OptionValueTest, SettersRefuseAnotherKindAndListsEndAtTheFirstEmptyItem) {
    OptionValueC number(3);
    EXPECT_FALSE(number.SetString(u"x"));
    EXPECT_EQ(number.AsInt(), 3);

    OptionValueC list(StringList{u"a", u"", u"b"});
    EXPECT_EQ(*list.AsList(), StringList{u"a"});
    ASSERT_TRUE(list.SetList({u"x", u"y", u"", u"z"}));
    EXPECT_EQ(*list.AsList(), (StringList{u"x", u"y"}));
}

TEST(HtmlBufferTest, FormatsAppendsAndGrowsByDoubling) {
    HtmlBufferC buffer;
    EXPECT_EQ(buffer.GetText(), u"");
    buffer.Append(nullptr);
    EXPECT_EQ(buffer.Capacity(), 0u) << "a missing format appends nothing";

    buffer.Append(u"<%s>%d</%s>\n", u"Timeout", 30, u"Timeout");
    EXPECT_EQ(buffer.GetText(), u"<Timeout>30</Timeout>\n");
    EXPECT_EQ(buffer.Capacity(), buffer.GetText().size() + 1) << "the first append is adopted";

    const std::size_t first = buffer.Capacity();
    buffer.Append(u"%s", std::u16string(first * 3, u'x'));
    EXPECT_EQ(buffer.Capacity(), first * 4) << "doubled until the text fits";
    EXPECT_EQ(buffer.GetText().size(), first - 1 + first * 3);
    buffer.Append(u"100%%");
    EXPECT_TRUE(buffer.GetText().ends_with(u"100%"));
}

}  // namespace
}  // namespace lumexo
