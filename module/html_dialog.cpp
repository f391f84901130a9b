#include "module/html_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/script/page_script.h"
#include "platform/system/builtin_modules.h"
#include "platform/system/module.h"
#include "platform/system/resource.h"
#include "platform/ui/html_dialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"
#include "toolband/module_path.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kResScheme = u"res://";

HMODULE ThisModule() {
    return GetModuleHandleFromAddress(reinterpret_cast<const void*>(&ThisModule));
}

// The bytes of an HTML resource of this module.
std::optional<std::string> PageResource(std::u16string_view name) {
    auto bytes = FindResourceData(ThisModule(), ResourceId(RT_HTML), ResourceId(name));
    if (!bytes)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// The resource name of a "res:" URL of this module, or nothing.
std::optional<std::u16string> ResourceNameOf(std::u16string_view url) {
    if (url.size() <= kResScheme.size() ||
        !EqualsIgnoreCase(url.substr(0, kResScheme.size()), kResScheme))
        return std::nullopt;
    const std::u16string_view rest = url.substr(kResScheme.size());
    const std::size_t slash = rest.rfind(u'/');
    if (slash == std::u16string_view::npos ||
        !EqualsIgnoreCase(rest.substr(0, slash), ModulePath()))
        return std::nullopt;
    return std::u16string(rest.substr(slash + 1));
}

class DialogOwner final : public PageScriptOwnerI {
  public:
    explicit DialogOwner(QDialog& dialog) : m_dialog(dialog) {}
    void Navigate(std::u16string_view) override {}
    void Close() override { m_dialog.accept(); }
    void SetStatus(std::u16string_view) override {}
    void Alert(std::u16string_view) override {}
    void OnScriptError(std::u16string_view) override {}

  private:
    QDialog& m_dialog;
};

}  // namespace

HRESULT ShowHTMLDialog(HWND parent, const char16_t* url, const char16_t* options) {
    if (!url)
        return E_INVALIDARG;
    const std::optional<std::u16string> name = ResourceNameOf(url);
    const std::optional<std::string> page = name ? PageResource(*name) : std::nullopt;
    if (!page)
        return E_INVALIDARG;
    auto document = HtmlDocument::CreateLive(url);
    if (!document || !document->Load(AnsiToUtf16(*page)))
        return E_FAIL;

    QDialog dialog(WidgetFromHandle(parent));
    HtmlElementCollection titles = document->GetElementsByTagName(u"title");
    if (titles.Length() > 0)
        dialog.setWindowTitle(ToQString(titles.Item(0)->InnerText()));
    const std::u16string features = options ? std::u16string(options) : std::u16string();
    const DialogFeatures size = ParseDialogFeatures(features);
    dialog.setFixedSize(size.widthPx.value_or(338), size.heightPx.value_or(155));

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->setSpacing(0);
    auto* view = new QTextBrowser(&dialog);
    view->setFrameShape(QFrame::NoFrame);
    view->setOpenLinks(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Images of the page are resources of this module too.
    for (HtmlElement* image : document->GetElementsByTagName(u"img").Elements()) {
        const std::u16string source = image->GetAttribute(u"src").value_or(u"");
        const std::u16string resource = source.substr(source.rfind(u'/') + 1);
        if (auto bytes =
                FindResourceData(ThisModule(), ResourceId(RT_HTML), ResourceId(resource))) {
            QImage picture;
            if (picture.loadFromData(bytes->data(), static_cast<int>(bytes->size())))
                view->document()->addResource(QTextDocument::ImageResource, QUrl(ToQString(source)),
                                              picture);
        }
    }
    view->setHtml(ToQString(AnsiToUtf16(*page)));
    layout->addWidget(view, 1);

    DialogOwner owner(dialog);
    std::unique_ptr<PageScript> script = PageScript::Create(*document, owner);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (HtmlElement* input : document->GetElementsByTagName(u"input").Elements()) {
        const std::u16string type = input->InputType();
        if (!EqualsIgnoreCase(type, u"button") && !EqualsIgnoreCase(type, u"submit"))
            continue;
        auto* button = new QPushButton(ToQString(input->Value().value_or(u"")), &dialog);
        button->setObjectName(ToQString(input->Id()));
        QObject::connect(button, &QPushButton::clicked, &dialog, [&script, input] {
            if (script)
                script->FireEvent(*input, u"onclick");
        });
        buttons->addWidget(button);
        button->setDefault(true);
    }
    layout->addLayout(buttons);
    if (script)
        script->RunPageScripts();
    RunModalDialog(dialog);
    return S_OK;
}

void RegisterHtmlDialogModule() {
    RegisterBuiltinModule(BuiltinModule{std::u16string(kMshtmlModuleName),
                                        {{kShowHtmlDialogExport, ExportAddress(&ShowHTMLDialog)}}});
}

}  // namespace lumexo
