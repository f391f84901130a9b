#include "platform/base/guid.h"

#include <gtest/gtest.h>
#include <set>

#include "platform/base/text.h"

namespace lumexo {
namespace {

TEST(GuidTest, TextFormRoundTrips) {
    const char* kText = "{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A}";
    auto guid = Guid::Parse(std::string_view(kText));
    ASSERT_TRUE(guid.has_value());
    EXPECT_EQ(guid->data1, 0xC0B5A7E3u);
    EXPECT_EQ(guid->data2, 0x6E21);
    EXPECT_EQ(guid->data3, 0x4D8C);
    EXPECT_EQ(guid->data4[0], 0x9A);
    EXPECT_EQ(guid->data4[7], 0x6A);
    EXPECT_EQ(U8(guid->ToString()), kText);
    auto lower = Guid::Parse(std::string_view("{c0b5a7e3-6e21-4d8c-9a43-b58f17d20e6a}"));
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(*lower, *guid);
}

TEST(GuidTest, MalformedTextIsRejected) {
    const char* kBad[] = {"",
                          "C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A",
                          "{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6}",
                          "{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6AA}",
                          "{C0B5A7E3_6E21-4D8C-9A43-B58F17D20E6A}",
                          "{G0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A}"};
    for (const char* text : kBad)
        EXPECT_FALSE(Guid::Parse(std::string_view(text)).has_value()) << text;
}

TEST(GuidTest, CreatedGuidsAreDistinctVersion4) {
    std::set<Guid> seen;
    for (int i = 0; i < 1000; ++i) {
        Guid g = Guid::Create();
        EXPECT_EQ(g.data3 >> 12, 4);
        EXPECT_EQ(g.data4[0] & 0xC0, 0x80);
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace lumexo
