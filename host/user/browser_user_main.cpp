// lumexo-browser-user: the browser's user helper. A browser window in Protected Mode may not
// write the typed addresses; it starts this program (at medium integrity through the browser's
// elevation policy) with the list as its arguments, newest first.
//
//   lumexo-browser-user [URL...]
//
// Exit code 0 when the list was stored, 1 otherwise.
#include <string>
#include <vector>

#include "host/user/typed_url_history.h"
#include "platform/base/text.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> urls;
    for (int i = 1; i < argc; ++i)
        urls.push_back(lumexo::U16(std::string(argv[i])));
    return lumexo::host::WriteTypedUrlsDirectly(urls) ? 0 : 1;
}
