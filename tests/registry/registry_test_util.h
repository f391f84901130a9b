#pragma once
// Helpers shared by the registry tests: a fresh profile per test and short typed accessors.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {

// A fresh profile and a registry that opens it; everything is closed again afterwards.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { RegistryReset(); }
    void TearDown() override { RegistryReset(); }

    // Creates (or opens) a key with full access; fails the test when that fails.
    HKEY Create(std::u16string_view path, HKEY root = HKEY_CURRENT_USER) {
        HKEY key = kNullHKey;
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS)
            << "creating " << U8(path);
        return key;
    }

    TempProfile m_profile;
};

inline std::vector<std::uint8_t> QueryBytes(HKEY key, std::u16string_view name, DWORD* type) {
    DWORD size = 0;
    if (RegQueryValueEx(key, name, type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::vector<std::uint8_t> data(size);
    if (RegQueryValueEx(key, name, type, data.data(), &size) != ERROR_SUCCESS)
        return {};
    data.resize(size);
    return data;
}

inline LSTATUS SetString(HKEY key, std::u16string_view name, std::u16string_view text) {
    std::vector<std::uint8_t> bytes = RegStringBytes(text);
    return RegSetValueEx(key, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

inline LSTATUS SetDword(HKEY key, std::u16string_view name, DWORD value) {
    std::vector<std::uint8_t> bytes = RegDwordBytes(value);
    return RegSetValueEx(key, name, REG_DWORD, bytes.data(), 4);
}

// The REG_SZ text of a value without its terminator; empty when it cannot be read.
inline std::u16string QueryString(HKEY key, std::u16string_view name) {
    DWORD type = 0;
    std::vector<std::uint8_t> bytes = QueryBytes(key, name, &type);
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

}  // namespace lumexo::test
