#include "proxy/tool/proxy_test_run.h"

#include <chrono>
#include <set>
#include <thread>

#include "platform/base/format.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// Why a line is not "host:port", or empty when it is.
std::string AddressProblem(std::string_view line) {
    const size_t colon = line.rfind(':');
    if (colon == std::string_view::npos)
        return "no port";
    const std::string_view host = line.substr(0, colon);
    const std::string_view port = line.substr(colon + 1);
    if (host.empty())
        return "no host";
    if (host.find_first_of(" \t#/") != std::string_view::npos)
        return "not a host name";
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos)
        return "port is not a number";
    const int number = IntegerOfText(port);
    if (number < 1 || number > 65535)
        return "port out of range";
    return {};
}

const char* StateName(ProxyTestState state) {
    switch (state) {
        case kUntested:
            return "untested";
        case kQueued:
            return "queued";
        case kRunning:
            return "running";
        case kMeasured:
            return "measured";
        case kFailed:
            return "failed";
    }
    return "unknown";
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += Utf16ToUtf8(Format(u"\\u%04x", static_cast<int>(c)));
                else
                    out += c;
        }
    }
    return out + "\"";
}

}  // namespace

ProxyListFile ParseProxyList(std::string_view text) {
    ProxyListFile list;
    std::set<std::u16string> seen;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = Trim(text.substr(pos, end - pos), " \t\r");
        pos = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        if (const std::string problem = AddressProblem(line); !problem.empty()) {
            list.problems.push_back("line " + std::to_string(lineNumber) + ": " + problem + ": " +
                                    std::string(line));
            continue;
        }
        std::u16string address = Utf8ToUtf16(line);
        if (seen.insert(address).second)
            list.addresses.push_back(std::move(address));
    }
    return list;
}

void RunAllTests(ProxyManagerC& manager,
                 std::u16string_view page,
                 int timeoutSeconds,
                 int parallel,
                 const std::function<void(const RunProgress&)>& progress) {
    std::vector<ProxyC*> waiting;
    for (int i = 0; i < manager.Count(); ++i) {
        if (manager.At(i)->IsLive())
            waiting.push_back(manager.At(i));
    }
    manager.TestAll(page, timeoutSeconds);
    std::vector<ProxyC*> running;
    RunProgress last{-1, 0, 0, 0};
    RunProgress now{0, static_cast<int>(waiting.size()), 0, 0};
    size_t next = 0;
    while (now.done < now.total) {
        // Finished tests leave their slot; queued ones fill the free slots in list order.
        std::erase_if(running, [&](ProxyC* entry) {
            const ProxyTestState state = entry->GetState();
            if (state == kRunning)
                return false;
            ++now.done;
            now.failed += state == kFailed;
            return true;
        });
        while (next < waiting.size() && static_cast<int>(running.size()) < parallel) {
            ProxyC* entry = waiting[next++];
            entry->StartTest(page, timeoutSeconds);
            running.push_back(entry);
        }
        now.running = static_cast<int>(running.size());
        if (progress && (now.done != last.done || now.running != last.running)) {
            progress(now);
            last = now;
        }
        if (now.done < now.total)
            std::this_thread::sleep_for(kPollInterval);
    }
}

std::string ResultTable(const ProxyManagerC& manager) {
    std::string out = Utf16ToUtf8(
        Format(u"%-30s %-9s %10s %10s  %s\n", u"ADDRESS", u"STATE", u"KB/S", u"BYTES", u"REASON"));
    for (int i = 0; i < manager.Count(); ++i) {
        const ProxyC* entry = manager.At(i);
        if (!entry->IsLive())
            continue;
        const ProxyC::TestOutcome outcome = entry->LastOutcome();
        std::string line = Utf16ToUtf8(Format(u"%-30s %-9s %10.1f %10d  %s", entry->GetAddress(),
                                              StateName(entry->GetState()), entry->GetSpeed(),
                                              outcome.bytes, outcome.failure));
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

std::string ResultJson(const ProxyManagerC& manager) {
    std::string out = "[";
    bool first = true;
    for (int i = 0; i < manager.Count(); ++i) {
        const ProxyC* entry = manager.At(i);
        if (!entry->IsLive())
            continue;
        const ProxyC::TestOutcome outcome = entry->LastOutcome();
        out += first ? "\n" : ",\n";
        first = false;
        out += "  {\"address\": " + JsonString(Utf16ToUtf8(entry->GetAddress())) +
               ", \"state\": " + JsonString(StateName(entry->GetState())) +
               ", \"kbps\": " + Utf16ToUtf8(Format(u"%.1f", entry->GetSpeed())) +
               ", \"bytes\": " + std::to_string(outcome.bytes) + ", \"reason\": " +
               (outcome.failure.empty() ? std::string("null")
                                        : JsonString(Utf16ToUtf8(outcome.failure))) +
               "}";
    }
    return out + (first ? "]\n" : "\n]\n");
}

}  // namespace lumexo
