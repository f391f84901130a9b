#pragma once
// The address bar's typed addresses: the REG_SZ values "url1".."url25", newest first, under
// HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\TypedURLs. Each window reads the list when
// it opens, keeps its own copy, and writes it back when it closes (so the last window to close
// decides what is stored). A window in Protected Mode may not write that key; it hands the
// list to the browser's user helper, which the browser's elevation policy starts at medium
// integrity.

#include <string>
#include <vector>

namespace lumexo::host {

inline constexpr int kMaxTypedUrls = 25;
// The helper program beside the browser program, and its elevation-policy id.
inline constexpr const char* kUserHelperName = "lumexo-browser-user";
inline constexpr std::u16string_view kUserHelperPolicyId =
    u"{6B1E2C4D-8F3A-4E57-9D21-3C7A5B9E0F18}";

class TypedUrlHistory {
  public:
    // Reads the stored list.
    void Load();
    // `url` typed and entered: it moves to the front (once), and the list keeps 25.
    void Add(const std::u16string& url);
    // Writes the list back when this window changed it (so a window that only showed pages
    // leaves an edit made meanwhile alone): directly at medium integrity, else through the
    // helper. False when it could not be stored.
    [[nodiscard]] bool Save() const;

    const std::vector<std::u16string>& Urls() const { return m_urls; }

  private:
    std::vector<std::u16string> m_urls;
    bool m_changed = false;
};

// Stores `urls` as "url1".."urlN" and deletes "urlN+1".."url25", in this process. False when a
// write failed.
[[nodiscard]] bool WriteTypedUrlsDirectly(const std::vector<std::u16string>& urls);

// Lists the helper beside `browserProgram` in the elevation policy (medium without asking).
// Only a process of medium integrity may; false otherwise or when the registry refuses.
[[nodiscard]] bool RegisterUserHelperPolicy(const std::string& browserProgram);

}  // namespace lumexo::host
