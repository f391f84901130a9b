#include "tests/toolband/band_host.h"

#include <QApplication>

#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "toolband/engine/reflection_window.h"

namespace lumexo::test {

HRESULT RecordingSite::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IUnknown::kIid || iid == IInputObjectSite::kIid) {
        *object = static_cast<IInputObjectSite*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

BandHost::BandHost(int width, Parent parent) : m_frame(std::make_unique<QWidget>()) {
    m_frame->setWindowTitle(QStringLiteral("Toolbar test window"));
    SetWindowClassName(m_frame.get(), u"IEFrame");
    m_frame->resize(width, 80);
    m_rebar = new QWidget(m_frame.get());
    SetWindowClassName(m_rebar, u"ReBarWindow32");
    m_rebar->setGeometry(0, 0, width, 26);
    SetWindowProc(HandleFromWidget(m_rebar),
                  [this](HWND, UINT message, WPARAM index, LPARAM lParam) -> LRESULT {
                      auto* info = reinterpret_cast<REBARBANDINFO*>(lParam);
                      switch (message) {
                          case RB_GETBANDCOUNT:
                              return 1;
                          case RB_GETBANDINFO:
                              if (index != 0)
                                  return 0;
                              if (info->fMask & RBBIM_CHILD)
                                  info->hwndChild = m_band.hwndChild;
                              if (info->fMask & RBBIM_STYLE)
                                  info->fStyle = m_band.fStyle;
                              return 1;
                          case RB_SETBANDINFO:
                              if (index != 0)
                                  return 0;
                              ++m_bandInfoUpdates;
                              if (info->fMask & RBBIM_STYLE)
                                  m_band.fStyle = info->fStyle;
                              if (info->fMask & RBBIM_IDEALSIZE)
                                  m_band.cxIdeal = info->cxIdeal;
                              return 1;
                          default:
                              return 0;
                      }
                  });
    m_reflection = CreateReflectionWindow(m_rebar);
    m_toolBand = ToolBandC::Create(nullptr, HandleFromWidget(m_reflection), nullptr, &m_site);
    m_band.hwndChild = m_toolBand->GetWindow();
    if (parent == Parent::kRebar) {
        // The band site puts the band's window into the rebar.
        m_toolBand->setParent(m_rebar);
        m_toolBand->setGeometry(0, 2, width, ToolBandC::kButtonHeight);
    } else {
        m_reflection->show();
        m_toolBand->setGeometry(0, 2, width, ToolBandC::kButtonHeight);
    }
    m_toolBand->show();
    m_frame->show();
    QApplication::setActiveWindow(m_frame.get());
    Pump();
}

BandHost::~BandHost() {
    m_toolBand->GetControls()->RemoveAll();
    delete m_toolBand;
}

void BandHost::Pump() {
    PumpPendingMessages();
}

}  // namespace lumexo::test
