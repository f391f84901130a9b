#include "tests/layout/layout_fixture.h"

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/reflection_window.h"

namespace lumexo::test {

LayoutHost::LayoutHost(int width) : m_frame(std::make_unique<QWidget>()) {
    m_frame->setWindowTitle(QStringLiteral("Layout test window"));
    SetWindowClassName(m_frame.get(), u"IEFrame");
    m_frame->resize(width, 26);
    auto* rebar = new QWidget(m_frame.get());
    SetWindowClassName(rebar, u"ReBarWindow32");
    rebar->setGeometry(0, 0, width, 26);
    QWidget* reflection = CreateReflectionWindow(rebar);
    m_toolBand = ToolBandC::Create(nullptr, HandleFromWidget(reflection), nullptr, nullptr);
    // The band site puts the band's window into the rebar.
    m_toolBand->setParent(rebar);
    m_toolBand->setGeometry(0, 2, width, ToolBandC::kButtonHeight);
    m_toolBand->show();
    m_frame->show();
    QApplication::setActiveWindow(m_frame.get());
    Pump();
}

LayoutHost::~LayoutHost() {
    m_toolBand->GetControls()->RemoveAll();
    delete m_toolBand;
}

void LayoutHost::Pump() {
    PumpPendingMessages();
}

std::u16string BuiltInLayoutUrl() {
    return u"res://" + U16(std::filesystem::read_symlink("/proc/self/exe").string()) +
           u"/ToolBandLayout.xml";
}

std::string StoredLayoutBytes() {
    ScopedHKey key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kProductKey, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    if (RegQueryValueEx(key.Get(), kLayoutValue, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::string bytes(size, '\0');
    if (RegQueryValueEx(key.Get(), kLayoutValue, nullptr, bytes.data(), &size) != ERROR_SUCCESS)
        return {};
    return bytes;
}

void StoreLayoutBytes(const std::string& bytes) {
    ScopedHKey key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, 0, KEY_ALL_ACCESS, key.Receive()),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key.Get(), kLayoutValue, REG_BINARY, bytes.data(),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

LayoutFixture::LayoutFixture(int width) : m_host(width) {
    m_context.SetToolBand(&m_host.toolBand());
    m_context.SetFrameWindow(HandleFromWidget(&m_host.frame()));
    m_context.layoutUrl = BuiltInLayoutUrl();
}

void LayoutFixture::TearDown() {
    m_context.OnQuit();
}

void LayoutFixture::RegisterCommands(const std::vector<std::string>& skip) {
    m_context.RegisterBuiltInCommands();
    for (const char* name : kProductCommandNames) {
        if (std::find(skip.begin(), skip.end(), name) != skip.end())
            continue;
        EXPECT_EQ(m_context.builtInCommands().AddCommand(std::make_unique<PlainCommand>(name)),
                  nullptr)
            << name << " was refused";
    }
}

void LayoutFixture::LoadTestPlugIn() {
    const std::filesystem::path folder = std::filesystem::path(m_profile.path()) / "plug-ins";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(BinDirectory()) / "TestPlugIn.dll",
                               folder / "TestPlugIn.dll");
    m_context.LoadPlugIns(U16(folder.string()));
    ASSERT_EQ(m_context.plugIns().size(), 1u);
}

void LayoutFixture::UseLayoutText(const std::string& text) {
    const std::string path = m_profile.path() + "/layout.xml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    m_context.layoutUrl = U16(path);
}

std::vector<ControlC*> LayoutFixture::TopLevel() {
    std::vector<ControlC*> controls;
    m_host.toolBand().GetControls()->GetAll(controls);
    return controls;
}

std::vector<ControlC*> LayoutFixture::Items(ControlC* menu) {
    std::vector<ControlC*> items;
    if (menu && menu->GetCollection())
        menu->GetCollection()->GetAll(items);
    return items;
}

bool LayoutFixture::HasButton(const ControlC* control) {
    return m_host.toolBand().CommandToIndex(control->GetId()) >= 0;
}

}  // namespace lumexo::test
