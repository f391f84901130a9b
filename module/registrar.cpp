#include "module/registrar.h"

#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace lumexo {
namespace {

HRESULT HResultOf(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

std::optional<HKEY> RootOf(std::u16string_view name) {
    struct Root {
        std::u16string_view shortName;
        std::u16string_view longName;
        HKEY key;
    };
    const Root roots[] = {
        {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    };
    for (const Root& root : roots) {
        if (EqualsIgnoreCase(name, root.shortName) || EqualsIgnoreCase(name, root.longName))
            return root.key;
    }
    return std::nullopt;
}

// Splits a script into tokens: "{", "}", "=", and words (quoted or bare). A quoted word keeps
// its quotes' information in `quoted`, so that a quoted "NoRemove" is a plain name.
struct Token {
    std::u16string text;
    bool quoted = false;
};

class Tokenizer {
  public:
    Tokenizer(std::u16string_view text, const std::map<std::u16string, std::u16string>& replace)
        : m_text(text), m_replacements(replace) {}

    // False on an unterminated quote or an unknown replacement.
    bool Next(std::optional<Token>& token) {
        token.reset();
        while (m_position < m_text.size() && IsSpace(m_text[m_position]))
            ++m_position;
        if (m_position >= m_text.size())
            return true;
        const char16_t c = m_text[m_position];
        Token result;
        // A brace is a symbol when it stands alone; "{5A3C...}" is a name.
        const bool alone = m_position + 1 >= m_text.size() || IsSpace(m_text[m_position + 1]);
        if (((c == u'{' || c == u'}') && alone) || c == u'=') {
            result.text = std::u16string(1, c);
            ++m_position;
        } else if (c == u'\'') {
            result.quoted = true;
            ++m_position;
            for (;;) {
                if (m_position >= m_text.size())
                    return false;
                if (m_text[m_position] == u'\'') {
                    if (m_position + 1 < m_text.size() && m_text[m_position + 1] == u'\'') {
                        result.text += u'\'';
                        m_position += 2;
                        continue;
                    }
                    ++m_position;
                    break;
                }
                result.text += m_text[m_position++];
            }
        } else {
            while (m_position < m_text.size() && !IsSpace(m_text[m_position]) &&
                   m_text[m_position] != u'=')
                result.text += m_text[m_position++];
        }
        if (!Replace(result.text))
            return false;
        token = std::move(result);
        return true;
    }

  private:
    static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

    bool Replace(std::u16string& text) const {
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != u'%') {
                out += text[i];
                continue;
            }
            const std::size_t end = text.find(u'%', i + 1);
            if (end == std::u16string::npos)
                return false;
            const std::u16string name = text.substr(i + 1, end - i - 1);
            if (name.empty()) {
                out += u'%';
            } else {
                auto found = m_replacements.find(name);
                if (found == m_replacements.end())
                    return false;
                out += found->second;
            }
            i = end;
        }
        text = std::move(out);
        return true;
    }

    std::u16string_view m_text;
    std::size_t m_position = 0;
    const std::map<std::u16string, std::u16string>& m_replacements;
};

class Parser {
  public:
    explicit Parser(Tokenizer& tokens) : m_tokens(tokens) {}

    bool ParseScript(std::vector<RegistrarRoot>& roots) {
        if (!Advance())
            return false;
        while (m_current) {
            RegistrarRoot root;
            root.rootName = m_current->text;
            if (!RootOf(root.rootName) || !Advance() || !IsSymbol(u"{") || !Advance() ||
                !ParseBlock(root.keys))
                return false;
            roots.push_back(std::move(root));
        }
        return true;
    }

  private:
    bool Advance() { return m_tokens.Next(m_current); }
    bool IsSymbol(std::u16string_view symbol) const {
        return m_current && !m_current->quoted && m_current->text == symbol;
    }
    bool IsWord(std::u16string_view word) const {
        return m_current && !m_current->quoted && EqualsIgnoreCase(m_current->text, word);
    }

    // Entries up to and including the closing brace of the block.
    bool ParseBlock(std::vector<RegistrarNode>& entries) {
        for (;;) {
            if (!m_current)
                return false;
            if (IsSymbol(u"}"))
                return Advance();
            RegistrarNode node;
            if (!ParseEntry(node))
                return false;
            entries.push_back(std::move(node));
        }
    }

