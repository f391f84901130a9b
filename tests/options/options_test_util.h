#pragma once
// What the options tests share: a fresh profile with direct access to the option values as the
// registry stores them, and a temporary folder for files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {

inline constexpr std::u16string_view kTestSubKey = u"Software\\Orvane\\OptionsTest";

struct StoredValue {
    DWORD type = REG_NONE;
    std::u16string data;  // the raw characters, terminators included
};

inline std::optional<StoredValue> ReadStored(std::u16string_view name) {
    HKEY key = kNullHKey;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kTestSubKey, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    StoredValue value;
    DWORD size = 0;
    LSTATUS status = RegQueryValueEx(key, name, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.data.resize(size / 2);
        status = RegQueryValueEx(key, name, nullptr, value.data.data(), &size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

inline void Store(std::u16string_view name, DWORD type, std::u16string_view data) {
    HKEY key = kNullHKey;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, kTestSubKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, &key),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, type, data.data(), static_cast<DWORD>(data.size() * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// REG_SZ data with its terminator.
inline std::u16string Sz(std::u16string_view text) {
    std::u16string data(text);
    data += u'\0';
    return data;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.append(chunk, read);
        std::fclose(file);
    }
    return bytes;
}

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

class ProfileTest : public ::testing::Test {
  protected:
    std::filesystem::path Folder() const { return std::filesystem::path(profile.path()) / "files"; }
    void SetUp() override { std::filesystem::create_directories(Folder()); }
    std::u16string FolderU16() const { return Utf8ToUtf16(Folder().string()); }

    TempProfile profile;
};

}  // namespace lumexo::test
