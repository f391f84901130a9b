#include "proxy/proxy_file_dialog.h"

#include "options/options_file_dlg.h"
#include "platform/ui/window.h"

namespace lumexo {

std::optional<std::u16string> RunProxyFileDialog(HWND owner, ProxyFileAction action) {
    const bool import = action == ProxyFileAction::kImport;
    OptionsFileDlgC dialog(WidgetFromHandle(owner),
                           import ? kImportProxiesTitle : kExportProxiesTitle,
                           import ? u"&Open" : u"&Save", std::nullopt, kProxyFileName,
                           {kProxyFileFilter, ShowFiles::kTextOnly});
    if (!dialog.DoModal())
        return std::nullopt;
    return dialog.chosenPath();
}

}  // namespace lumexo
