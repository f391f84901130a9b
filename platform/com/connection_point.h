#pragma once
// Outgoing interfaces: a component that raises events offers a connection point per event
// interface; a sink advises itself there and gets a cookie, which it hands back to unadvise.
//
// ConnectionPointC is the reusable connection point: it keeps its sinks by cookie (cookies
// start at 1 and are never reused by one point) and raises events to them in the order they
// advised. Raising tolerates a sink that unadvises itself, or another sink, while it is being
// called: a sink that is gone by its turn is skipped, and sinks added meanwhile wait for the
// next event. Called on one thread, the component's.

#include <functional>
#include <map>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace lumexo {

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    static constexpr IID kIid{0xB196B286,
                              0xBAB4,
                              0x101A,
                              {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

    [[nodiscard]] virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    [[nodiscard]] virtual HRESULT GetConnectionPointContainer(
        IConnectionPointContainer** container) = 0;
    // Connects `sink`, which must answer the connection interface (or IDispatch, for an event
    // interface raised through Invoke); CONNECT_E_CANNOTCONNECT when it does not.
    [[nodiscard]] virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that is not connected.
    [[nodiscard]] virtual HRESULT Unadvise(DWORD cookie) = 0;

  protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID kIid{0xB196B284,
                              0xBAB4,
                              0x101A,
                              {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

    // The connection point of an event interface; CONNECT_E_NOCONNECTION when none.
    [[nodiscard]] virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

  protected:
    ~IConnectionPointContainer() = default;
};

inline constexpr const IID& IID_IConnectionPoint = IConnectionPoint::kIid;
inline constexpr const IID& IID_IConnectionPointContainer = IConnectionPointContainer::kIid;

class ConnectionPointC final : public ComObject<IConnectionPoint> {
  public:
    // `container` is the component that owns this point; it is not held (the container owns
    // the point, and answers for it while it lives). With Delivery::kDispatch, sinks of an
    // event interface raised through IDispatch::Invoke may answer IDispatch instead.
    enum class Delivery { kInterface, kDispatch };
    ConnectionPointC(IConnectionPointContainer* container, const IID& iid, Delivery delivery);

    [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** object) override;
    [[nodiscard]] HRESULT GetConnectionInterface(IID* iid) override;
    [[nodiscard]] HRESULT GetConnectionPointContainer(
        IConnectionPointContainer** container) override;
    [[nodiscard]] HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    [[nodiscard]] HRESULT Unadvise(DWORD cookie) override;

    // Calls `call` with each sink (the interface it was advised with, already asked for the
    // connection interface, or IDispatch), in advise order.
    void ForEachSink(const std::function<void(IUnknown* sink)>& call);
    // Raises a dispatch event to every sink: Invoke(dispId, DISPATCH_METHOD, params).
    void InvokeAll(DISPID dispId, DISPPARAMS& params);

    std::size_t SinkCount() const { return m_sinks.size(); }
    // Drops every sink, as the container does when it goes away.
    void Clear() { m_sinks.clear(); }
    // The owner is going away: the point no longer answers for it.
    void DetachContainer() { m_container = nullptr; }

  private:
    IConnectionPointContainer* m_container;
    IID m_iid;
    Delivery m_delivery;
    std::map<DWORD, ComPtr<IUnknown>> m_sinks;
    DWORD m_nextCookie = 1;
};

}  // namespace lumexo
