// The page reader next to the bare parsers it stands on, in the same run:
//  - ParseHtml of a 1 MB page with 10,000 links (tree and text), beside gumbo parsing the
//    same text alone with the reader's options (conversion, parse and destroy), each after one
//    untimed round;
//  - a harvest-style scan (host:port pattern, every match from the end of the last, each
//    kept in an ordered set) of 10 MB of text through the regex wrapper, beside a bare
//    PCRE2 JIT loop over the same text.

#include <benchmark/benchmark.h>
#include <gumbo.h>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <set>
#include <string>

#include "pagetools/html/html_parser.h"
#include "platform/base/text.h"
#include "platform/regex/regex.h"

namespace lumexo {
namespace {

constexpr int kLinks = 10000;
constexpr std::size_t kPageBytes = 1024 * 1024;
constexpr std::size_t kScanChars = 10 * 1024 * 1024;
constexpr const char16_t* kHostPort = u"[a-z0-9\\.\\-]+\\.[a-z0-9\\.\\-]+:[0-9]+";

const std::u16string& Page() {
    static const std::u16string page = [] {
        std::u16string html = u"<html><head><title>Links</title></head><body><table>";
        for (int i = 0; i < kLinks; ++i) {
            std::u16string n = U16(std::to_string(i));
            html += u"<tr><td><a href=\"/dir" + n + u"/page.htm?id=" + n + u"\">Link number " + n +
                    u"</a></td><td>";
            if (i % 10 == 0)
                html += u"<a href=img.htm><img src=\"pic" + n + u".gif\"></a>";
            html += u"some words of text between the links</td></tr>\n";
        }
        html += u"</table><p>";
        while (html.size() < kPageBytes)
            html += u"Filler text that pads the page to one megabyte. ";
        html += u"</p></body></html>";
        return html;
    }();
    return page;
}

const std::u16string& ScanText() {
    static const std::u16string text = [] {
        std::u16string out;
        out.reserve(kScanChars + 256);
        int i = 0;
        while (out.size() < kScanChars) {
            out += u"Proxy list updated daily, anonymous and fast servers: ";
            out += U16("10." + std::to_string(i % 256) + "." + std::to_string((i / 256) % 256) +
                       ".1:" + std::to_string(3128 + i % 50));
            out +=
                u" and Gate-" + U16(std::to_string(i % 700)) + u".example.NET:8080, time 12:30\n";
            ++i;
        }
        return out;
    }();
    return text;
}

void BM_ParseHtml(benchmark::State& state) {
    HtmlParserC parser;
    if (!parser.InitParser()) {
        state.SkipWithError("InitParser failed");
        return;
    }
    const std::u16string& page = Page();
    // The reader keeps its document from page to page: the figure is a page read by a reader
    // that has read one before (its memory in place), as the baseline's is a parse by a heap
    // that has served one before. Timed per page: the parse, the model's tree, the URL tree
    // with every link made absolute, the body's text, and the teardown of the page before.
    {
        std::unique_ptr<UrlNode> root;
        std::optional<std::u16string> text;
        if (!parser.ParseHtml(u"http://host/list.htm", page, &root, &text)) {
            state.SkipWithError("ParseHtml failed");
            return;
        }
    }
    std::size_t nodes = 0;
    for (auto _ : state) {
        std::unique_ptr<UrlNode> root;
        std::optional<std::u16string> text;
        if (!parser.ParseHtml(u"http://host/list.htm", page, &root, &text)) {
            state.SkipWithError("ParseHtml failed");
            return;
        }
        nodes = root->ChildCount();
        benchmark::DoNotOptimize(text);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size() * 2));
}
BENCHMARK(BM_ParseHtml)->Unit(benchmark::kMillisecond);

void BM_BareGumboParse(benchmark::State& state) {
    const std::u16string& page = Page();
    // The options the reader parses with: errors are repaired, never collected.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    {
        std::string utf8 = Utf16ToUtf8(page);
        gumbo_destroy_output(&options,
                             gumbo_parse_with_options(&options, utf8.data(), utf8.size()));
    }
    for (auto _ : state) {
        // The conversion is part of the job: the reader gets UTF-16 too.
        std::string utf8 = Utf16ToUtf8(page);
        GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&options, output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size() * 2));
}
BENCHMARK(BM_BareGumboParse)->Unit(benchmark::kMillisecond);

void BM_HarvestScan(benchmark::State& state) {
    auto regex = Regex::Compile(kHostPort, RegexOptions::kCaseInsensitive);
    if (!regex) {
        state.SkipWithError("pattern did not compile");
        return;
    }
    const std::u16string& text = ScanText();
    std::size_t matches = 0;
    std::size_t distinct = 0;
    for (auto _ : state) {
        std::set<std::u16string> found;
        matches = 0;
        for (auto m = regex->Find(text); m; m = regex->Find(text, m->end)) {
            ++matches;
            if (m->end - m->start <= 254)
                found.insert(text.substr(m->start, std::min<std::size_t>(m->end - m->start, 127)));
        }
        distinct = found.size();
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["distinct"] = static_cast<double>(distinct);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_HarvestScan)->Unit(benchmark::kMillisecond);

// The wrapper's search alone, without keeping the matches: the share of the set above.
void BM_RegexFindOnly(benchmark::State& state) {
    auto regex = Regex::Compile(kHostPort, RegexOptions::kCaseInsensitive);
    if (!regex) {
        state.SkipWithError("pattern did not compile");
        return;
    }
    const std::u16string& text = ScanText();
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (auto m = regex->Find(text); m; m = regex->Find(text, m->end))
            ++matches;
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(BM_RegexFindOnly)->Unit(benchmark::kMillisecond);

void BM_BarePcre2JitScan(benchmark::State& state) {
    std::u16string_view pattern = kHostPort;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_16* code =
        pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(),
                         PCRE2_CASELESS, &error, &offset, nullptr);
    if (!code || pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) != 0) {
        pcre2_code_free_16(code);
        state.SkipWithError("no JIT here");
        return;
    }
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    const std::u16string& text = ScanText();
    auto subject = reinterpret_cast<PCRE2_SPTR16>(text.data());
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        PCRE2_SIZE start = 0;
        while (pcre2_jit_match_16(code, subject, text.size(), start, 0, data, nullptr) >= 0) {
            PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data);
            ++matches;
            start = ovector[1];
        }
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
}
BENCHMARK(BM_BarePcre2JitScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumexo
