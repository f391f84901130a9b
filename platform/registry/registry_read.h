#pragma once
// Typed reads of the values of an open key: the size question, the buffer, the second read,
// the retry when another writer grew the value in between, and the type check, in one place.
//
// Each answers a RegRead: ERROR_SUCCESS with the value; ERROR_FILE_NOT_FOUND when the value is
// missing; ERROR_UNSUPPORTED_TYPE when it holds another type (a REG_DWORD that is not four
// bytes counts as another type); ERROR_MORE_DATA when it is longer than the caller's limit or
// kept growing while it was read; otherwise what the registry answered (access denied, a
// damaged database, an invalid handle).
//
// Strings are the UTF-16LE data up to the first terminator (the whole data when there is
// none); an odd last byte is not part of any character. No environment strings are expanded.
//
// Thread-safe as the registry is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/registry/registry.h"

namespace lumexo {

template <typename T>
class [[nodiscard]] RegRead {
  public:
    static RegRead Success(T value) { return RegRead(ERROR_SUCCESS, std::move(value)); }
    // `status` is never ERROR_SUCCESS.
    static RegRead Failure(LSTATUS status) { return RegRead(status, std::nullopt); }

    LSTATUS status() const { return m_status; }
    bool ok() const { return m_status == ERROR_SUCCESS; }
    explicit operator bool() const { return ok(); }
    // Only after a successful read.
    const T& operator*() const& { return *m_value; }
    T&& operator*() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    // The value, or `fallback` when the read failed.
    T ValueOr(T fallback) const& { return m_value ? *m_value : std::move(fallback); }
    T ValueOr(T fallback) && { return m_value ? std::move(*m_value) : std::move(fallback); }

  private:
    RegRead(LSTATUS status, std::optional<T> value) : m_status(status), m_value(std::move(value)) {}

    LSTATUS m_status;
    std::optional<T> m_value;
};

struct RegValue {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
};

// Which string types ReadString takes.
enum class RegStringTypes {
    kSz,            // REG_SZ only
    kSzOrExpandSz,  // REG_SZ or REG_EXPAND_SZ (left unexpanded)
};

inline constexpr DWORD kRegNoSizeLimit = 0xFFFFFFFFu;

// Any value with its type and bytes. A value longer than `maxBytes` answers ERROR_MORE_DATA
// without being read.
RegRead<RegValue> ReadValue(HKEY key, std::u16string_view name, DWORD maxBytes = kRegNoSizeLimit);

// The value at `index` of an enumeration (RegEnumValue's order), with its name;
// ERROR_NO_MORE_ITEMS past the last one.
RegRead<RegValue> ReadValueAt(HKEY key, DWORD index);

RegRead<std::u16string> ReadString(HKEY key,
                                   std::u16string_view name,
                                   RegStringTypes types = RegStringTypes::kSzOrExpandSz);

// The items of a REG_MULTI_SZ, up to the first empty one (the list's end).
RegRead<std::vector<std::u16string>> ReadMultiString(HKEY key, std::u16string_view name);

RegRead<DWORD> ReadDword(HKEY key, std::u16string_view name);

// The same, opening `subKey` of `root` for reading first; a key that cannot be opened answers
// the open's status (ERROR_FILE_NOT_FOUND when it is missing).
RegRead<RegValue> ReadValue(HKEY root,
                            std::u16string_view subKey,
                            std::u16string_view name,
                            DWORD maxBytes = kRegNoSizeLimit);
RegRead<std::u16string> ReadString(HKEY root,
                                   std::u16string_view subKey,
                                   std::u16string_view name,
                                   RegStringTypes types = RegStringTypes::kSzOrExpandSz);
RegRead<DWORD> ReadDword(HKEY root, std::u16string_view subKey, std::u16string_view name);

// Value data as UTF-16LE code units: all of them (terminators included), and the string form
// up to the first terminator. An odd last byte is dropped.
std::u16string RegCodeUnitsOfData(const std::vector<std::uint8_t>& data);
std::u16string RegStringOfData(const std::vector<std::uint8_t>& data);

}  // namespace lumexo
