#pragma once
// What the band tests share: a browser of the engine with an event recorder (from the browser
// tests), a frame window of class "IEFrame" holding a rebar, and a band host whose sites the
// band objects are given, as the browser window gives them.

#include <QWidget>
#include <filesystem>
#include <memory>

#include "host/engine/band_host.h"
#include "platform/ui/window.h"
#include "tests/host/browser_fixture.h"

namespace lumexo::test {

// A rebar that takes band windows as its children, as the browser's does.
class ChildRebar final : public host::RebarI {
  public:
    explicit ChildRebar(QWidget& widget) : m_widget(widget) {}
    HWND Window() override { return HandleFromWidget(&m_widget); }
    void AddBand(HWND child, const DESKBANDINFO& info) override {
        if (QWidget* band = WidgetFromHandle(child)) {
            band->setParent(&m_widget);
            band->setGeometry(0, 2, m_widget.width(), info.ptMinSize.y);
            band->show();
        }
        ++added;
    }
    void RemoveBand(HWND) override { ++removed; }
    void ShowBand(HWND, bool show, bool ownRow) override {
        lastShow = show;
        lastOwnRow = ownRow;
    }
    int added = 0;
    int removed = 0;
    bool lastShow = false;
    bool lastOwnRow = false;

  private:
    QWidget& m_widget;
};

// A browser window's frame ("IEFrame") with its rebar ("ReBarWindow32").
struct TestFrame {
    TestFrame() {
        frame = std::make_unique<QWidget>();
        frame->setWindowTitle(QStringLiteral("Band test window"));
        SetWindowClassName(frame.get(), u"IEFrame");
        frame->resize(900, 120);
        rebar = new QWidget(frame.get());
        SetWindowClassName(rebar, u"ReBarWindow32");
        rebar->setGeometry(0, 0, 900, 30);
        frame->show();
    }
    std::unique_ptr<QWidget> frame;
    QWidget* rebar = nullptr;
};

// Where screenshots go: LUMEXO_SCREENSHOT_DIR, else the test's profile.
inline std::string ShotPath(const std::string& profile, const char* name) {
    const char* dir = std::getenv("LUMEXO_SCREENSHOT_DIR");
    return ((dir && *dir) ? std::filesystem::path(dir) : std::filesystem::path(profile)) / name;
}

}  // namespace lumexo::test
