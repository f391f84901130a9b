#include "platform/com/connection_point.h"

#include <vector>

namespace lumexo {

bool IsSameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b)
        return a == b;
    ComPtr<IUnknown> identityA;
    ComPtr<IUnknown> identityB;
    // An object that does not answer for its identity is not the same as anything.
    if (FAILED(a->QueryInterface(IID_IUnknown, identityA.PutVoid())) ||
        FAILED(b->QueryInterface(IID_IUnknown, identityB.PutVoid())))
        return false;
    return identityA && identityA == identityB;
}

ConnectionPointC::ConnectionPointC(IConnectionPointContainer* container,
                                   const IID& iid,
                                   Delivery delivery)
    : m_container(container), m_iid(iid), m_delivery(delivery) {}

HRESULT ConnectionPointC::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (Offer<IConnectionPoint>(iid, this, object) ||
        (iid == IID_IUnknown && Offer<IConnectionPoint>(IID_IConnectionPoint, this, object)))
        return S_OK;
    return E_NOINTERFACE;
}

HRESULT ConnectionPointC::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

HRESULT ConnectionPointC::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return E_POINTER;
    *container = m_container;
    if (!m_container)
        return E_UNEXPECTED;
    m_container->AddRef();
    return S_OK;
}

HRESULT ConnectionPointC::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    ComPtr<IUnknown> connected;
    if (FAILED(sink->QueryInterface(m_iid, connected.PutVoid())) &&
        (m_delivery != Delivery::kDispatch ||
         FAILED(sink->QueryInterface(IID_IDispatch, connected.PutVoid()))))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_nextCookie++;
    m_sinks.emplace(*cookie, std::move(connected));
    return S_OK;
}

HRESULT ConnectionPointC::Unadvise(DWORD cookie) {
    return m_sinks.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

void ConnectionPointC::ForEachSink(const std::function<void(IUnknown* sink)>& call) {
    // A snapshot of the cookies: sinks may come and go while they are called. The sink's
    // reference is held across its call, so a sink that unadvises itself lives to return.
    std::vector<DWORD> cookies;
    cookies.reserve(m_sinks.size());
    for (const auto& entry : m_sinks)
        cookies.push_back(entry.first);
    ComPtr<ConnectionPointC> self(this);
    for (DWORD cookie : cookies) {
        auto it = m_sinks.find(cookie);
        if (it == m_sinks.end())
            continue;
        ComPtr<IUnknown> sink = it->second;
        call(sink.Get());
    }
}

void ConnectionPointC::InvokeAll(DISPID dispId, DISPPARAMS& params) {
    ForEachSink([&](IUnknown* sink) {
        // Sinks were stored as the event interface or as IDispatch; event interfaces raised
        // through Invoke derive from IDispatch, so both are reached the same way.
        // A sink's answer is not the raiser's business: sinks answer DISP_E_MEMBERNOTFOUND for
        // events they do not handle, and one sink's failure must not keep the event from the
        // others.
        (void)static_cast<IDispatch*>(sink)->Invoke(dispId, DISPATCH_METHOD, &params, nullptr);
    });
}

}  // namespace lumexo
