#include "module/com_module.h"

#include "module/registrar.h"
#include "module/type_library.h"
#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/resource.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kRegistryResourceType = u"REGISTRY";
constexpr std::u16string_view kTypeLibraryResourceType = u"TYPELIB";
constexpr int kTypeLibraryResource = 1;
// The type library cannot be read from the module.
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4A);

std::optional<TypeLibraryDescription> EmbeddedTypeLibrary(HMODULE module) {
    auto bytes = FindResourceData(module, ResourceId(kTypeLibraryResourceType),
                                  ResourceId(kTypeLibraryResource));
    if (!bytes)
        return std::nullopt;
    return ParseTypeLibrary(*bytes);
}

}  // namespace

void ComModuleC::Init(std::vector<ObjectEntry> objects, const Guid& libid, HMODULE module) {
    m_objects = std::move(objects);
    m_libid = libid;
    m_module = module;
}

void ComModuleC::Term() {
    m_objects.clear();
    m_module = nullptr;
}

HRESULT ComModuleC::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const ObjectEntry& entry : m_objects) {
        if (entry.clsid != clsid)
            continue;
        ComPtr<ClassFactoryC> factory(new ClassFactoryC(entry.create, m_locks));
        return factory->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

void ComModuleC::AddCommonRGSReplacements(RegistrarC& registrar) {
    registrar.AddReplacement(u"MODULE", GetModuleFileName(m_module));
}

HRESULT ComModuleC::RunScript(const ObjectEntry& entry, ScriptMode mode) {
    auto bytes = FindResourceData(m_module, ResourceId(kRegistryResourceType),
                                  ResourceId(entry.registryResource));
    if (!bytes)
        return HRESULT_FROM_WIN32(static_cast<LSTATUS>(GetLastError()));
    // The script is ANSI text.
    const std::u16string script =
        AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    RegistrarC registrar;
    AddCommonRGSReplacements(registrar);
    return mode == ScriptMode::kRegister ? registrar.Register(script)
                                         : registrar.Unregister(script);
}

HRESULT ComModuleC::RegisterServer(WithTypeLibrary typeLibrary) {
    for (const ObjectEntry& entry : m_objects) {
        // The class's script; the band declares no component categories.
        if (HRESULT result = RunScript(entry, ScriptMode::kRegister); FAILED(result))
            return result;
    }
    if (typeLibrary == WithTypeLibrary::kNo)
        return S_OK;
    auto library = EmbeddedTypeLibrary(m_module);
    if (!library)
        return TYPE_E_CANTLOADLIBRARY;
    return RegisterTypeLibrary(*library, GetModuleFileName(m_module));
}

HRESULT ComModuleC::UnregisterServer(WithTypeLibrary typeLibrary) {
    HRESULT first = S_OK;
    for (const ObjectEntry& entry : m_objects) {
        if (HRESULT result = RunScript(entry, ScriptMode::kUnregister);
            FAILED(result) && SUCCEEDED(first))
            first = result;
    }
    if (typeLibrary == WithTypeLibrary::kYes) {
        auto library = EmbeddedTypeLibrary(m_module);
        const HRESULT result = library ? UnregisterTypeLibrary(*library) : TYPE_E_CANTLOADLIBRARY;
        if (FAILED(result) && SUCCEEDED(first))
            first = result;
    }
    return first;
}

}  // namespace lumexo
