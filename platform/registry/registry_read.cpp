/*
 * Reads registry values in layers: ReadWith fetches the bytes of one value, ReadValue and
 * ReadValueAt supply it with the call to make, and ReadString, ReadMultiString and ReadDword check
 * the type and decode the bytes. A failure keeps its status on the way up and is rewrapped for the
 * caller's type by FailureOf. The overloads that take a subkey open it through ReadBelow and then
 * run the overload for an open key. No state is kept between calls.
 */
#include "platform/registry/registry_read.h"

namespace lumexo {
namespace {

// A value that grows faster than it can be read this often is given up as busy.
constexpr int kReadAttempts = 8;

// Reads one value's type and bytes through `query` (a RegQueryValueEx or RegEnumValue of one
// fixed value): the size first, then the data into a buffer of that size, again with the new
// size when the value grew in between.
template <typename Query>
RegRead<RegValue> ReadWith(const Query& query, DWORD maxBytes) {
    RegValue value;
    DWORD size = 0;
    // With no buffer the query only reports the length, so the limit below is checked before
    // anything is allocated.
    LSTATUS status = query(&value, nullptr, &size);
    for (int attempt = 0; status == ERROR_SUCCESS && attempt < kReadAttempts; ++attempt) {
        // Checked on every pass, since a value that fitted at first may have grown. For example,
        // 10 bytes that became 14 leave 14 in `size`, and a limit of 12 then refuses the value.
        if (size > maxBytes)
            return RegRead<RegValue>::Failure(ERROR_MORE_DATA);
        value.data.resize(size);
        status = query(&value, value.data.data(), &size);
        if (status == ERROR_SUCCESS) {
            // The value may have shrunk since its size was asked, so the buffer is cut to the
            // bytes really read.
            value.data.resize(size);
            return RegRead<RegValue>::Success(std::move(value));
        }
        if (status == ERROR_MORE_DATA)
            status = ERROR_SUCCESS;  // `size` is the new length: read again
    }
    // Success here means that every attempt found the value longer than its buffer; it must not
    // reach Failure, which takes errors only.
    return RegRead<RegValue>::Failure(status == ERROR_SUCCESS ? ERROR_MORE_DATA : status);
}

template <typename T, typename U>
RegRead<T> FailureOf(const RegRead<U>& read) {
    return RegRead<T>::Failure(read.status());
}

// Splits at the terminators: "ab\0c\0\0" gives "ab" and "c". A last item with no terminator is
// still taken, and text that starts with a terminator gives no items.
std::vector<std::u16string> ItemsOfMultiString(const std::u16string& text) {
    std::vector<std::u16string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u'\0', start);
        if (end == start)
            break;  // the empty item that ends the list
        items.push_back(text.substr(start, end == std::u16string::npos ? end : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return items;
}

}  // namespace

// Joins each pair of bytes low byte first, so 0x41 0x00 gives 0x0041; five bytes give two units.
std::u16string RegCodeUnitsOfData(const std::vector<std::uint8_t>& data) {
    std::u16string text(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return text;
}

std::u16string RegStringOfData(const std::vector<std::uint8_t>& data) {
    std::u16string text = RegCodeUnitsOfData(data);
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return text;
}

RegRead<RegValue> ReadValue(HKEY key, std::u16string_view name, DWORD maxBytes) {
    auto query = [&](RegValue* value, void* data, DWORD* size) {
        value->name = std::u16string(name);
        return RegQueryValueEx(key, name, &value->type, data, size);
    };
    return ReadWith(query, maxBytes);
}

RegRead<RegValue> ReadValueAt(HKEY key, DWORD index) {
    auto query = [&](RegValue* value, void* data, DWORD* size) {
        return RegEnumValue(key, index, &value->name, &value->type, data, size);
    };
    return ReadWith(query, kRegNoSizeLimit);
}

RegRead<std::u16string> ReadString(HKEY key, std::u16string_view name, RegStringTypes types) {
    RegRead<RegValue> read = ReadValue(key, name);
    if (!read)
        return FailureOf<std::u16string>(read);
    const bool accepted = read->type == REG_SZ ||
                          (read->type == REG_EXPAND_SZ && types == RegStringTypes::kSzOrExpandSz);
    if (!accepted)
        return RegRead<std::u16string>::Failure(ERROR_UNSUPPORTED_TYPE);
    return RegRead<std::u16string>::Success(RegStringOfData(read->data));
}

RegRead<std::vector<std::u16string>> ReadMultiString(HKEY key, std::u16string_view name) {
    using Items = std::vector<std::u16string>;
    RegRead<RegValue> read = ReadValue(key, name);
    if (!read)
        return FailureOf<Items>(read);
    if (read->type != REG_MULTI_SZ)
        return RegRead<Items>::Failure(ERROR_UNSUPPORTED_TYPE);
    // Decodes all code units, because RegStringOfData would stop at the terminator of the first
    // item.
    return RegRead<Items>::Success(ItemsOfMultiString(RegCodeUnitsOfData(read->data)));
}

RegRead<DWORD> ReadDword(HKEY key, std::u16string_view name) {
    RegRead<RegValue> read = ReadValue(key, name);
    if (!read)
        return FailureOf<DWORD>(read);
    const std::vector<std::uint8_t>& data = read->data;
    if (read->type != REG_DWORD || data.size() != sizeof(DWORD))
        return RegRead<DWORD>::Failure(ERROR_UNSUPPORTED_TYPE);
    // Each byte is widened before the shift, because a byte promoted to int and shifted by 24
    // could reach the sign bit.
    return RegRead<DWORD>::Success(
        static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) |
        (static_cast<DWORD>(data[2]) << 16) | (static_cast<DWORD>(data[3]) << 24));
}

namespace {

// Opens `subKey` for reading and runs `read` on it.
template <typename T, typename Read>
RegRead<T> ReadBelow(HKEY root, std::u16string_view subKey, const Read& read) {
    ScopedHKey key;
    if (LSTATUS status = RegOpenKeyEx(root, subKey, KEY_QUERY_VALUE, key.Receive());
        status != ERROR_SUCCESS)
        return RegRead<T>::Failure(status);
    return read(key.Get());
}

}  // namespace

RegRead<RegValue> ReadValue(HKEY root,
                            std::u16string_view subKey,
                            std::u16string_view name,
                            DWORD maxBytes) {
    // The lambda passes an open key and no subkey, which selects the overload above and not this
    // one again.
    return ReadBelow<RegValue>(root, subKey,
                               [&](HKEY key) { return ReadValue(key, name, maxBytes); });
}

RegRead<std::u16string> ReadString(HKEY root,
                                   std::u16string_view subKey,
                                   std::u16string_view name,
                                   RegStringTypes types) {
    return ReadBelow<std::u16string>(root, subKey,
                                     [&](HKEY key) { return ReadString(key, name, types); });
}

RegRead<DWORD> ReadDword(HKEY root, std::u16string_view subKey, std::u16string_view name) {
    return ReadBelow<DWORD>(root, subKey, [&](HKEY key) { return ReadDword(key, name); });
}

}  // namespace lumexo
