/*
 * Finds resources in modules that are already loaded and hands out pointers into their mapped
 * bytes. Each lookup goes through TableOf, which walks the loaded objects to the module's note
 * segments and parses the table anew, so nothing is kept between calls. A caller passes the handle
 * from FindResource to LoadResource and SizeofResource with the same module, or gets the bytes in
 * one step from FindResourceData.
 */
#include "platform/system/resource.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include "platform/system/last_error.h"
#include "platform/system/resource_table.h"

namespace lumexo {
namespace {

struct TableSearch {
    const void* dynamicSection = nullptr;  // identifies the module; null: the executable
    bool found = false;
    std::optional<std::span<const std::uint8_t>> table;
};

// Called by dl_iterate_phdr for one loaded object at a time: 0 moves on to the next, 1 ends the
// walk. A module is recognised by the run-time address of its dynamic section, which is the load
// base plus p_vaddr.
int VisitLoadedObject(dl_phdr_info* info, size_t, void* context) {
    auto* search = static_cast<TableSearch*>(context);
    if (search->dynamicSection) {
        bool isModule = false;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& header = info->dlpi_phdr[i];
            if (header.p_type == PT_DYNAMIC &&
                reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr) ==
                    search->dynamicSection)
                isModule = true;
        }
        if (!isModule)
            return 0;
    }
    // The first object visited is the executable, which is what a null module means.
    search->found = true;
    // An object can have several note segments, such as one for its build id, so the search goes
    // on until one yields the table.
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !search->table; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        std::span<const std::uint8_t> notes(
            reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + header.p_vaddr),
            header.p_memsz);
        search->table = FindResourceNote(notes, header.p_align);
    }
    return 1;
}

// The resource table of a loaded module, or nothing with the last error set.
std::optional<ResourceTable> TableOf(HMODULE module) {
    TableSearch search;
    if (module) {
        link_map* map = nullptr;
        // Built-in modules carry no resources.
        if (IsBuiltinModule(module) || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return std::nullopt;
        }
        // l_ld is the mapped address of the dynamic section, the same value VisitLoadedObject
        // computes from the program headers.
        search.dynamicSection = map->l_ld;
    }
    ::dl_iterate_phdr(&VisitLoadedObject, &search);
    std::optional<ResourceTable> table;
    if (search.table)
        table = ResourceTable::Parse(*search.table);
    if (!table)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return table;
}

}  // namespace

HRSRC FindResource(HMODULE module, const ResourceId& name, const ResourceId& type) {
    std::optional<ResourceTable> table = TableOf(module);
    if (!table)
        return nullptr;
    std::size_t index = 0;
    // Find takes the type first, the reverse of this function's own order.
    if (DWORD error = table->Find(type, name, &index); error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    // The handle is the address of the entry's record in the mapped module, so it needs no freeing
    // and loses its meaning when the module is unloaded.
    return reinterpret_cast<HRSRC>(table->EntryAt(index));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    std::optional<ResourceTable> table = TableOf(module);
    if (!table)
        return nullptr;
    // A null handle or one from another module lies outside this table's records and is refused
    // here.
    std::optional<std::size_t> index = table->IndexOfEntry(resource);
    if (!index) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return table->DataAt(*index).data();
}

// A result of 0 means either a failure, with the last error set, or a resource without bytes.
DWORD SizeofResource(HMODULE module, HRSRC resource) {
    std::optional<ResourceTable> table = TableOf(module);
    if (!table)
        return 0;
    std::optional<std::size_t> index = table->IndexOfEntry(resource);
    if (!index) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(table->DataAt(*index).size());
}

const void* LockResource(HGLOBAL loaded) {
    return loaded;
}

std::optional<std::span<const std::uint8_t>> FindResourceData(HMODULE module,
                                                              const ResourceId& type,
                                                              const ResourceId& name) {
    std::optional<ResourceTable> table = TableOf(module);
    if (!table)
        return std::nullopt;
    std::size_t index = 0;
    if (DWORD error = table->Find(type, name, &index); error != ERROR_SUCCESS) {
        SetLastError(error);
        return std::nullopt;
    }
    return table->DataAt(index);
}

}  // namespace lumexo
