#pragma once
// Class factories: how a module hands out its components. A module exports
// DllGetClassObject (and DllCanUnloadNow); the host asks it for the factory of a CLSID and
// the factory creates the component.

#include <atomic>
#include <functional>

#include "platform/com/com_ptr.h"

namespace lumexo {

struct IClassFactory : IUnknown {
    static constexpr IID kIid{0x00000001,
                              0x0000,
                              0x0000,
                              {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // Creates a component and answers its `iid` interface. `outer` must be null (no
    // aggregation: CLASS_E_NOAGGREGATION).
    [[nodiscard]] virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    // Keeps the module loaded while locked (counted).
    [[nodiscard]] virtual HRESULT LockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

inline constexpr const IID& IID_IClassFactory = IClassFactory::kIid;

// The module exports, as the host calls them (extern "C" in the module).
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();

// A factory that makes its components with a function. Locks and the components' own
// lifetimes are counted by the module (`moduleLocks`), which DllCanUnloadNow reads.
class ClassFactoryC final : public ComObject<IClassFactory> {
  public:
    using Creator = std::function<ComPtr<IUnknown>()>;

    ClassFactoryC(Creator creator, std::atomic<long>& moduleLocks)
        : m_creator(std::move(creator)), m_moduleLocks(moduleLocks) {}

    [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** object) override;
    [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    [[nodiscard]] HRESULT LockServer(bool lock) override;

  private:
    Creator m_creator;
    std::atomic<long>& m_moduleLocks;
};

}  // namespace lumexo
