#pragma once
// Option values: a small handle (OptionValueC) that shares a reference-counted inner value.
//
// Copying a handle shares the inner object; assigning releases the old one and shares the new
// one; the last handle destroys it. Handles therefore have reference semantics: loading or
// setting a value through any handle of an option's inner object changes the option's value.
// Constructing a handle of a kind always creates a fresh inner object with a count of 1.
//
// Each inner kind knows its registry form (one value named after the option under a sub-key of
// the per-user root; a list pair uses a second value named + "Off") and its options-file form
// (elements named after the option below the options element, in the options namespace bound
// to the prefix "options"). The content itself is not guarded: user-interface thread only.

#include <optional>
#include <string>
#include <string_view>

#include "options/string_list.h"
#include "platform/base/ref_counted.h"
#include "platform/registry/registry.h"

namespace lumexo {

class HtmlBufferC;
class XmlNode;

enum class ValueKind : int {
    kNone = 0,
    kBool = 1,
    kInt = 2,
    kDouble = 3,
    kString = 4,
    kList = 5,
    kListPair = 6,
    kProxy = 7,
};

class InnerBaseC : public RefCounted<InnerBaseC> {
  public:
    virtual ~InnerBaseC() = default;
    // Replaces the content with the value stored under the open option key; false, content
    // unchanged, when the value cannot be read.
    [[nodiscard]] virtual bool LoadFromRegistry(HKEY key, std::u16string_view valueName);
    [[nodiscard]] virtual bool SaveToRegistry(HKEY key, std::u16string_view valueName);
    // Reads the option's element(s) below the options element; the base reads nothing.
    virtual void ReadXml(const XmlNode& parent, std::u16string_view name);
    // Appends the option's element text; the base writes nothing.
    virtual void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const;
};

class InnerBoolC final : public InnerBaseC {
  public:
    explicit InnerBoolC(bool value) : value(value) {}
    [[nodiscard]] bool LoadFromRegistry(HKEY key, std::u16string_view valueName) override;
    [[nodiscard]] bool SaveToRegistry(HKEY key, std::u16string_view valueName) override;
    void ReadXml(const XmlNode& parent, std::u16string_view name) override;
    void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const override;
    bool value;
};

class InnerIntC final : public InnerBaseC {
  public:
    explicit InnerIntC(int value) : value(value) {}
    [[nodiscard]] bool LoadFromRegistry(HKEY key, std::u16string_view valueName) override;
    [[nodiscard]] bool SaveToRegistry(HKEY key, std::u16string_view valueName) override;
    void ReadXml(const XmlNode& parent, std::u16string_view name) override;
    void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const override;
    int value;
};

class InnerDoubleC final : public InnerBaseC {
  public:
    explicit InnerDoubleC(double value) : value(value) {}
    [[nodiscard]] bool LoadFromRegistry(HKEY key, std::u16string_view valueName) override;
    [[nodiscard]] bool SaveToRegistry(HKEY key, std::u16string_view valueName) override;
    void ReadXml(const XmlNode& parent, std::u16string_view name) override;
    void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const override;
    double value;
};

class InnerStringC final : public InnerBaseC {
  public:
    explicit InnerStringC(std::u16string value) : value(std::move(value)) {}
    [[nodiscard]] bool LoadFromRegistry(HKEY key, std::u16string_view valueName) override;
    [[nodiscard]] bool SaveToRegistry(HKEY key, std::u16string_view valueName) override;
    void ReadXml(const XmlNode& parent, std::u16string_view name) override;
    void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const override;
    std::u16string value;
};

class InnerStringListSingleC final : public InnerBaseC {
  public:
    explicit InnerStringListSingleC(StringList items) : items(TruncateAtEmpty(std::move(items))) {}
    [[nodiscard]] bool LoadFromRegistry(HKEY key, std::u16string_view valueName) override;
    [[nodiscard]] bool SaveToRegistry(HKEY key, std::u16string_view valueName) override;
    void ReadXml(const XmlNode& parent, std::u16string_view name) override;
    void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const override;
    StringList items;
};

class InnerStringListDoubleC final : public InnerBaseC {
  public:
    InnerStringListDoubleC(StringList first, StringList second)
        : first(TruncateAtEmpty(std::move(first))), second(TruncateAtEmpty(std::move(second))) {}
    [[nodiscard]] bool LoadFromRegistry(HKEY key, std::u16string_view valueName) override;
    [[nodiscard]] bool SaveToRegistry(HKEY key, std::u16string_view valueName) override;
    void ReadXml(const XmlNode& parent, std::u16string_view name) override;
    void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const override;
    StringList first;   // "On"
    StringList second;  // "Off"
};

// Tags the constructor that splits a comma-separated text into a list value.
struct CommaSeparated {
    std::u16string_view text;
};

class OptionValueC {
  public:
    OptionValueC() = default;  // kind 0, no inner value
    explicit OptionValueC(bool value);
    explicit OptionValueC(int value);
    explicit OptionValueC(double value);
    explicit OptionValueC(std::u16string value);
    explicit OptionValueC(CommaSeparated text);
    explicit OptionValueC(StringList items);
    OptionValueC(StringList first, StringList second);
    // Shares an inner value of another kind (the proxy list's); null gives an empty handle.
    OptionValueC(ValueKind kind, RefPtr<InnerBaseC> inner);

    OptionValueC(const OptionValueC& other) = default;
    OptionValueC& operator=(const OptionValueC& other) = default;
    virtual ~OptionValueC();

    virtual void ReadXml(const XmlNode& parent, std::u16string_view name);
    virtual void WriteXml(HtmlBufferC& buffer, std::u16string_view name) const;
    // Through a key the caller opened (OpenOptionKey), or opening `subKey` for this one value.
    [[nodiscard]] bool LoadFromRegistry(HKEY key, std::u16string_view valueName);
    [[nodiscard]] bool SaveToRegistry(HKEY key, std::u16string_view valueName) const;
    [[nodiscard]] bool LoadFromRegistry(std::u16string_view subKey, std::u16string_view valueName);
    [[nodiscard]] bool SaveToRegistry(std::u16string_view subKey,
                                      std::u16string_view valueName) const;

    ValueKind Kind() const { return m_kind; }
    InnerBaseC* Inner() const { return m_inner.Get(); }
    // Handles sharing one inner object (or both empty).
    bool SharesWith(const OptionValueC& other) const { return m_inner == other.m_inner; }
    // How many handles share the inner object; 0 for an empty handle.
    int ShareCount() const { return m_inner ? m_inner->ReferenceCount() : 0; }

    // Accessors; each answers the neutral value for the other kinds.
    bool AsBool() const;
    int AsInt() const;
    double AsDouble() const;
    // kString: the string; kList: the items joined with ",".
    std::u16string AsString() const;
    // kList, kListPair (the first list); null otherwise.
    const StringList* AsList() const;
    // kListPair; null otherwise.
    const StringList* AsSecondList() const;

    // Change the shared inner value; false (nothing changed) for another kind.
    bool SetBool(bool value);
    bool SetInt(int value);
    bool SetDouble(double value);
    bool SetString(std::u16string value);
    bool SetList(StringList items);
    bool SetLists(StringList first, StringList second);

  private:
    template <typename T>
    T* InnerAs(ValueKind kind) const {
        return m_kind == kind ? static_cast<T*>(m_inner.Get()) : nullptr;
    }

    ValueKind m_kind = ValueKind::kNone;
    RefPtr<InnerBaseC> m_inner;
};

}  // namespace lumexo
