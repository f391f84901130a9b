// What pages look like, against reviewed screenshots (offscreen, DejaVu fonts): the proxies
// page with a row in every test state, the about page, a page of CSS, a form and frames. A
// changed screenshot is a reviewed change: run with LUMEXO_UPDATE_GOLDEN=1 to write the new
// one, look at it, and commit it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>

#include "host/window/page_view.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/window.h"
#include "tests/host/browser_fixture.h"

namespace lumexo::host::test {
namespace {

constexpr QSize kViewSize(640, 420);
// Anti-aliasing may differ by a few levels between runs of the font engine; a pixel differs
// when a channel moves by more than this, and a page differs when more than this share of
// its pixels do.
constexpr int kChannelTolerance = 40;
constexpr double kPixelShareTolerance = 0.004;

std::u16string ResourceUrl(std::string_view name) {
    const std::filesystem::path resources = std::filesystem::canonical(
        std::filesystem::path(LUMEXO_HOST_TEST_DATA) / ".." / ".." / ".." / "resources");
    return U16("file://" + (resources / name).string());
}

// The proxy table as the proxy list writes it, one row per test state.
std::u16string ProxyRows() {
    struct {
        int handle;
        const char* address;
        const char* speed;
        bool current;
    } const kRows[] = {
        {1, "127.0.0.1:8080", "", false},
        {2, "10.0.0.2:3128",
         "<a title=\"Abort\" href=proxies.htm/OnAbort2 onmouseover=\"window.status='';return "
         "true\"><img align=middle border=0 src=running.gif width=12 height=12></a>",
         false},
        {3, "proxy.example:80", "<p class=proxy>123.4</p>", true},
        {4, "192.168.1.9:8000", "<p class=proxy>N/A</p>", false},
    };
    std::string html =
        "<table border=0 cellpadding=0 cellspacing=0 style=\"border-collapse: collapse\" "
        "width=100%><tr>  <td width=6%>&nbsp;</td>  <td><a title=\"Sort by address\" "
        "href=proxies.htm/OnSortByAddress>Address:</a></td>  <td width=22% align=right><a "
        "title=\"Sort by speed\" href=proxies.htm/OnSortBySpeed>Speed:</a>&nbsp;&nbsp;&nbsp;</td>"
        "  <td width=5%>&nbsp;</td>  <td width=5%>&nbsp;</td></tr>";
    for (const auto& row : kRows) {
        const std::string id = std::to_string(row.handle);
        const std::string box = row.current ? "DisableProxy" + id : "EnableProxy" + id;
        html += "<tr>  <td width=8%><DIV id=Enabled" + id +
                ">&nbsp;<INPUT type=checkbox id=" + box + " name=" + box + " onclick=OnEnable(id)" +
                (row.current ? " checked" : "") + "></DIV></td>  <td nowrap><p class=proxy>" +
                row.address +
                "</p></td>  <td width=22% align=right nowrap style=\"padding-left: 10; "
                "padding-right: 10\"><DIV id=Speed" +
                id + ">" + row.speed +
                "</DIV></td>  <td width=5% align=center><a title=\"Test\" href=proxies.htm/OnTest" +
                id +
                "><img border=0 src=test.gif width=12 height=12></a></td>  <td width=5% "
                "align=center><a title=\"Delete\" href=proxies.htm/OnDelete" +
                id + "><img border=0 src=delete.gif width=12 height=12></a></td></tr>";
    }
    return U16(html + "</table>");
}

// How many pixels of the two pictures differ beyond the channel tolerance.
int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > kChannelTolerance ||
                std::abs(qGreen(p) - qGreen(q)) > kChannelTolerance ||
                std::abs(qBlue(p) - qBlue(q)) > kChannelTolerance)
                ++differing;
        }
    }
    return differing;
}

