// lumexo-proxytest: the toolbar's proxy speed test from the command line. Each proxy of a list
// fetches the test page; a proxy passes when the page arrives byte for byte as it does without
// a proxy, and its speed is measured as the toolbar measures it.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "proxy/proxy_manager.h"
#include "proxy/proxy_text_file.h"
#include "proxy/tool/proxy_test_run.h"

namespace {

constexpr char kUsage[] =
    "usage: lumexo-proxytest --page URL [--timeout S] [--parallel N] [--json]\n"
    "                        [--sort speed|address] FILE|-\n"
    "\n"
    "Tests every proxy of FILE (or standard input for -): one host:port per line (host a name,\n"
    "an IPv4 address or an IPv6 address in brackets; port 1-65535), \"#\" starts a comment,\n"
    "blank lines and repeated addresses are skipped, and every other line is reported on\n"
    "standard error with its number. Each proxy fetches the test page URL; it passes when the\n"
    "page arrives byte for byte as it does without a proxy, and its speed is the transfer's\n"
    "KB/s.\n"
    "\n"
    "  --page URL        the test page (http:// or https://, fetched as plain HTTP)\n"
    "  --timeout S       seconds without data before a test fails (default 30)\n"
    "  --parallel N      tests run at the same time (default 2)\n"
    "  --json            results as JSON instead of a table\n"
    "  --sort KEY        order the results by speed (fastest first) or by address\n"
    "  --help            this text\n"
    "\n"
    "Progress goes to standard error. Exit status: 0 when the run completed, whatever the\n"
    "results; 1 when the list holds no good line; 2 on bad arguments.\n";

struct Arguments {
    std::string page;
    int timeoutSeconds = 30;
    int parallel = 2;
    bool json = false;
    std::string sort;
    std::string file;
};

std::optional<int> PositiveNumber(const std::string& text, int least) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < least)
        return std::nullopt;
    return value;
}

// The arguments, or nothing after telling what is wrong.
std::optional<Arguments> ParseArguments(int argc, char** argv, bool* help) {
    Arguments args;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << "lumexo-proxytest: " << arg << " needs a value\n";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            *help = true;
            return std::nullopt;
        } else if (arg == "--page") {
            auto v = value();
            if (!v)
                return std::nullopt;
            args.page = *v;
        } else if (arg == "--timeout" || arg == "--parallel") {
            auto v = value();
            if (!v)
                return std::nullopt;
            const auto number = PositiveNumber(*v, arg == "--timeout" ? 0 : 1);
            if (!number) {
                std::cerr << "lumexo-proxytest: bad " << arg << " value: " << *v << "\n";
                return std::nullopt;
            }
            (arg == "--timeout" ? args.timeoutSeconds : args.parallel) = *number;
        } else if (arg == "--json") {
            args.json = true;
        } else if (arg == "--sort") {
            auto v = value();
            if (!v)
                return std::nullopt;
            if (*v != "speed" && *v != "address") {
                std::cerr << "lumexo-proxytest: --sort takes speed or address\n";
                return std::nullopt;
            }
            args.sort = *v;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "lumexo-proxytest: unknown option " << arg << "\n";
            return std::nullopt;
        } else if (haveFile) {
            std::cerr << "lumexo-proxytest: only one list file\n";
            return std::nullopt;
        } else {
            args.file = arg;
            haveFile = true;
        }
    }
    if (args.page.empty() || !haveFile) {
        std::cerr << "lumexo-proxytest: --page and a list file are needed\n";
        return std::nullopt;
    }
    return args;
}

std::optional<std::string> ReadList(const std::string& file) {
    std::ostringstream text;
    if (file == "-") {
        text << std::cin.rdbuf();
        return text.str();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    bool help = false;
    const std::optional<Arguments> args = ParseArguments(argc, argv, &help);
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    if (!args) {
        std::cerr << kUsage;
        return 2;
    }
    const std::optional<std::string> text = ReadList(args->file);
    if (!text) {
        std::cerr << "lumexo-proxytest: cannot read " << args->file << "\n";
        return 2;
    }
    const lumexo::ProxyTextFile list = lumexo::ParseProxyText(*text);
    for (const lumexo::BadProxyLine& line : list.badLines)
        std::cerr << "lumexo-proxytest: skipped " << lumexo::U8(lumexo::BadProxyLineMessage(line))
                  << "\n";
    if (list.addresses.empty()) {
        std::cerr << "lumexo-proxytest: " << args->file << " holds no host:port address\n";
        return 1;
    }

    lumexo::ProxyManagerC manager;
    for (const std::u16string& address : list.addresses)
        manager.AddProxy(address, 0);

    const bool terminal = isatty(STDERR_FILENO) != 0;
    lumexo::RunAllTests(manager, lumexo::Utf8ToUtf16(args->page), args->timeoutSeconds,
                        args->parallel, [terminal](const lumexo::RunProgress& p) {
                            std::fprintf(stderr, "%stested %d/%d, running %d, failed %d%s",
                                         terminal ? "\r" : "", p.done, p.total, p.running, p.failed,
                                         terminal ? "" : "\n");
                        });
    if (terminal)
        std::fputc('\n', stderr);

    if (args->sort == "speed")
        manager.SortBySpeed();
    else if (args->sort == "address")
        manager.SortByAddress();
    std::cout << (args->json ? lumexo::ResultJson(manager) : lumexo::ResultTable(manager));
    return 0;
}
