#pragma once
// The COM module of a server module: its object map (each class with the function that makes
// it and the registration script resource that registers it), its type library id, and the
// lock count that decides whether the module may be unloaded. Objects and server locks count
// on it. Registration runs each class's script (with the common replacements, which a derived
// module may extend) and registers the type library embedded in the module.

#include <atomic>
#include <functional>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/system/module.h"

namespace lumexo {

class RegistrarC;

class ComModuleC {
  public:
    struct ObjectEntry {
        CLSID clsid;
        ClassFactoryC::Creator create;
        // The "REGISTRY" resource that registers the class.
        int registryResource;
    };

    ComModuleC() = default;
    virtual ~ComModuleC() = default;
    ComModuleC(const ComModuleC&) = delete;
    ComModuleC& operator=(const ComModuleC&) = delete;

    // Keeps the object map, the library id and the module whose resources hold the scripts
    // and the type library.
    void Init(std::vector<ObjectEntry> objects, const Guid& libid, HMODULE module);
    void Term();

    // The factory of `clsid`; CLASS_E_CLASSNOTAVAILABLE for a class the map does not hold.
    [[nodiscard]] HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
    // Each class's script with register semantics, then (with `typeLibrary`) the type library.
    // The first failure, or S_OK.
    [[nodiscard]] HRESULT RegisterServer(bool typeLibrary);
    // Each class's script with unregister semantics, then the type library. The first failure
    // is answered, but every step runs.
    [[nodiscard]] HRESULT UnregisterServer(bool typeLibrary);

    // The replacements every script gets: "MODULE", the module's full path.
    virtual void AddCommonRGSReplacements(RegistrarC& registrar);

    long Lock() { return ++m_locks; }
    long Unlock() { return --m_locks; }
    long GetLockCount() const { return m_locks.load(); }
    std::atomic<long>& locks() { return m_locks; }
    HMODULE module() const { return m_module; }
    const Guid& libid() const { return m_libid; }

  private:
    [[nodiscard]] HRESULT RunScript(const ObjectEntry& entry, bool registering);

    std::vector<ObjectEntry> m_objects;
    Guid m_libid;
    HMODULE m_module = nullptr;
    std::atomic<long> m_locks{0};
};

}  // namespace lumexo
