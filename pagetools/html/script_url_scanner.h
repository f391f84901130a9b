#pragma once
// Finds URLs in the HTML text of a page that the element walk cannot see: the sources of
// embed elements written as text, and the URLs that scripts pass to navigate() or open().
//
// First the embed pass finds each "<embed ...</embed>" and the src inside it (kind 5); then
// the script pass, which starts after the last embed found, finds each ".navigate(...)" or
// ".open(...)" call and its first argument (kind 0). Values are made absolute by the link URL
// rule against the base.

#include <memory>
#include <string>
#include <string_view>

#include "platform/regex/regex.h"

namespace lumexo {

class UrlNode;

class ScriptUrlScannerC {
  public:
    // Null when a pattern does not compile (which a build of this program never sees).
    static std::unique_ptr<ScriptUrlScannerC> Create();

    // Appends the URLs found in `html` to `root`. Nothing is scanned when `base` contains
    // `makerHost`, the maker's own web host (an empty host never matches).
    void Scan(std::u16string_view html,
              std::u16string_view base,
              std::u16string_view makerHost,
              UrlNode& root) const;

  private:
    ScriptUrlScannerC(std::unique_ptr<Regex> embed,
                      std::unique_ptr<Regex> embedSource,
                      std::unique_ptr<Regex> call,
                      std::unique_ptr<Regex> callArgument);

    std::unique_ptr<Regex> m_embed;
    std::unique_ptr<Regex> m_embedSource;
    std::unique_ptr<Regex> m_call;
    std::unique_ptr<Regex> m_callArgument;
};

}  // namespace lumexo
