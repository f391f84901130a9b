#include "platform/ui/window_directory.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/system/scoped_fd.h"
#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo {
namespace {

namespace fs = std::filesystem;

// A remote handle: the top bit (never set in a user-space address), the owner's process id and
// the window's number in that process.
constexpr std::uintptr_t kRemoteTag = std::uintptr_t{1} << 63;
constexpr int kPeerTimeLimitMs = 2000;
constexpr std::size_t kMaxRequestBytes = 256;

std::string WindowsFolder() {
    const std::string profile = ProfileDirectory();
    return profile.empty() ? std::string() : profile + "/windows";
}

std::string SocketPathOf(const std::string& folder, pid_t pid) {
    return folder + "/" + std::to_string(pid);
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
    if (path.size() >= sizeof(address->sun_path))
        return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

HWND RemoteHandle(pid_t pid, std::uint32_t number) {
    return reinterpret_cast<HWND>(kRemoteTag | (static_cast<std::uintptr_t>(pid) << 32) | number);
}
pid_t RemotePid(HWND window) {
    return static_cast<pid_t>((reinterpret_cast<std::uintptr_t>(window) & ~kRemoteTag) >> 32);
}
std::uint32_t RemoteNumber(HWND window) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window) & 0xFFFFFFFFu);
}

// UI thread only: the numbers this process gave its windows, and the class names of the other
// processes' windows as the last enumeration read them.
struct Directory {
    std::map<std::uint32_t, QPointer<QWidget>> numbered;
    std::uint32_t nextNumber = 1;
    std::map<HWND, std::u16string> remoteClasses;
    ScopedFd listener;
    std::string socketPath;
    QSocketNotifier* notifier = nullptr;
};

Directory& TheDirectory() {
    static Directory directory;
    return directory;
}

std::uint32_t NumberOf(QWidget* widget) {
    Directory& directory = TheDirectory();
    for (const auto& [number, shown] : directory.numbered) {
        if (shown == widget)
            return number;
    }
    const std::uint32_t number = directory.nextNumber++;
    directory.numbered[number] = widget;
    return number;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::send(fd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Where a read ends: when the peer closes, or already at the first line end.
enum class ReadUntil { kClose, kNewline };

// Reads until `until` is met, within the time limit and `limit` bytes.
bool ReadAll(int fd, std::string* text, ReadUntil until, std::size_t limit) {
    char buffer[1024];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, kPeerTimeLimitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text->append(buffer, static_cast<std::size_t>(n));
        if (text->size() > limit)
            return false;
        if (until == ReadUntil::kNewline && text->find('\n') != std::string::npos)
            return true;
    }
}

std::string ListReply() {
    std::ostringstream reply;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const std::u16string className = GetWindowClassName(widget);
        reply << NumberOf(widget) << '\t' << Utf16ToUtf8(className) << '\n';
    }
    return reply.str();
}

std::string CloseReply(std::uint32_t number) {
    Directory& directory = TheDirectory();
    auto found = directory.numbered.find(number);
    if (found == directory.numbered.end() || !found->second)
        return "gone\n";
    if (!PostMessage(HandleFromWidget(found->second.data()), WM_CLOSE, 0, 0))
        return "gone\n";
    return "ok\n";
}

void ServeOne(int listener) {
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0)
        return;
    ScopedFd peer(accepted);
    std::string request;
    if (!ReadAll(peer.Get(), &request, ReadUntil::kNewline, kMaxRequestBytes))
        return;
    request = request.substr(0, request.find('\n'));
    std::string reply = "unknown\n";
    if (request == "list") {
        reply = ListReply();
    } else if (request.starts_with("close ")) {
        const unsigned long number = std::strtoul(request.c_str() + 6, nullptr, 10);
        reply = CloseReply(static_cast<std::uint32_t>(number));
    }
    // A peer that went away is no concern of this process.
    (void)WriteAll(peer.Get(), reply);
}

