#pragma once
// The .reg text format ("Windows Registry Editor Version 5.00"):
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Product]        a key (created when missing)
//   @="default"                                 the default value, REG_SZ
//   "Name"="text with \"quotes\" and \\"        REG_SZ; only \\ and \" are escaped
//   "Count"=dword:0000001f                      REG_DWORD
//   "Blob"=hex:01,02,ff                         REG_BINARY
//   "Path"=hex(2):25,00,00,00                   any other type N as hex(N), N hexadecimal
//   "Gone"=-                                    deletes the value
//   [-HKEY_CURRENT_USER\Software\Old]           deletes the key with its subtree
//
//   [hex:48,00,4b,00,...]                        a key whose full name holds a control
//   @hex:4c,00,0a,00,...="x"                     character (a line feed ...), and such a
//                                                value name: the UTF-16LE bytes of the name
//
// Lines starting with ";" are comments. Long hex data continue on the next line after a
// trailing "\". Files are written as UTF-16LE with a byte-order mark and CRLF line ends; read
// as UTF-16LE with that mark, or UTF-8 (with or without its mark).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/registry/tool/reg_names.h"

namespace lumexo::reg_tool {

struct RegFileValue {
    std::u16string name;  // empty for the default value
    bool remove = false;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
};

struct RegFileKey {
    KeyName key;
    bool remove = false;
    std::vector<RegFileValue> values;
};

struct RegFile {
    std::vector<RegFileKey> keys;
};

// Parses the bytes of a file. On failure returns false with "line N: reason" in `error`.
bool ParseRegFile(std::string_view bytes, RegFile* file, std::string* error);

// The bytes of a file holding `file` (UTF-16LE with its mark).
std::string WriteRegFile(const RegFile& file);

// The text of a file as UTF-16, from its bytes (decoding described above).
std::u16string DecodeRegFileText(std::string_view bytes);

}  // namespace lumexo::reg_tool
