#pragma once
// A reusable sink for the browser's events (DWebBrowserEvents2): a reference-counted object of
// its own, starting with no reference, that advises itself on a browser's connection point and
// takes its events through IDispatch::Invoke. This one does nothing with them; derived sinks
// override Invoke. User-interface thread only.

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"

namespace lumexo {

class WebBrowserEventsC : public ComObject<IDispatch> {
  public:
    WebBrowserEventsC() = default;

    // IUnknown, IDispatch and DWebBrowserEvents2 (answered by the IDispatch).
    [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** object) override;
    [[nodiscard]] HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    [[nodiscard]] HRESULT GetIDsOfNames(std::u16string_view name, DISPID* dispId) override;
    // Does nothing; S_OK.
    [[nodiscard]] HRESULT Invoke(DISPID dispId,
                                 WORD flags,
                                 DISPPARAMS* params,
                                 VARIANT* result) override;

    // Keeps `container`, finds its DWebBrowserEvents2 point and advises this sink there. False
    // on any failure, with nothing kept. A sink advised before is unadvised first.
    [[nodiscard]] bool Advise(IConnectionPointContainer* container);
    // Unadvises and lets the container go; nothing when not advised.
    void Unadvise();
    bool IsAdvised() const { return m_cookie != 0; }

  protected:
    ~WebBrowserEventsC() override;

  private:
    ComPtr<IConnectionPointContainer> m_container;
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

}  // namespace lumexo
