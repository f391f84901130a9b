#include "platform/com/class_factory.h"

namespace lumexo {

HRESULT ClassFactoryC::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (Offer<IClassFactory>(iid, this, object) ||
        (iid == IID_IUnknown && Offer<IClassFactory>(IID_IClassFactory, this, object)))
        return S_OK;
    return E_NOINTERFACE;
}

HRESULT ClassFactoryC::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ComPtr<IUnknown> component = m_creator ? m_creator() : nullptr;
    if (!component)
        return E_OUTOFMEMORY;
    return component->QueryInterface(iid, object);
}

HRESULT ClassFactoryC::LockServer(bool lock) {
    if (lock)
        ++m_moduleLocks;
    else
        --m_moduleLocks;
    return S_OK;
}

}  // namespace lumexo
