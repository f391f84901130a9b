#pragma once
// Which proxy a request goes through: the proxy text of a session ("host:port", or per scheme
// "http=host:port;https=host:port") and its bypass list ("<local>" for host names without a
// dot, and host patterns with "*" and "?", separated by ";", "," or white space).

#include <optional>
#include <string>
#include <string_view>

namespace lumexo::inet {

struct ProxyConfig {
    bool enabled = false;
    std::u16string server;  // the proxy text
    std::u16string bypass;  // the bypass list
};

// The preconfigured settings of the profile (ProxyEnable, ProxyServer, ProxyOverride);
// a direct connection when they cannot be read.
ProxyConfig ReadPreconfiguredProxy();

// "host:port" of the proxy for a request to `scheme` ("http", "https") and `host`, or nothing
// for a direct connection.
std::optional<std::u16string> ChooseProxy(const ProxyConfig& config,
                                          std::u16string_view scheme,
                                          std::u16string_view host);

// Whether a host matches one bypass pattern (without case).
bool MatchesBypassPattern(std::u16string_view host, std::u16string_view pattern);

}  // namespace lumexo::inet
