// What a person does on a page: clicks on links, check boxes and submit buttons, with the
// handlers first; typing into fields.
#include <gtest/gtest.h>

#include "host/engine/page_actions.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "tests/host/browser_fixture.h"

namespace lumexo::host::test {
namespace {

class PageActionsTest : public BrowserFixture {};

TEST_F(PageActionsTest, ClickingALinkFollowsItUnlessItsHandlerSaysNo) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    PageElement guarded = FindPageElement(*browser.Get(), u"guarded");
    ASSERT_TRUE(guarded);
    ASSERT_TRUE(ClickElement(*guarded.browser, *guarded.element));
    // The click itself counts as done, so ClickElement returned true; the handler's false only
    // keeps the link from being followed, and no navigation has begun.
    EXPECT_FALSE(browser->IsBusy()) << "onclick returned false";

    PageElement next = FindPageElement(*browser.Get(), u"next");
    ASSERT_TRUE(next);
    recorder->events.clear();
    ASSERT_TRUE(ClickElement(*next.browser, *next.element));
    // The click only starts the navigation, so the location can be compared only after the new
    // page has completed.
    ASSERT_TRUE(WaitForTopComplete());
    EXPECT_EQ(browser->LocationUrl(), DataUrl("second.htm"));
}

TEST_F(PageActionsTest, TypingChangesTheDocumentAndSubmittingSendsTheForm) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("form.htm")));
    // The result holds the element together with the browser whose page it is on. Later calls take
    // both, because the element may belong to a frame.
    PageElement name = FindPageElement(*browser.Get(), u"name");
    ASSERT_TRUE(name);
    ASSERT_TRUE(TypeIntoElement(*name.browser, *name.element, u"Grace Hopper"));
    EXPECT_EQ(name.element->Value(), u"Grace Hopper");
    // Typing also moves the focus to the field, as it would for a person.
    EXPECT_EQ(browser->GetDocument()->FocusedElement(), name.element);

    PageElement gift = FindPageElement(*browser.Get(), u"gift");
    ASSERT_TRUE(ClickElement(*gift.browser, *gift.element));
    // The click changes the box at once without any navigation, so there is nothing to wait for
    // before the next step.
    EXPECT_TRUE(gift.element->Checked());

    PageElement send = FindPageElement(*browser.Get(), u"send");
    ASSERT_TRUE(ClickElement(*send.browser, *send.element));
    ASSERT_TRUE(WaitForTopComplete());
    // The typed name and the checked box arrive in the query, which shows that both actions
    // changed the document that is submitted and not just what is displayed.
    EXPECT_EQ(browser->LocationUrl(),
              DataUrl("second.htm") + u"?name=Grace+Hopper&gift=on&size=Medium&notes=None");
}

TEST_F(PageActionsTest, ElementsOfFramesAreFoundAndStaleOnesRefused) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("frames.htm")));
    // The search starts at the top browser and goes down into the frames, so an id that exists
    // only in a frame's page is found.
    PageElement right = FindPageElement(*browser.Get(), u"b");
    ASSERT_TRUE(right);
    // The element comes with its frame's own browser and has to be used with that one. The last
    // check pairs it with the top browser instead, and the click is refused with false.
    EXPECT_NE(right.browser, browser.Get());
    EXPECT_FALSE(FindPageElement(*browser.Get(), u"nowhere"));
    // An element of another page is no longer on this one.
    EXPECT_FALSE(ClickElement(*browser.Get(), *right.element));
}

}  // namespace
}  // namespace lumexo::host::test
