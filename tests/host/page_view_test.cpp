// The page view on the real widgets (offscreen): form controls bound to the document both
// ways, changes made by code shown before the thread next waits, a long page scrolled without
// being laid out again, links followed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <fstream>
#include <string>

#include "host/window/page_view.h"
#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "tests/host/browser_fixture.h"

namespace lumexo::host::test {
namespace {

class PageViewTest : public BrowserFixture {
  protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        view = std::make_unique<PageView>(nullptr);
        view->resize(700, 500);
        view->show();
        view->Bind(browser.Get());
    }
    void TearDown() override {
        view.reset();
        BrowserFixture::TearDown();
    }
    // Lets the thread go idle once, as it does between a person's actions.
    void Settle() { PumpMessagesFor(std::chrono::milliseconds(50)); }
    template <typename T>
    T* Find(const char* name) {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    bool ShowsText(const QString& text) { return view->ShownText().contains(text); }

    std::unique_ptr<PageView> view;
};

TEST_F(PageViewTest, ShowsThePageWithItsControlsAndText) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("form.htm")));
    Settle();
    auto* name = Find<QLineEdit>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(ShowsText(QStringLiteral("Order form")));
    EXPECT_TRUE(ShowsText(QStringLiteral("help page")));
    EXPECT_TRUE(ShowsText(QStringLiteral("Second point with bold text")));
}

TEST_F(PageViewTest, WhatTheUserTypesIsWhatTheDocumentHolds) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("live.htm")));
    Settle();
    const int builds = view->BuildCount();
    ASSERT_TRUE(view->TypeIntoElement(u"field", u"typed"));
    HtmlElement* field = browser->GetDocument()->GetElementById(u"field");
    EXPECT_EQ(field->Value(), u"typed");
    Settle();
    EXPECT_EQ(view->BuildCount(), builds) << "the user's own typing needs no rebuild";
    EXPECT_EQ(Find<QLineEdit>("field")->text(), QStringLiteral("typed"));
}

TEST_F(PageViewTest, ChangesMadeByCodeShowAtOnce) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("live.htm")));
    Settle();
    HtmlDocument* document = browser->GetDocument();
    EXPECT_TRUE(document->GetElementById(u"field")->SetValue(u"set from outside"));
    EXPECT_TRUE(document->GetElementById(u"out")->SetInnerHtml(u"<i>Written from outside</i>"));
    Settle();
    EXPECT_EQ(Find<QLineEdit>("field")->text(), QStringLiteral("set from outside"));
    EXPECT_TRUE(ShowsText(QStringLiteral("Written from outside")));

    // The page's own script, run by a click on its button.
    ASSERT_TRUE(view->ClickElement(u"write"));
    Settle();
    EXPECT_TRUE(ShowsText(QStringLiteral("Written by the page")));
    EXPECT_EQ(Find<QLineEdit>("field")->text(), QStringLiteral("set by script"));
}

TEST_F(PageViewTest, ScrollingALongPageMovesWhatIsShownWithoutLayingItOut) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("live.htm")));
    Settle();
    std::u16string lines;
    for (int i = 0; i < 400; ++i)
        lines += u"<p>Line " + U16(std::to_string(i)) + u" of a long page</p>";
    EXPECT_TRUE(browser->GetDocument()->GetElementById(u"out")->SetInnerHtml(lines));
    Settle();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10 * view->viewport()->height()) << "the page must be long";
    auto* field = Find<QLineEdit>("field");
    ASSERT_NE(field, nullptr);
    const QPoint fieldAtTop = field->pos();
    const QImage top = view->viewport()->grab().toImage();
    const int builds = view->BuildCount();
    const int layouts = view->FullLayoutCount();

    struct {
        const char* name;
        int offset;
    } const kSteps[] = {{"a line", 20}, {"a page", 420}, {"far down", 5000}, {"the end", -1}};
    for (const auto& step : kSteps) {
        const int offset = step.offset < 0 ? bar->maximum() : step.offset;
        bar->setValue(offset);
        Settle();
        EXPECT_EQ(view->BuildCount(), builds) << step.name;
        EXPECT_EQ(view->FullLayoutCount(), layouts) << step.name << ": scrolling laid the page out";
        // The widgets move with what is painted under them.
        EXPECT_EQ(field->pos(), fieldAtTop - QPoint(0, offset)) << step.name;
        EXPECT_NE(view->viewport()->grab().toImage(), top) << step.name << ": nothing moved";
    }
    // Back at the top the page looks as it did.
    bar->setValue(0);
    Settle();
    EXPECT_EQ(view->viewport()->grab().toImage(), top);
    EXPECT_EQ(field->pos(), fieldAtTop);
}

TEST_F(PageViewTest, ClickingALinkFollowsIt) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    Settle();
    ASSERT_TRUE(view->ClickElement(u"next"));
    ASSERT_TRUE(WaitForTopComplete());
    Settle();
    EXPECT_EQ(browser->LocationUrl(), DataUrl("second.htm"));
    EXPECT_TRUE(ShowsText(QStringLiteral("The second page.")));
    EXPECT_FALSE(view->ClickElement(u"nowhere"));
}

