// The browser: from a new window's browser to the first DocumentComplete of a local page,
// and a 1 MB page with about 9,000 links loaded and shown in a window (its first screen
// painted: the view lays a long page out part by part after that), each beside the parse of
// the same page alone (and, for reference, the 1 MB page through the layout engine alone);
// a screen painted in the middle of the 1 MB page beside the same in a page of a few screens;
// a speed cell of a 500-row proxy table redrawn, beside a layout of the whole page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/common/bench_profile.h"
#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "host/page/page_container.h"
#include "host/page/page_images.h"
#include "host/window/browser_app.h"
#include "host/window/browser_window.h"
#include "host/window/page_shown.h"
#include "host/window/page_view.h"
#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "tests/support/temp_profile.h"

namespace lumexo::host {
namespace {

// A sink that counts the window's DocumentComplete events.
class CompleteCounter final : public ComObject<IDispatch> {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (Offer<IDispatch>(iid, this, object) ||
            (iid == IID_IUnknown && Offer<IDispatch>(IID_IDispatch, this, object)))
            return S_OK;
        return E_NOINTERFACE;
    }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, WORD, DISPPARAMS*, VARIANT*) override {
        if (id == DISPID_DOCUMENTCOMPLETE)
            ++completes;
        return S_OK;
    }
    int completes = 0;
};

std::string SmallPage() {
    return "<html><head><title>Small</title></head><body><h1>Hello</h1><p>A page of this "
           "machine with <a href=\"x.htm\">a link</a>.</p></body></html>";
}

// About `bytes` of ordinary page (1 MB by default): headings, paragraphs with links, lists and
// a table.
std::string LargePage(std::size_t bytes = 1024 * 1024) {
    std::string html = "<html><head><title>Large</title></head><body>";
    int section = 0;
    while (html.size() < bytes) {
        html += "<h2>Section " + std::to_string(++section) + "</h2><p>";
        for (int i = 0; i < 9; ++i)
            html += "Sentence " + std::to_string(i) + " of a paragraph with <a href=\"p" +
                    std::to_string(i) + ".htm\">a link</a> and <b>bold</b> words. ";
        html += "</p><ul><li>One point</li><li>Another point</li></ul><table border=1>";
        for (int row = 0; row < 4; ++row)
            html += "<tr><td>Cell " + std::to_string(row) + "</td><td>" +
                    std::to_string(row * 3.5) + "</td></tr>";
        html += "</table>";
    }
    return html + "</body></html>";
}

// The proxies page's table as the proxy list writes it, with 500 measured entries.
std::string ProxyTablePage() {
    std::string html =
        "<html><head><style>P.proxy { font-family: Arial; font-size: 9pt; margin-top: 2 }"
        "</style></head><body><div id=ProxyList><table border=0 cellpadding=0 cellspacing=0 "
        "style=\"border-collapse: collapse\" width=100%><tr><td width=6%>&nbsp;</td><td><a "
        "href=proxies.htm/OnSortByAddress>Address:</a></td><td width=22% align=right><a "
        "href=proxies.htm/OnSortBySpeed>Speed:</a>&nbsp;&nbsp;&nbsp;</td><td width=5%>&nbsp;"
        "</td><td width=5%>&nbsp;</td></tr>";
    for (int row = 1; row <= 500; ++row) {
        const std::string id = std::to_string(row);
        html += "<tr><td width=8%><DIV id=Enabled" + id +
                ">&nbsp;<INPUT type=checkbox id=" + "EnableProxy" + id +
                "></DIV></td><td nowrap><p class=proxy>10.0." + std::to_string(row / 250) + "." +
                std::to_string(row % 250) +
                ":8080</p></td><td width=22% align=right nowrap style=\"padding-left: 10; "
                "padding-right: 10\"><DIV id=Speed" +
                id + "><p class=proxy>" + std::to_string(row % 90 + 10) +
                ".5</p></DIV></td><td width=5% align=center><a "
                "href=proxies.htm/OnTest" +
                id +
                ">T</a></td><td width=5% align=center><a "
                "href=proxies.htm/OnDelete" +
                id + ">D</a></td></tr>";
    }
    return html + "</table></div></body></html>";
}

struct Pages {
    test::TempProfile profile;
    std::string small = profile.path() + "/small.htm";
    std::string large = profile.path() + "/large.htm";
    std::string proxies = profile.path() + "/proxies.htm";
    std::string shortPage = profile.path() + "/short.htm";
    Pages() {
        std::ofstream(shortPage) << LargePage(16 * 1024);
        std::ofstream(small) << SmallPage();
        std::ofstream(large) << LargePage();
        std::ofstream(proxies) << ProxyTablePage();
    }
};

