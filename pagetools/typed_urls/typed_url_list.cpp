#include "pagetools/typed_urls/typed_url_list.h"

#include "broker/client/broker_client.h"

namespace lumexo {

std::u16string TypedUrlValueName(int number) {
    std::u16string name = u"url";
    for (char c : std::to_string(number))
        name += static_cast<char16_t>(c);
    return name;
}

std::vector<std::u16string> ReadTypedUrls() {
    std::vector<std::u16string> urls;
    for (int number = 1;; ++number) {
        std::u16string url =
            ReadRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, TypedUrlValueName(number));
        if (url.empty())
            break;
        urls.push_back(std::move(url));
    }
    return urls;
}

int WriteTypedUrls(const std::vector<std::u16string>& urls) {
    int failures = 0;
    int number = 0;
    for (const std::u16string& url : urls) {
        ++number;
        if (!WriteRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, TypedUrlValueName(number), url,
                                 kBrokerId))
            ++failures;
    }
    for (++number; number <= kMaxEditedTypedUrls; ++number) {
        // A value that is not there cannot be deleted; that is no failure of the write-back.
        if (ReadRegistryData(HKEY_CURRENT_USER, kTypedUrlsKey, TypedUrlValueName(number)).empty())
            continue;
        if (!DeleteRegistryValue(HKEY_CURRENT_USER, kTypedUrlsKey, TypedUrlValueName(number),
                                 kBrokerId))
            ++failures;
    }
    return failures;
}

}  // namespace lumexo