// Sends one request to the process `pid` and answers its reply; nothing when it cannot be
// reached (a socket left by a process that has ended is removed).
std::optional<std::string> Ask(const std::string& folder, pid_t pid, const std::string& request) {
    const std::string path = SocketPathOf(folder, pid);
    sockaddr_un address{};
    if (!FillAddress(path, &address))
        return std::nullopt;
    ScopedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return std::nullopt;
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ECONNREFUSED && ::kill(pid, 0) != 0)
            ::unlink(path.c_str());
        return std::nullopt;
    }
    if (!WriteAll(fd.Get(), request + "\n"))
        return std::nullopt;
    std::string reply;
    if (!ReadAll(fd.Get(), &reply, ReadUntil::kClose, 1 << 20))
        return std::nullopt;
    return reply;
}

}  // namespace

bool ShareTopLevelWindows() {
    Directory& directory = TheDirectory();
    if (directory.listener)
        return true;
    const std::string folder = WindowsFolder();
    if (folder.empty() || !MakeDirectories(folder, 0700))
        return false;
    const std::string path = SocketPathOf(folder, ::getpid());
    sockaddr_un address{};
    if (!FillAddress(path, &address))
        return false;
    ScopedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return false;
    ::unlink(path.c_str());
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.Get(), 8) != 0)
        return false;
    directory.socketPath = path;
    directory.listener = std::move(fd);
    directory.notifier = new QSocketNotifier(static_cast<qintptr>(directory.listener.Get()),
                                             QSocketNotifier::Read, QApplication::instance());
    QObject::connect(directory.notifier, &QSocketNotifier::activated,
                     [] { ServeOne(TheDirectory().listener.Get()); });
    // The socket goes with the application object, so a process that ends leaves none behind.
    QObject::connect(QApplication::instance(), &QObject::destroyed, [] {
        Directory& shared = TheDirectory();
        if (!shared.socketPath.empty())
            ::unlink(shared.socketPath.c_str());
        shared.socketPath.clear();
    });
    return true;
}

bool EnumWindows(const WindowEnumCallback& callback) {
    // This process's windows first, as handles of their own widgets.
    const QWidgetList own = QApplication::topLevelWidgets();
    for (QWidget* widget : own) {
        if (!callback(HandleFromWidget(widget)))
            return false;
    }
    const std::string folder = WindowsFolder();
    if (folder.empty())
        return true;
    std::vector<pid_t> peers;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (pid != ::getpid())
            peers.push_back(pid);
    }
    Directory& directory = TheDirectory();
    for (pid_t pid : peers) {
        std::optional<std::string> reply = Ask(folder, pid, "list");
        if (!reply)
            continue;
        std::istringstream lines(*reply);
        std::vector<HWND> windows;
        for (std::string line; std::getline(lines, line);) {
            const auto tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const HWND window = RemoteHandle(
                pid, static_cast<std::uint32_t>(std::strtoul(line.c_str(), nullptr, 10)));
            directory.remoteClasses[window] = Utf8ToUtf16(line.substr(tab + 1));
            windows.push_back(window);
        }
        for (HWND window : windows) {
            if (!callback(window))
                return false;
        }
    }
    return true;
}

int GetClassName(HWND window, char16_t* buffer, int capacity) {
    if (!buffer || capacity <= 0)
        return 0;
    std::u16string name;
    if (IsRemoteWindow(window)) {
        const auto& classes = TheDirectory().remoteClasses;
        auto found = classes.find(window);
        if (found != classes.end())
            name = found->second;
    } else if (QWidget* widget = WidgetFromHandle(window)) {
        name = GetWindowClassName(widget);
    }
    const int copied = std::min(static_cast<int>(name.size()), capacity - 1);
    std::copy_n(name.data(), copied, buffer);
    buffer[copied] = u'\0';
    return copied;
}

bool IsRemoteWindow(HWND window) {
    return (reinterpret_cast<std::uintptr_t>(window) & kRemoteTag) != 0;
}

bool PostRemoteMessage(HWND window, UINT message) {
    if (!IsRemoteWindow(window) || message != WM_CLOSE)
        return false;
    const std::string folder = WindowsFolder();
    if (folder.empty())
        return false;
    std::optional<std::string> reply =
        Ask(folder, RemotePid(window), "close " + std::to_string(RemoteNumber(window)));
    return reply && *reply == "ok\n";
}

}  // namespace lumexo