// The windows need the toolkit's application object before the first benchmark.
const bool kUiReady = bench::OnProfileReady([](const std::string&) {
    if (!EnsureUiApplication()) {
        std::fputs("bench_host: the user interface cannot start\n", stderr);
        std::exit(1);
    }
});

Pages& TestPages() {
    static Pages pages;
    return pages;
}

void BM_BrowserStartToDocumentComplete(benchmark::State& state) {
    const std::u16string url = U16("file://" + TestPages().small);
    for (auto _ : state) {
        BrowserServices services;
        ComPtr<BrowserC> browser = BrowserC::CreateTopLevel(services, nullptr);
        ComPtr<CompleteCounter> counter(new CompleteCounter);
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        if (FAILED(browser->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())) ||
            FAILED(point->Advise(static_cast<IDispatch*>(counter.Get()), &cookie))) {
            state.SkipWithError("the browser's events cannot be listened to");
            browser->Close();
            break;
        }
        if (FAILED(browser->Navigate(url))) {
            state.SkipWithError("the navigation was refused");
            browser->Close();
            break;
        }
        if (!PumpMessagesUntil([&] { return counter->completes > 0; }, std::chrono::seconds(10)))
            state.SkipWithError("no DocumentComplete");
        browser->Close();
    }
}
BENCHMARK(BM_BrowserStartToDocumentComplete)->Unit(benchmark::kMicrosecond);