// A long page is shown from its first part: the rest follows part by part on the turns of the
// message loop after it, without building the page from the top again, until all of it shows.
TEST_F(PageViewTest, ALongPageShowsItsBeginningFirstAndTheRestOnLaterTurns) {
    const std::string page = profile.path() + "/long.htm";
    {
        std::ofstream out(page);
        out << "<html><body><h1>First line</h1>";
        for (int i = 0; i < 6000; ++i)
            out << "<p>Paragraph " << i << " with <b>bold</b> words</p>\n";
        out << "<p>The last line</p></body></html>";
    }
    ASSERT_TRUE(NavigateAndWait(U16("file://" + page)));
    view->RebuildIfChanged();
    const int builds = view->BuildCount();
    EXPECT_TRUE(ShowsText(QStringLiteral("First line")));
    EXPECT_FALSE(ShowsText(QStringLiteral("The last line")));
    const int firstHeight = view->verticalScrollBar()->maximum();
    ASSERT_TRUE(PumpMessagesUntil([&] { return ShowsText(QStringLiteral("The last line")); },
                                  std::chrono::seconds(30)));
    EXPECT_EQ(view->BuildCount(), builds);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 2 * std::max(1, firstHeight));
    EXPECT_TRUE(ShowsText(QStringLiteral("Paragraph 2999 with bold words")));
}

// A screen far down a long page draws what reaches into it from blocks that begin far above:
// a float longer than its block, and a box positioned down there from the page's first block.
TEST_F(PageViewTest, WhatReachesFarDownFromAnEarlierBlockIsDrawnThere) {
    const struct {
        const char* label;
        const char* first;  // the page's first block
        QRgb colour;
    } kCases[] = {
        {"a long float",
         "<div style=\"height:10px\"><div style=\"float:left;width:40px;height:4000px;"
         "background:#00ff00\"></div></div>",
         qRgb(0, 255, 0)},
        {"a positioned box",
         "<div><span style=\"position:absolute;display:block;left:0;top:2500px;width:40px;"
         "height:400px;background:#ff0000\"></span></div>",
         qRgb(255, 0, 0)},
    };
    const std::string page = profile.path() + "/reach.htm";
    for (const auto& c : kCases) {
        {
            std::ofstream out(page);
            out << "<html><body style=\"margin:0\">" << c.first;
            for (int i = 0; i < 300; ++i)
                out << "<p style=\"margin:0 0 0 60px\">Paragraph " << i << "</p>\n";
            out << "</body></html>";
        }
        ASSERT_TRUE(NavigateAndWait(U16("file://" + page))) << c.label;
        view->RebuildIfChanged();
        Settle();
        view->verticalScrollBar()->setValue(2600);
        Settle();
        const QImage screen = view->viewport()->grab().toImage();
        EXPECT_EQ(screen.pixel(20, 50), c.colour) << c.label;
        EXPECT_NE(screen.pixel(20 + 60, 50), c.colour) << c.label;
    }
}

// An image input is a widget on its box drawing its picture; a click on it submits its form
// with the point clicked as name.x and name.y (just x and y for an input without a name).
TEST_F(PageViewTest, AnImageInputShowsItsPictureAndSubmitsThePointClicked) {
    const std::string gif = std::string(LUMEXO_HOST_TEST_DATA) + "/../../../resources/test.gif";
    const std::string page = profile.path() + "/image_input.htm";
    const struct {
        const char* label;
        const char* input;
        std::u16string query;
    } kCases[] = {
        {"named", "name=go", u"?q=a+b&go.x=5&go.y=7"},
        {"unnamed", "", u"?q=a+b&x=5&y=7"},
    };
    for (const auto& c : kCases) {
        std::ofstream(page) << "<form action=\"done.htm\"><input type=hidden name=q value=\"a b\">"
                            << "<input type=submit name=plain value=Plain>"
                            << "<p>Before <input type=image id=go " << c.input << " src=\"file://"
                            << gif << "\" alt=Go> after</p></form>";
        ASSERT_TRUE(NavigateAndWait(U16("file://" + page))) << c.label;
        PumpMessagesFor(std::chrono::milliseconds(200));
        view->RebuildIfChanged();
        Settle();
        auto* button = Find<QAbstractButton>("go");
        ASSERT_NE(button, nullptr) << c.label;
        EXPECT_TRUE(button->isVisible()) << c.label;
        // The box takes the picture's size once it has arrived (12 by 12 pixels).
        EXPECT_EQ(button->size(), QSize(12, 12)) << c.label;
        // Its opaque pixels are the picture's (the transparent ones show what is behind).
        const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage picture =
            QImage(QString::fromStdString(gif)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), picture.size()) << c.label;
        int opaque = 0;
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) < 255)
                    continue;
                ++opaque;
                differing += picture.pixel(x, y) != drawn.pixel(x, y);
            }
        }
        EXPECT_GT(opaque, 0) << c.label;
        EXPECT_EQ(differing, 0) << c.label;

        const QPoint at(5, 7);
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
        ASSERT_TRUE(WaitForTopComplete()) << c.label;
        const std::u16string location = browser->LocationUrl();
        EXPECT_TRUE(location.ends_with(u"/done.htm" + c.query)) << c.label << ": " << U8(location);
    }
}

}  // namespace
}  // namespace lumexo::host::test
