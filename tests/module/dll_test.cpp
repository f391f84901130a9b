// Lumexo.dll as the browser and the registration tool meet it: the rows lumexo-regsvr writes
// and removes, the exports, the version information, and bands made through the registry in
// browser windows of the engine, driven through their automation surface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <set>

#include "host/window/html_dialog.h"
#include "platform/base/text.h"
#include "platform/com/class_factory.h"
#include "platform/com/toolbar_automation.h"
#include "platform/registry/registry.h"
#include "platform/system/module.h"
#include "platform/system/resource_file.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_loop.h"
#include "tests/module/band_fixture.h"
#include "tests/support/child_process.h"

namespace lumexo::test {
namespace {

constexpr char kBand[] = "{5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}";
constexpr char kLibrary[] = "{9E41B2C7-3D58-4A06-B7F2-1C8E6A40D5B3}";
constexpr char kInterface[] = "{27D6E0A4-81C3-4B9F-A5E7-6F0B3C92E184}";
const CLSID kBandClsid = *Guid::Parse(std::string_view(kBand));

// The module copied to a folder of its own in the test's profile, as an installation places
// it: the build's folder holds test plug-ins that would join its toolbar.
std::string DllPath() {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("LUMEXO_HOME")) / "Program Files" / "Lumexo";
    const std::filesystem::path target = folder / "Lumexo.dll";
    if (!std::filesystem::exists(target)) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(BinDirectory() + "/Lumexo.dll", target);
    }
    return target.string();
}