void BM_WindowStartToDocumentComplete(benchmark::State& state) {
    const std::u16string url = U16("file://" + TestPages().small);
    BrowserApp app(BrowserApp::Mode::kHeadless);
    for (auto _ : state) {
        BrowserWindow* window = app.NewWindow(url);
        ComPtr<BrowserC> browser(&window->Browser());
        if (!PumpMessagesUntil(
                [&] {
                    return browser->LocationUrl() == url && !browser->IsBusy() &&
                           browser->ReadyState() == READYSTATE_COMPLETE;
                },
                std::chrono::seconds(10)))
            state.SkipWithError("no DocumentComplete");
        window->CloseWindow();
        PumpPendingMessages();
        // The closed window is deleted as the browser's message loop deletes it. Without a
        // running loop the deletion would wait forever: every round would leave its window
        // (and a backing store the next one cannot reuse) behind, and each start would pay for
        // all the windows left before it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_WindowStartToDocumentComplete)->Unit(benchmark::kMillisecond);

// Baseline: the parse of the same small page alone.
void BM_ParseSmallPage(benchmark::State& state) {
    const std::u16string html = U16(SmallPage());
    for (auto _ : state) {
        auto document = HtmlDocument::CreateLive(u"file:///small.htm");
        benchmark::DoNotOptimize(document->Load(html));
    }
}
BENCHMARK(BM_ParseSmallPage)->Unit(benchmark::kMicrosecond);

void BM_LargePageLoadedAndShown(benchmark::State& state) {
    const std::u16string url = U16("file://" + TestPages().large);
    BrowserApp app(BrowserApp::Mode::kHeadless);
    BrowserWindow* window = app.NewWindow();
    ComPtr<BrowserC> browser(&window->Browser());
    for (auto _ : state) {
        const int builds = window->View().BuildCount();
        if (FAILED(browser->Navigate(url))) {
            state.SkipWithError("the navigation was refused");
            break;
        }
        if (!PumpMessagesUntil(
                [&] { return !browser->IsBusy() && browser->ReadyState() == READYSTATE_COMPLETE; },
                std::chrono::seconds(30)))
            state.SkipWithError("no DocumentComplete");
        // Shown: built, laid out and its first screen painted. The view builds and lays out the
        // rest of a long page on the turns that follow; that is not timed, but each round
        // starts from a page shown whole, as a person would leave it.
        window->View().RebuildIfChanged();
        window->View().viewport()->repaint();
        state.PauseTiming();
        if (window->View().BuildCount() == builds)
            state.SkipWithError("the page was not shown");
        if (!PumpMessagesUntil([&] { return !window->View().HasMoreParts(); },
                               std::chrono::seconds(60)))
            state.SkipWithError("the rest of the page was never laid out");
        if (!window->View().ShownText().contains(QStringLiteral("Cell 3")))
            state.SkipWithError("the page's end is not shown");
        state.ResumeTiming();
    }
    window->CloseWindow();
    PumpPendingMessages();
}
BENCHMARK(BM_LargePageLoadedAndShown)->Unit(benchmark::kMillisecond)->Iterations(5);

// Baseline: the parse of the same 1 MB alone.
void BM_ParseLargePage(benchmark::State& state) {
    const std::u16string html = U16(LargePage());
    for (auto _ : state) {
        auto document = HtmlDocument::CreateLive(u"file:///large.htm");
        benchmark::DoNotOptimize(document->Load(html));
    }
}
BENCHMARK(BM_ParseLargePage)->Unit(benchmark::kMillisecond)->Iterations(5);

// For reference, not a goal: the same 1 MB through the layout engine on its own, as if it were
// the whole browser. It parses the text itself (no document model), styles, lays out and paints
// the first screen with the page view's container, then lets the page go. What this costs is
// the least any view built on the engine can cost, beyond the parse of the document model.
void BM_LargePageThroughTheLayoutEngineAlone(benchmark::State& state) {
    const std::string html = LargePage();
    BrowserServices services;
    PageImages images(services.Loading(), [](PageImages::Change) {});
    PageContainer container(images, PageContainer::Hooks{});
    QImage screen(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        auto page =
            litehtml::document::createFromUTF8(html.c_str(), &container, &SharedLayoutContext());
        page->render(800);
        QPainter painter(&screen);
        container.SetPainter(&painter);
        const litehtml::position clip(0, 0, 800, 600);
        page->draw(PageContainer::Handle(&painter), 0, 0, &clip);
        container.SetPainter(nullptr);
    }
}
BENCHMARK(BM_LargePageThroughTheLayoutEngineAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// One screen painted in the middle of a page laid out whole: what scrolling costs per frame.
void PaintScreenInTheMiddle(benchmark::State& state, const std::string& page) {
    BrowserApp app(BrowserApp::Mode::kHeadless);
    BrowserWindow* window = app.NewWindow(U16("file://" + page));
    ComPtr<BrowserC> browser(&window->Browser());
    PageView& view = window->View();
    if (!PumpMessagesUntil(
            [&] {
                view.RebuildIfChanged();
                return !browser->IsBusy() && browser->ReadyState() == READYSTATE_COMPLETE &&
                       view.BuildCount() > 0 && !view.HasMoreParts();
            },
            std::chrono::seconds(60)))
        state.SkipWithError("the page was not laid out");
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    PumpPendingMessages();
    for (auto _ : state)
        view.viewport()->repaint();
    window->CloseWindow();
    PumpPendingMessages();
}

void BM_PaintScreenOfLongPage(benchmark::State& state) {
    PaintScreenInTheMiddle(state, TestPages().large);
}
BENCHMARK(BM_PaintScreenOfLongPage)->Unit(benchmark::kMicrosecond);

// Baseline: the same in a page of the same content 64 times shorter (a few screens).
void BM_PaintScreenOfShortPage(benchmark::State& state) {
    PaintScreenInTheMiddle(state, TestPages().shortPage);
}
BENCHMARK(BM_PaintScreenOfShortPage)->Unit(benchmark::kMicrosecond);

// A window showing the 500-row proxy table.
struct ProxyTableWindow {
    BrowserApp app{BrowserApp::Mode::kHeadless};
    BrowserWindow* window = app.NewWindow(U16("file://" + TestPages().proxies));
    bool loaded = false;
    ProxyTableWindow() {
        ComPtr<BrowserC> browser(&window->Browser());
        loaded = PumpMessagesUntil(
            [&] { return !browser->IsBusy() && browser->ReadyState() == READYSTATE_COMPLETE; },
            std::chrono::seconds(30));
        window->View().RebuildIfChanged();
        PumpPendingMessages();
    }
    ~ProxyTableWindow() {
        window->CloseWindow();
        PumpPendingMessages();
    }
};

void BM_SpeedCellRedrawOn500Rows(benchmark::State& state) {
    ProxyTableWindow shown;
    HtmlDocument* document = shown.window->Browser().GetDocument();
    if (!shown.loaded || !document) {
        state.SkipWithError("the proxy table did not load");
        return;
    }
    const int layouts = shown.window->View().FullLayoutCount();
    int turn = 0;
    for (auto _ : state) {
        HtmlElement* cell =
            document->GetElementById(u"Speed" + U16(std::to_string(turn % 500 + 1)));
        if (!cell->SetInnerHtml(turn % 2 ? u"<p class=proxy>12.5</p>"
                                         : u"<p class=proxy>98.5</p>")) {
            state.SkipWithError("the speed cell does not take its content");
            break;
        }
        shown.window->View().RebuildIfChanged();
        ++turn;
    }
    if (shown.window->View().FullLayoutCount() != layouts)
        state.SkipWithError("a cell redraw laid out the whole page");
}
BENCHMARK(BM_SpeedCellRedrawOn500Rows)->Unit(benchmark::kMicrosecond);

// Baseline: the whole page laid out again.
void BM_FullLayoutOf500Rows(benchmark::State& state) {
    ProxyTableWindow shown;
    if (!shown.loaded) {
        state.SkipWithError("the proxy table did not load");
        return;
    }
    for (auto _ : state)
        shown.window->View().LayOutAll();
}
BENCHMARK(BM_FullLayoutOf500Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumexo::host
