#include "host/engine/url_loader.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "host/engine/http_client.h"
#include "host/engine/path_case.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/system/resource_file.h"
#include "platform/ui/message_loop.h"
#include "platform/url/url_crack.h"
#include "platform/url/url_escape.h"

namespace lumexo::host {
namespace {

// A loader whose answer is known at once: it is handed over on a later turn of the message
// loop, unless the loader is gone by then.
class ImmediateLoader final : public UrlLoaderI {
  public:
    ImmediateLoader(LoadResult result, LoadCallback callback) {
        std::weak_ptr<int> alive = m_alive;
        if (!PostToUiThread(
                [alive, callback = std::move(callback), result = std::move(result)]() mutable {
                    if (alive.lock())
                        callback(std::move(result));
                }))
            Trace(u"url loader: an answer cannot reach the UI thread");
    }

  private:
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

LoadResult Failure(const std::u16string& url, std::u16string error) {
    LoadResult result;
    result.url = url;
    result.error = std::move(error);
    return result;
}

LoadResult About(const std::u16string& url) {
    if (AsciiLower(url) != u"about:blank")
        return Failure(url, u"The address is not known.");
    LoadResult result;
    result.ok = true;
    result.url = url;
    result.contentType = "text/html";
    result.body = "<html><head></head><body></body></html>";
    return result;
}

// The file's first `limit` bytes; `truncated` tells whether more followed. Pieces are read
// into a buffer of the stack and appended, so a small page costs its own size and no more (a
// string sized for a whole piece up front would be zero-filled, and paged in, every time).
std::optional<std::string> ReadFileUpTo(const std::string& path,
                                        std::size_t limit,
                                        bool& truncated) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes;
    std::array<char, 64 * 1024> piece;
    truncated = false;
    while (file) {
        const std::size_t want = std::min(piece.size(), limit + 1 - bytes.size());
        file.read(piece.data(), static_cast<std::streamsize>(want));
        bytes.append(piece.data(), static_cast<std::size_t>(file.gcount()));
        if (bytes.size() > limit) {
            bytes.resize(limit);
            truncated = true;
            return bytes;
        }
    }
    if (file.bad())
        return std::nullopt;
    return bytes;
}

LoadResult File(const std::u16string& url) {
    auto cracked = inet::CrackUrl(url);
    if (!cracked)
        return Failure(url, u"The address is not valid.");
    const std::u16string path = inet::PercentDecode(cracked->path);
    auto resolved = ResolvePathIgnoringCase(U8(path));
    if (!resolved)
        return Failure(url, u"The file " + path + u" does not exist.");
    LoadResult result;
    auto bytes = ReadFileUpTo(*resolved, kMostBodyBytes, result.truncated);
    if (!bytes)
        return Failure(url, u"The file " + path + u" cannot be read.");
    result.ok = true;
    result.url = url;
    result.contentType = ContentTypeOfName(path);
    result.body = std::move(*bytes);
    return result;
}

// "res://<module path>/<name>" serves the module's resource of type 23 (HTML) and that name;
// "res://<module path>/<type>/<name>" with a "#<number>" type one of that type. The module
// file is read as data: a URL never loads or runs a module.
LoadResult Resource(const std::u16string& url) {
    auto cracked = inet::CrackUrl(url);
    if (!cracked || cracked->host.empty())
        return Failure(url, u"The address is not valid.");
    const std::u16string modulePath = inet::PercentDecode(cracked->host);
    std::u16string rest = inet::PercentDecode(cracked->path);
    if (rest.starts_with(u'/'))
        rest.erase(0, 1);
    ResourceId type(RT_HTML);
    std::u16string name = rest;
    const std::size_t slash = rest.find(u'/');
    if (slash != std::u16string::npos && rest.starts_with(u'#')) {
        type = ResourceId(std::u16string_view(rest).substr(0, slash));
        name = rest.substr(slash + 1);
    }
    auto resolved = ResolvePathIgnoringCase(U8(modulePath));
    if (!resolved || name.empty())
        return Failure(url, u"The module " + modulePath + u" does not exist.");
    auto bytes = ReadResourceFromFile(U16(*resolved), type, ResourceId(name));
    if (!bytes)
        return Failure(url, u"The module " + modulePath + u" has no resource " + name + u".");
    LoadResult result;
    result.ok = true;
    result.url = url;
    result.contentType = ContentTypeOfName(name);
    if (result.contentType.empty())
        result.contentType = "text/html";
    result.body.assign(bytes->begin(), bytes->end());
    return result;
}

}  // namespace

std::string ContentTypeOfName(std::u16string_view name) {
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || name.find(u'/', dot) != std::u16string_view::npos)
        return "";
    const std::u16string extension = AsciiLower(name.substr(dot + 1));
    static const struct {
        std::u16string_view extension;
        const char* type;
    } kTypes[] = {
        {u"htm", "text/html"},
        {u"html", "text/html"},
        {u"txt", "text/plain"},
        {u"xml", "text/plain"},
        {u"css", "text/plain"},
        {u"js", "text/plain"},
        {u"gif", "image/gif"},
        {u"png", "image/png"},
        {u"jpg", "image/jpeg"},
        {u"jpeg", "image/jpeg"},
        {u"bmp", "image/bmp"},
        {u"bin", "application/octet-stream"},
        {u"exe", "application/octet-stream"},
        {u"zip", "application/zip"},
        {u"pdf", "application/pdf"},
    };
    for (const auto& entry : kTypes) {
        if (entry.extension == extension)
            return entry.type;
    }
    return "";
}

std::unique_ptr<UrlLoaderI> StartLoad(const std::u16string& url,
                                      const LoadContext& context,
                                      LoadCallback callback) {
    if (!callback)
        return nullptr;
    const std::u16string lower = AsciiLower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    if (lower.starts_with(u"http://") || lower.starts_with(u"https://")) {
        if (context.http)
            return context.http->Get(url, std::move(callback));
        return std::make_unique<ImmediateLoader>(Failure(url, u"No network here."),
                                                 std::move(callback));
    }
    LoadResult result;
    if (lower.starts_with(u"file:"))
        result = File(url);
    else if (lower.starts_with(u"res:"))
        result = Resource(url);
    else if (lower.starts_with(u"about:"))
        result = About(url);
    else
        result = Failure(url, u"The address uses a protocol this browser does not know.");
    return std::make_unique<ImmediateLoader>(std::move(result), std::move(callback));
}

}  // namespace lumexo::host
