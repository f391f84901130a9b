#pragma once
// The browser's list of typed addresses as the typed-URL editor reads and writes it: the REG_SZ
// values "url1", "url2", ..., newest first, under the key kTypedUrlsKey of HKEY_CURRENT_USER.

#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

inline constexpr std::u16string_view kTypedUrlsKey =
    u"Software\\Microsoft\\Internet Explorer\\TypedURLs";
// The editor adds entries up to this count, and writing a shorter list back deletes the
// values after it up to this number.
inline constexpr int kMaxEditedTypedUrls = 20;

// "url" followed by `number`.
std::u16string TypedUrlValueName(int number);

// The values "url1", "url2", ... in order, up to the first one missing or empty.
std::vector<std::u16string> ReadTypedUrls();

// Writes `urls` as "url1".."urlN" and deletes "urlN+1".."url20"; in Protected Mode through the
// broker. Single writes and deletes that fail are skipped: the rest are still done. Answers
// how many of them failed.
int WriteTypedUrls(const std::vector<std::u16string>& urls);

}  // namespace lumexo
