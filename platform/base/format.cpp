#include "platform/base/format.h"

#include <cstdio>
#include <string>

#include "platform/base/text.h"

namespace lumexo {
namespace {

struct Spec {
    std::string flags;
    int width = -1;  // -1: none
    int precision = -1;
    bool wide64 = false;  // ll, I64, j, z, t
    char conversion = 0;
};

class ArgReader {
  public:
    explicit ArgReader(std::span<const FormatArg> args) : m_args(args) {}

    const FormatArg* Next() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }

    long long NextInteger() {
        const FormatArg* arg = Next();
        if (!arg)
            return 0;
        if (auto* v = std::get_if<long long>(&arg->value()))
            return *v;
        if (auto* v = std::get_if<unsigned long long>(&arg->value()))
            return static_cast<long long>(*v);
        if (auto* v = std::get_if<double>(&arg->value()))
            return static_cast<long long>(*v);
        return 0;
    }

  private:
    std::span<const FormatArg> m_args;
    size_t m_next = 0;
};

std::string NarrowSpec(const Spec& spec, const char* length) {
    // Appended piece by piece: "." + std::to_string(...) inserts at the front of a temporary,
    // which GCC 12 at -O3 reports as an overlapping copy (-Wrestrict) though none can occur.
    std::string out(1, '%');
    out += spec.flags;
    if (spec.width >= 0)
        out += std::to_string(spec.width);
    if (spec.precision >= 0) {
        out += '.';
        out += std::to_string(spec.precision);
    }
    out += length;
    out += spec.conversion;
    return out;
}

template <typename T>
std::string CFormat(const std::string& spec, T value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, n);
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(n);
    return big;
}

std::u16string Pad(std::u16string text, const Spec& spec) {
    if (spec.width < 0 || text.size() >= static_cast<size_t>(spec.width))
        return text;
    std::u16string padding(spec.width - text.size(), u' ');
    if (spec.flags.find('-') != std::string::npos)
        return text + padding;
    return padding + text;
}

std::u16string FormatText(const FormatArg* arg, const Spec& spec) {
    std::u16string text;
    if (arg) {
        if (auto* t = std::get_if<FormatArg::Text>(&arg->value()))
            text = std::u16string(t->text);
        else if (auto* n = std::get_if<FormatArg::Narrow>(&arg->value()))
            text = Utf8ToUtf16(n->text);
        else
            text = u"(null)";
    } else {
        text = u"(null)";
    }
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
        text.resize(spec.precision);
    return Pad(std::move(text), spec);
}

std::u16string FormatNumber(ArgReader& reader, const Spec& spec) {
    switch (spec.conversion) {
        case 'd':
        case 'i': {
            long long v = reader.NextInteger();
            if (spec.wide64)
                return Utf8ToUtf16(CFormat(NarrowSpec(spec, "ll"), v));
            return Utf8ToUtf16(CFormat(NarrowSpec(spec, ""), static_cast<int>(v)));
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            long long v = reader.NextInteger();
            if (spec.wide64)
                return Utf8ToUtf16(
                    CFormat(NarrowSpec(spec, "ll"), static_cast<unsigned long long>(v)));
            return Utf8ToUtf16(CFormat(NarrowSpec(spec, ""), static_cast<unsigned int>(v)));
        }
        default: {
            const FormatArg* arg = reader.Next();
            double v = 0;
            if (arg) {
                if (auto* d = std::get_if<double>(&arg->value()))
                    v = *d;
                else if (auto* i = std::get_if<long long>(&arg->value()))
                    v = static_cast<double>(*i);
                else if (auto* u = std::get_if<unsigned long long>(&arg->value()))
                    v = static_cast<double>(*u);
            }
            return Utf8ToUtf16(CFormat(NarrowSpec(spec, ""), v));
        }
    }
}

}  // namespace

std::u16string FormatArgs(std::u16string_view format, std::span<const FormatArg> args) {
    std::u16string out;
    out.reserve(format.size() + 16);
    ArgReader reader(args);
    size_t i = 0;
    while (i < format.size()) {
        char16_t c = format[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t start = i++;
        Spec spec;
        while (i < format.size() &&
               std::u16string_view(u"-+ #0").find(format[i]) != std::u16string_view::npos) {
            spec.flags.push_back(static_cast<char>(format[i]));
            ++i;
        }
        if (i < format.size() && format[i] == u'*') {
            long long w = reader.NextInteger();
            if (w < 0) {
                spec.flags.push_back('-');
                w = -w;
            }
            spec.width = static_cast<int>(w);
            ++i;
        } else {
            while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
                spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (format[i] - u'0');
                ++i;
            }
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            spec.precision = 0;
            if (i < format.size() && format[i] == u'*') {
                long long p = reader.NextInteger();
                spec.precision = p < 0 ? -1 : static_cast<int>(p);
                ++i;
            } else {
                while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
                    spec.precision = spec.precision * 10 + (format[i] - u'0');
                    ++i;
                }
            }
        }
        // Length modifiers.
        while (i < format.size()) {
            char16_t m = format[i];
            if (m == u'l' && i + 1 < format.size() && format[i + 1] == u'l') {
                spec.wide64 = true;
                i += 2;
            } else if (m == u'I' && format.substr(i, 3) == u"I64") {
                spec.wide64 = true;
                i += 3;
            } else if (m == u'j' || m == u'z' || m == u't') {
                spec.wide64 = true;
                ++i;
            } else if (m == u'h' || m == u'l' || m == u'L' || m == u'w') {
                ++i;
            } else {
                break;
            }
        }
        if (i >= format.size()) {
            // A lone "%" at the end is copied as it stands.
            out.append(format.substr(start));
            break;
        }
        char16_t conv = format[i++];
        spec.conversion = static_cast<char>(conv);
        switch (conv) {
            case u'%':
                out.push_back(u'%');
                break;
            case u's':
            case u'S':
                out += FormatText(reader.Next(), spec);
                break;
            case u'c':
            case u'C': {
                std::u16string one(1, static_cast<char16_t>(reader.NextInteger()));
                out += Pad(std::move(one), spec);
                break;
            }
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o':
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
            case u'a':
            case u'A':
                out += FormatNumber(reader, spec);
                break;
            default:
                // Unknown conversion: copied as it stands, consuming nothing.
                out.append(format.substr(start, i - start));
                break;
        }
    }
    return out;
}

}  // namespace lumexo