// Every key ("K path") and value ("V path|name=text") below `root`, values as text: strings
// as they are, other types by their type number.
void DumpKey(HKEY root,
             const std::string& rootName,
             const std::u16string& path,
             std::set<std::string>& rows) {
    ScopedHKey key;
    if (RegOpenKeyEx(root, path, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    const std::string name = rootName + (path.empty() ? "" : "\\" + U8(path));
    if (!path.empty())
        rows.insert("K " + name);
    for (DWORD i = 0;; ++i) {
        std::u16string valueName;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValue(key.Get(), i, &valueName, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<std::uint8_t> data(size);
        EXPECT_EQ(RegEnumValue(key.Get(), i, &valueName, &type, data.data(), &size), ERROR_SUCCESS);
        std::string text = "type " + std::to_string(type);
        if (type == REG_SZ) {
            std::u16string value(reinterpret_cast<const char16_t*>(data.data()), size / 2);
            while (!value.empty() && value.back() == u'\0')
                value.pop_back();
            text = U8(value);
        }
        rows.insert("V " + name + "|" + U8(valueName) + "=" + text);
    }
    std::vector<std::u16string> children;
    for (DWORD i = 0;; ++i) {
        std::u16string child;
        if (RegEnumKeyEx(key.Get(), i, &child) != ERROR_SUCCESS)
            break;
        children.push_back(child);
    }
    for (const std::u16string& child : children)
        DumpKey(root, rootName, path.empty() ? child : path + u"\\" + child, rows);
}

std::set<std::string> RegistryRows() {
    std::set<std::string> rows;
    DumpKey(HKEY_CLASSES_ROOT, "HKCR", u"", rows);
    DumpKey(HKEY_LOCAL_MACHINE, "HKLM", u"", rows);
    return rows;
}

ProgramResult Regsvr(const std::vector<std::string>& arguments) {
    return RunProgram("lumexo-regsvr", arguments, {}, 30000);
}

TEST(ModuleRegistrationTest, RegsvrWritesExactlyTheRowsAndUnregisteringKeepsTheNoRemoveKeys) {
    TempProfile profile;
    const std::string dll = DllPath();
    const std::string clsid = std::string("HKCR\\CLSID\\") + kBand;
    const std::string library = std::string("HKCR\\TypeLib\\") + kLibrary;
    const std::string iface = std::string("HKCR\\Interface\\") + kInterface;
    const std::string toolbar = "HKLM\\Software\\Microsoft\\Internet Explorer\\Toolbar";
    const std::set<std::string> expected = {
        // The registration script.
        "K HKCR\\Lumexo.IEHook.1", "V HKCR\\Lumexo.IEHook.1|=Lumexo",
        "K HKCR\\Lumexo.IEHook.1\\CLSID", std::string("V HKCR\\Lumexo.IEHook.1\\CLSID|=") + kBand,
        "K HKCR\\Lumexo.IEHook", "V HKCR\\Lumexo.IEHook|=Lumexo", "K HKCR\\Lumexo.IEHook\\CLSID",
        std::string("V HKCR\\Lumexo.IEHook\\CLSID|=") + kBand, "K HKCR\\Lumexo.IEHook\\CurVer",
        "V HKCR\\Lumexo.IEHook\\CurVer|=Lumexo.IEHook.1", "K HKCR\\CLSID", "K " + clsid,
        "V " + clsid + "|=Lumexo", "K " + clsid + "\\ProgID",
        "V " + clsid + "\\ProgID|=Lumexo.IEHook.1", "K " + clsid + "\\VersionIndependentProgID",
        "V " + clsid + "\\VersionIndependentProgID|=Lumexo.IEHook",
        "K " + clsid + "\\InprocServer32", "V " + clsid + "\\InprocServer32|=" + dll,
        "V " + clsid + "\\InprocServer32|ThreadingModel=Apartment", "K " + clsid + "\\TypeLib",
        "V " + clsid + "\\TypeLib|=" + kLibrary, "K HKLM\\Software", "K HKLM\\Software\\Microsoft",
        "K HKLM\\Software\\Microsoft\\Internet Explorer", "K " + toolbar,
        "V " + toolbar + "|" + kBand + "=Lumexo",
        // The type library.
        "K HKCR\\TypeLib", "K " + library, "K " + library + "\\1.0",
        "V " + library + "\\1.0|=Lumexo 1.0 Type Library", "K " + library + "\\1.0\\0",
        "K " + library + "\\1.0\\0\\win32", "V " + library + "\\1.0\\0\\win32|=" + dll,
        "K " + library + "\\1.0\\FLAGS", "V " + library + "\\1.0\\FLAGS|=0",
        "K " + library + "\\1.0\\HELPDIR",
        "V " + library + "\\1.0\\HELPDIR|=" + std::filesystem::path(dll).parent_path().string(),
        "K HKCR\\Interface", "K " + iface, "V " + iface + "|=IIEHook",
        "K " + iface + "\\ProxyStubClsid32",
        "V " + iface + "\\ProxyStubClsid32|={00020424-0000-0000-C000-000000000046}",
        "K " + iface + "\\TypeLib", "V " + iface + "\\TypeLib|=" + kLibrary,
        "V " + iface + "\\TypeLib|Version=1.0"};

    ProgramResult first = Regsvr({"/s", dll});
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_EQ(RegistryRows(), expected);

    // A stale row under the class key goes with the next registration (ForceRemove), and
    // registering twice leaves one Toolbar value.
    HKEY stale = kNullHKey;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, U16("CLSID\\" + std::string(kBand) + "\\Stale"), 0,
                             KEY_ALL_ACCESS, &stale),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    ASSERT_EQ(Regsvr({"/s", dll}).exitCode, 0);
    EXPECT_EQ(RegistryRows(), expected);

    ProgramResult removed = Regsvr({"/u", dll});
    ASSERT_EQ(removed.exitCode, 0) << removed.errors;
    EXPECT_NE(removed.output.find("DllUnregisterServer"), std::string::npos);
    EXPECT_EQ(
        RegistryRows(),
        (std::set<std::string>{"K HKCR\\CLSID", "K HKCR\\Interface", "K HKCR\\TypeLib",
                               "K HKLM\\Software", "K HKLM\\Software\\Microsoft",
                               "K HKLM\\Software\\Microsoft\\Internet Explorer", "K " + toolbar}));
}

TEST(ModuleExportsTest, ClassFactoryLocksAndVersionInformation) {
    TempProfile profile;
    HMODULE module = LoadLibrary(U16(DllPath()));
    ASSERT_NE(module, nullptr) << ModuleLoadDiagnostic();
    auto getClassObject = GetProcAddressAs<DllGetClassObjectFunction>(module, "DllGetClassObject");
    auto canUnload = GetProcAddressAs<DllCanUnloadNowFunction>(module, "DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnload);
    EXPECT_NE(GetProcAddress(module, "DllRegisterServer"), nullptr);
    EXPECT_NE(GetProcAddress(module, "DllUnregisterServer"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "RecordModulePath"), nullptr) << "nothing else is exported";

    void* object = nullptr;
    EXPECT_EQ(getClassObject(IID_IUnknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(kBandClsid, IID_IClassFactory, factory.PutVoid()), S_OK);
    EXPECT_EQ(canUnload(), S_OK);
    {
        ComPtr<IObjectWithSite> band;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IObjectWithSite, band.PutVoid()), S_OK);
        EXPECT_EQ(canUnload(), S_FALSE) << "a band lives";
    }
    EXPECT_EQ(canUnload(), S_OK);
    factory->LockServer(true);
    EXPECT_EQ(canUnload(), S_FALSE) << "locked";
    factory->LockServer(false);
    EXPECT_EQ(canUnload(), S_OK);
    factory.Reset();
    EXPECT_TRUE(FreeLibrary(module));

    auto version = ReadResourceFromFile(U16(DllPath()), ResourceId(RT_VERSION), ResourceId(1));
    ASSERT_TRUE(version);
    const std::string text(version->begin(), version->end());
    for (const char* line :
         {"FileVersion=1.2.0.3", "ProductVersion=1.2.0.3", "CompanyName=Orvane Software",
          "FileDescription=Lumexo Toolbar", "ProductName=Lumexo Toolbar", "InternalName=Lumexo",
          "OriginalFilename=Lumexo.dll"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Browser windows of the engine with their bands loaded from the registration.
class ModuleBandTest : public host::test::BrowserFixture {
  protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        ProgramResult result = RunProgram("lumexo-regsvr", {"/s", DllPath()}, {}, 30000);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
    }
    ComPtr<IToolbarAutomation> Automation(const host::BandHost& bands) {
        if (bands.Bands().empty())
            return nullptr;
        return bands.Bands()[0].object.As<IToolbarAutomation>();
    }
    std::u16string Dump(IToolbarAutomation& automation) {
        std::u16string text;
        EXPECT_EQ(automation.DumpControls(&text), S_OK);
        return text;
    }

    TestFrame window;
    ChildRebar rebar{*window.rebar};
};

TEST_F(ModuleBandTest, EachWindowLoadsItsOwnBandWithTheWholeLayoutAndQuitTearsItDown) {
    TestFrame secondWindow;
    ChildRebar secondRebar{*secondWindow.rebar};
    host::test::RecordingHost secondHost;
    ComPtr<host::BrowserC> second = host::BrowserC::CreateTopLevel(services, &secondHost);
    host::BandHost bands(rebar, browser.Get());
    host::BandHost secondBands(secondRebar, second.Get());
    ASSERT_EQ(bands.LoadRegisteredBands(), 1);
    ASSERT_EQ(secondBands.LoadRegisteredBands(), 1);
    ASSERT_NE(bands.Bands()[0].window, nullptr);
    EXPECT_NE(bands.Bands()[0].window, secondBands.Bands()[0].window);
    EXPECT_EQ(bands.Bands()[0].module, secondBands.Bands()[0].module) << "one module";

    auto automation = Automation(bands);
    ASSERT_TRUE(automation);
    const std::u16string dump = Dump(*automation);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), u'\n'), 27) << U8(dump);
    EXPECT_TRUE(dump.starts_with(u"menu | ToolBand.Nop |")) << U8(dump);

    // The first navigation of the first window gives its band a row of its own.
    ASSERT_TRUE(NavigateAndWait(host::test::DataUrl("page.htm")));
    ASSERT_EQ(host.shownBars.size(), 1u);
    EXPECT_EQ(host.shownBars[0].first, kBandClsid);
    // The page shown is now described by the page details; nothing else changes with it.
    const std::u16string beforeQuit = Dump(*automation);

    ASSERT_EQ(second->Quit(), S_OK);
    auto secondAutomation = Automation(secondBands);
    ASSERT_TRUE(secondAutomation);
    EXPECT_EQ(Dump(*secondAutomation), u"") << "the quit window's toolbar has no controls";
    EXPECT_EQ(Dump(*automation), beforeQuit) << "the other window keeps its toolbar";
    secondBands.UnloadAll();
    bands.UnloadAll();
}

TEST_F(ModuleBandTest, AboutShowsTheModulesAboutPageAndItsOkButtonClosesIt) {
    // The browser program offers the HTML dialog ("MSHTML.DLL"); the module reaches it.
    host::RegisterHtmlDialogModule(services);
    host::BandHost bands(rebar, browser.Get());
    ASSERT_EQ(bands.LoadRegisteredBands(), 1);
    auto automation = Automation(bands);
    ASSERT_TRUE(automation);

    // The dialog runs in the module's own modal loop: find it from inside that loop.
    QString title;
    QSize size;
    bool clicked = false;
    const std::string shot = ShotPath(profile.path(), "band-about-dialog.png");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        watch.stop();
        title = dialog->windowTitle();
        size = dialog->size();
        EXPECT_TRUE(automation::SaveScreenshot(dialog, shot));
        clicked = automation::ClickButtonByText(dialog, u"OK");
    });
    watch.start(10);
    // Should the button fail to close it, the dialog is closed after a few seconds anyway.
    QTimer::singleShot(5000, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    ASSERT_EQ(automation->Click("Lumexo.About", u""), S_OK);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(title, QStringLiteral("About Lumexo"));
    EXPECT_EQ(size, QSize(338, 155));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog closed";
    bands.UnloadAll();
    host::UnregisterHtmlDialogModule();
}

}  // namespace
}  // namespace lumexo::test
