#include "toolband/product/hook.h"

#include "toolband/product/security_level_cmd.h"

namespace lumexo {
namespace {

// Visible and enabled: the browser's tab became the active one.
constexpr std::int32_t kActiveTabFlags =
    OLECMDIDF_WINDOWSTATE_USERVISIBLE | OLECMDIDF_WINDOWSTATE_ENABLED;

}  // namespace

HookC::HookC(TimerService& timers) : m_context(timers) {
    m_context.SetBand(static_cast<IInputObject*>(this));
}

HookC::~HookC() {
    // The toolbar's controls observe the context's commands: they go first.
    Unsite();
}

void HookC::OnProductEvent(DISPID dispId, DISPPARAMS& params) {
    switch (dispId) {
        case DISPID_DOWNLOADCOMPLETE:
            m_context.OnDownloadComplete();
            break;
        case DISPID_BEFORENAVIGATE2: {
            const VARIANT* url = params.Arg(1);
            const std::u16string* text = url ? url->AsString() : nullptr;
            const bool cancel = m_context.OnBeforeNavigate(text);
            VARIANT* cancelFlag = params.Arg(6);
            if (cancelFlag && cancelFlag->vt == (VT_BYREF | VT_BOOL) && cancelFlag->pboolVal)
                *cancelFlag->pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case DISPID_NAVIGATECOMPLETE2:
            m_context.OnNavigateComplete();
            break;
        case DISPID_DOCUMENTCOMPLETE:
            m_context.OnDocumentComplete();
            break;
        case DISPID_WINDOWSTATECHANGED: {
            std::int32_t flags = 0;
            if (params.cArgs >= 2 && params.Arg(0)->AsInt(&flags) && flags == kActiveTabFlags) {
                if (SecurityLevelCmdC* command = m_context.securityLevelCommand())
                    command->Refresh();
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace lumexo