    bool ParseEntry(RegistrarNode& node) {
        for (;;) {
            if (IsWord(u"NoRemove")) {
                node.noRemove = true;
            } else if (IsWord(u"ForceRemove")) {
                node.forceRemove = true;
            } else if (IsWord(u"val")) {
                node.isValue = true;
            } else {
                break;
            }
            if (!Advance())
                return false;
        }
        if (!m_current || IsSymbol(u"{") || IsSymbol(u"}") || IsSymbol(u"="))
            return false;
        node.name = m_current->text;
        if (!Advance())
            return false;
        if (IsSymbol(u"=")) {
            if (!Advance() || !m_current || m_current->quoted)
                return false;
            if (IsWord(u"s"))
                node.dataType = u's';
            else if (IsWord(u"d"))
                node.dataType = u'd';
            else
                return false;
            if (!Advance() || !m_current || IsSymbol(u"{") || IsSymbol(u"}"))
                return false;
            node.data = m_current->text;
            if (!Advance())
                return false;
        }
        if (node.isValue)
            return node.dataType != 0 && !IsSymbol(u"{");
        if (IsSymbol(u"{"))
            return Advance() && ParseBlock(node.children);
        return true;
    }

    Tokenizer& m_tokens;
    std::optional<Token> m_current;
};

LSTATUS SetData(HKEY key, std::u16string_view name, const RegistrarNode& node) {
    if (node.dataType == u'd') {
        const DWORD value = static_cast<DWORD>(IntegerOfText(node.data));
        return RegSetValueEx(key, name, REG_DWORD, &value, sizeof(value));
    }
    const std::vector<std::uint8_t> bytes = RegStringBytes(node.data);
    return RegSetValueEx(key, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

HRESULT RegisterEntries(HKEY parent, const std::vector<RegistrarNode>& entries) {
    for (const RegistrarNode& node : entries) {
        if (node.isValue) {
            if (LSTATUS status = SetData(parent, node.name, node); status != ERROR_SUCCESS)
                return HResultOf(status);
            continue;
        }
        if (node.forceRemove) {
            const LSTATUS status = RegDeleteTree(parent, node.name);
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                return HResultOf(status);
        }
        ScopedHKey key;
        if (LSTATUS status = RegCreateKeyEx(parent, node.name, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, key.Receive());
            status != ERROR_SUCCESS)
            return HResultOf(status);
        if (node.dataType != 0) {
            if (LSTATUS status = SetData(key.Get(), u"", node); status != ERROR_SUCCESS)
                return HResultOf(status);
        }
        if (HRESULT result = RegisterEntries(key.Get(), node.children); FAILED(result))
            return result;
    }
    return S_OK;
}

HRESULT UnregisterEntries(HKEY parent, const std::vector<RegistrarNode>& entries) {
    HRESULT first = S_OK;
    auto note = [&first](LSTATUS status) {
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && SUCCEEDED(first))
            first = HResultOf(status);
    };
    for (const RegistrarNode& node : entries) {
        if (node.isValue) {
            if (!node.noRemove)
                note(RegDeleteValue(parent, node.name));
            continue;
        }
        if (!node.noRemove) {
            note(RegDeleteTree(parent, node.name));
            continue;
        }
        ScopedHKey key;
        const LSTATUS status = RegOpenKeyEx(parent, node.name, KEY_ALL_ACCESS, key.Receive());
        if (status != ERROR_SUCCESS) {
            note(status);
            continue;
        }
        if (HRESULT result = UnregisterEntries(key.Get(), node.children);
            FAILED(result) && SUCCEEDED(first))
            first = result;
    }
    return first;
}

}  // namespace

void RegistrarC::AddReplacement(std::u16string_view name, std::u16string_view value) {
    m_replacements[std::u16string(name)] = std::u16string(value);
}

std::optional<std::vector<RegistrarRoot>> RegistrarC::Parse(std::u16string_view script) const {
    Tokenizer tokens(script, m_replacements);
    Parser parser(tokens);
    std::vector<RegistrarRoot> roots;
    if (!parser.ParseScript(roots))
        return std::nullopt;
    return roots;
}

HRESULT RegistrarC::Register(std::u16string_view script) const {
    auto roots = Parse(script);
    if (!roots)
        return E_FAIL;
    for (const RegistrarRoot& root : *roots) {
        if (HRESULT result = RegisterEntries(*RootOf(root.rootName), root.keys); FAILED(result))
            return result;
    }
    return S_OK;
}

HRESULT RegistrarC::Unregister(std::u16string_view script) const {
    auto roots = Parse(script);
    if (!roots)
        return E_FAIL;
    HRESULT first = S_OK;
    for (const RegistrarRoot& root : *roots) {
        if (HRESULT result = UnregisterEntries(*RootOf(root.rootName), root.keys);
            FAILED(result) && SUCCEEDED(first))
            first = result;
    }
    return first;
}

}  // namespace lumexo