class PageGoldenTest : public BrowserFixture {
  protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        view = std::make_unique<PageView>(nullptr);
        view->resize(kViewSize);
        view->show();
        view->Bind(browser.Get());
    }
    void TearDown() override {
        view.reset();
        BrowserFixture::TearDown();
    }
    // Lets images load and the view take in every change.
    void Settle() {
        PumpMessagesFor(std::chrono::milliseconds(300));
        view->RebuildIfChanged();
        PumpMessagesFor(std::chrono::milliseconds(50));
    }
    QImage Shot() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void ExpectLooksLikeGolden(const std::string& name) {
        const QImage shot = Shot();
        const std::string path = std::string(LUMEXO_HOST_GOLDEN) + "/" + name + ".png";
        const char* update = std::getenv("LUMEXO_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(LUMEXO_HOST_GOLDEN);
            ASSERT_TRUE(shot.save(QString::fromStdString(path))) << path;
            return;
        }
        QImage golden(QString::fromStdString(path));
        ASSERT_FALSE(golden.isNull()) << "no golden screenshot " << path;
        golden = golden.convertToFormat(QImage::Format_RGB32);
        const int differing = DifferingPixels(shot, golden);
        const double share = double(differing) / (shot.width() * shot.height());
        if (share > kPixelShareTolerance)
            shot.save(QString::fromStdString(::testing::TempDir() + name + ".actual.png"));
        EXPECT_LE(share, kPixelShareTolerance)
            << name << ": " << differing << " pixels differ (saved the shot beside the tests' "
            << "temporary files as " << name << ".actual.png)";
    }

    std::unique_ptr<PageView> view;
};

TEST_F(PageGoldenTest, PagesLookAsReviewed) {
    struct {
        const char* golden;
        std::u16string url;
    } const kCases[] = {
        {"about", ResourceUrl("about.htm")},
        {"css", DataUrl("css.htm")},
        {"form", DataUrl("form.htm")},
        {"frames", DataUrl("frames.htm")},
        // Linked sheets (one for print only, one alternate, neither applied), an @import that
        // imports its importer back, and an image input.
        {"linked", DataUrl("linked.htm")},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(NavigateAndWait(c.url)) << c.golden;
        Settle();
        ExpectLooksLikeGolden(c.golden);
    }
}

TEST_F(PageGoldenTest, TheProxiesPageShowsEveryTestStateAndASpeedCellRedrawsAlone) {
    ASSERT_TRUE(NavigateAndWait(ResourceUrl("proxies.htm")));
    HtmlDocument* document = browser->GetDocument();
    ASSERT_NE(document->GetElementById(u"ProxyList"), nullptr);
    EXPECT_TRUE(document->GetElementById(u"ProxyList")->SetInnerHtml(ProxyRows()));
    Settle();
    ExpectLooksLikeGolden("proxies");

    // A finished test writes its speed cell: when the row and the columns keep their sizes
    // only that cell is laid out again, and the page shows what a page built whole from the
    // same document shows.
    struct {
        const char16_t* speedDiv;
        const char16_t* html;
    } const kRedraws[] = {
        {u"Speed3", u"<p class=proxy>98.7</p>"},  // measured again
        {u"Speed4", u"<p class=proxy>12.0</p>"},  // failed, then measured
    };
    for (const auto& redraw : kRedraws) {
        const int builds = view->BuildCount();
        const int layouts = view->FullLayoutCount();
        EXPECT_TRUE(document->GetElementById(redraw.speedDiv)->SetInnerHtml(redraw.html));
        Settle();
        EXPECT_EQ(view->BuildCount(), builds) << ToQString(redraw.speedDiv).toStdString();
        EXPECT_EQ(view->FullLayoutCount(), layouts)
            << ToQString(redraw.speedDiv).toStdString() << ": the whole page was laid out";
        const QImage patched = Shot();
        view->Rebuild();
        Settle();
        // The running image animates, so its frame may differ between the two shots; nothing
        // else may.
        constexpr int kRunningImagePixels = 16 * 16;
        EXPECT_LE(DifferingPixels(patched, Shot()), kRunningImagePixels)
            << ToQString(redraw.speedDiv).toStdString();
    }
    // A redraw that changes the row's height moves the rows below: the page is laid out.
    const int layouts = view->FullLayoutCount();
    EXPECT_TRUE(
        document->GetElementById(u"Speed2")->SetInnerHtml(u"<p class=proxy>1.0</p><p>tall</p>"));
    Settle();
    EXPECT_GT(view->FullLayoutCount(), layouts);
    EXPECT_TRUE(view->ShownText().contains(QStringLiteral("tall")));
}

}  // namespace
}  // namespace lumexo::host::test
