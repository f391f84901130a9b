// Finding host:port texts in a page's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "proxy/harvest.h"

namespace lumexo::test {
namespace {

TEST(HarvestTest, FindsEachHostAndPortTextOnceInCodeUnitOrder) {
    const std::u16string longHost = std::u16string(120, u'a') + u".lan";  // 124 + ":80" = 127
    struct {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> expected;
    } const kCases[] = {
        {"the same proxy three times",
         u"1.2.3.4:80 then 1.2.3.4:80 and again 1.2.3.4:80",
         {u"1.2.3.4:80"}},
        {"case makes two entries",
         u"Gate.lan:3128 gate.lan:3128",
         {u"Gate.lan:3128", u"gate.lan:3128"}},
        {"ordered by code unit",
         u"gate.lan:8080 Gate.lan:8080 10.0.0.1:80",
         {u"10.0.0.1:80", u"Gate.lan:8080", u"gate.lan:8080"}},
        {"a closing full stop is not part of the port",
         u"see 10.0.0.1:80, 10.0.0.2:8080.",
         {u"10.0.0.1:80", u"10.0.0.2:8080"}},
        {"a time has no dot before its colon", u"the meeting is at 12:30", {}},
        {"a version number with a colon", u"version 1.2:3", {u"1.2:3"}},
        {"a match may begin with a dot or a hyphen",
         u"x .proxy.net:81 -gw.example:82",
         {u"-gw.example:82", u".proxy.net:81"}},
        {"a trailing dot belongs to the host", u"host.example.:8000", {u"host.example.:8000"}},
        {"no port digits", u"host.example: 80 and host.example:", {}},
        {"greedy run across a colon-free prefix",
         u"www.proxy-list.org:3128/index",
         {u"www.proxy-list.org:3128"}},
        {"words around", u"Proxy(a.b:1)[c.d:22]", {u"a.b:1", u"c.d:22"}},
        {"an address of 127 characters is kept", longHost + u":80", {longHost + u":80"}},
        {"an address of 128 characters is skipped", longHost + u":800", {}},
        {"the search goes on after a skipped match", longHost + u":800 e.f:9", {u"e.f:9"}},
        {"empty text", u"", {}},
        // A letter outside a to z cuts the run: what follows it must hold a dot of its own.
        {"non-ASCII letters cut a host", u"caf\u00e9.lan:80 b\u00fccher.de:8", {u"cher.de:8"}},
    };
    ProxyHarvester harvester;
    ASSERT_TRUE(harvester.IsValid());
    for (const auto& c : kCases) {
        const HarvestSet found = harvester.Harvest(c.text);
        EXPECT_EQ(std::vector<std::u16string>(found.begin(), found.end()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace lumexo::test
