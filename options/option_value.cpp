/*
 * Holds an option's value as a kind tag plus a shared inner object, and stores it in the registry
 * or in an XML options document. OptionValueC forwards loading and saving to the inner object,
 * whose class decides the text format. The typed getters and setters ask InnerAs for the class
 * that belongs to a kind; on a mismatch the getters answer a neutral value and the setters answer
 * false without converting. A value without an inner object has kind kNone, loads and saves
 * nothing, and reports false for registry calls. A registry load that answers false leaves the
 * previous value in place, so a default set beforehand survives.
 */
#include "options/option_value.h"

#include "options/html_buffer.h"
#include "options/option_registry.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/xml/xml_utilities.h"

namespace lumexo {
namespace {

// Used for both the registry value and the XML element of a pair's second list. The first list
// differs: its registry value has the bare name, while its XML element ends in "On".
constexpr std::u16string_view kOffSuffix = u"Off";

// Matches direct children only and takes the first when an element is repeated. For the name
// "Size" the path is child::options:Size[position()=1].
std::u16string SinglePath(std::u16string_view name) {
    return u"child::options:" + std::u16string(name) + u"[position()=1]";
}

// Has no position filter, because each list item is an element of its own under the same name.
std::u16string ListPath(std::u16string_view name) {
    return u"child::options:" + std::u16string(name);
}

std::u16string Joined(std::u16string_view name, std::u16string_view suffix) {
    return std::u16string(name) + std::u16string(suffix);
}

// The texts of the list elements, in document order, up to the first empty one.
StringList ReadXmlList(const XmlNode& parent, std::u16string_view name) {
    StringList items;
    for (const XmlNode& node : FindNodes(parent, ListPath(name)))
        items.push_back(ReadNodeText(node));
    // A REG_MULTI_SZ list ends at its first empty string, so cutting here gives a list the same
    // limits from XML as from the registry: a, "", b reads as a alone.
    return TruncateAtEmpty(std::move(items));
}

// List items are written as they are: an item holding markup makes the document unreadable,
// which the options file then reports as a failed save.
void WriteXmlList(HtmlBufferC& buffer, std::u16string_view name, const StringList& items) {
    // The elements are written without a prefix but looked up with "options:", so they are found
    // again only if the surrounding document makes that namespace its default.
    const std::u16string element(name);
    for (const auto& item : items)
        buffer.Append(u"<%s>%s</%s>\n", element, item, element);
}

}  // namespace

// The defaults for an inner class without storage of its own: false tells the caller that nothing
// was loaded or saved, and the XML pair below does nothing.
bool InnerBaseC::LoadFromRegistry(HKEY, std::u16string_view) {
    return false;
}

bool InnerBaseC::SaveToRegistry(HKEY, std::u16string_view) {
    return false;
}

void InnerBaseC::ReadXml(const XmlNode&, std::u16string_view) {}

void InnerBaseC::WriteXml(HtmlBufferC&, std::u16string_view) const {}

// Boolean: REG_SZ "1" or "0"; any text whose integer is not 0 reads as true.
bool InnerBoolC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    // A short number needs no more than the fixed buffer. A stored text that does not fit counts
    // as a failed read and keeps the old value.
    const auto text = ReadOptionText(key, valueName, RegistryReadSize::kFixed);
    if (!text)
        return false;
    value = IntegerOfText(*text) != 0;
    return true;
}

bool InnerBoolC::SaveToRegistry(HKEY key, std::u16string_view valueName) {
    return WriteOptionText(key, valueName, Format(u"%d", value ? 1 : 0));
}

void InnerBoolC::ReadXml(const XmlNode& parent, std::u16string_view name) {
    const XmlNode node = FindNode(parent, SinglePath(name));
    // Only the exact text "true" gives true; "1", which is the registry's form, reads as false
    // here. A missing element keeps the value.
    if (node)
        value = ReadNodeText(node) == u"true";
}

void InnerBoolC::WriteXml(HtmlBufferC& buffer, std::u16string_view name) const {
    const std::u16string element(name);
    buffer.Append(u"<%s>%s</%s>\n", element, value ? u"true" : u"false", element);
}

bool InnerIntC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    const auto text = ReadOptionText(key, valueName, RegistryReadSize::kFixed);
    if (!text)
        return false;
    value = IntegerOfText(*text);
    return true;
}

bool InnerIntC::SaveToRegistry(HKEY key, std::u16string_view valueName) {
    return WriteOptionText(key, valueName, Format(u"%d", value));
}

void InnerIntC::ReadXml(const XmlNode& parent, std::u16string_view name) {
    const XmlNode node = FindNode(parent, SinglePath(name));
    if (!node)
        return;
    const std::u16string text = ReadNodeText(node);
    // An element that is present but empty means 0, while a missing one has already returned above
    // with the value unchanged.
    value = text.empty() ? 0 : IntegerOfText(text);
}

void InnerIntC::WriteXml(HtmlBufferC& buffer, std::u16string_view name) const {
    const std::u16string element(name);
    buffer.Append(u"<%s>%d</%s>\n", element, value, element);
}

// Double: "%lf" (six decimals); a stored text that is not a number leaves the value.
bool InnerDoubleC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    const auto text = ReadOptionText(key, valueName, RegistryReadSize::kFixed);
    if (!text)
        return false;
    if (const auto number = ScanDouble(*text))
        value = *number;
    // Answers true once the text could be read, even if no number was found in it, so the result
    // does not prove that the value changed.
    return true;
}

bool InnerDoubleC::SaveToRegistry(HKEY key, std::u16string_view valueName) {
    // Digits past the sixth decimal are lost on saving: 0.1234567 is stored as 0.123457.
    return WriteOptionText(key, valueName, Format(u"%lf", value));
}

void InnerDoubleC::ReadXml(const XmlNode& parent, std::u16string_view name) {
    const XmlNode node = FindNode(parent, SinglePath(name));
    if (!node)
        return;
    const std::u16string text = ReadNodeText(node);
    // Three cases: empty text sets 0.0, text such as "1.5x" gives its leading number 1.5, and text
    // without a leading number keeps the old value.
    if (text.empty())
        value = 0.0;
    else if (const auto number = ScanDouble(text))
        value = *number;
}

void InnerDoubleC::WriteXml(HtmlBufferC& buffer, std::u16string_view name) const {
    const std::u16string element(name);
    buffer.Append(u"<%s>%lf</%s>\n", element, value, element);
}

bool InnerStringC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    // Strings have no length limit here, so a value larger than the first buffer is read again
    // instead of failing.
    auto text = ReadOptionText(key, valueName, RegistryReadSize::kGrowable);
    if (!text)
        return false;
    value = std::move(*text);
    return true;
}

bool InnerStringC::SaveToRegistry(HKEY key, std::u16string_view valueName) {
    return WriteOptionText(key, valueName, value);
}

void InnerStringC::ReadXml(const XmlNode& parent, std::u16string_view name) {
    const XmlNode node = FindNode(parent, SinglePath(name));
    if (node)
        value = ReadNodeText(node);
}

void InnerStringC::WriteXml(HtmlBufferC& buffer, std::u16string_view name) const {
    const std::u16string element(name);
    // Escaping keeps characters such as "&" and "<" in the value from breaking the document's
    // markup.
    buffer.Append(u"<%s>%s</%s>\n", element, EscapeXml(value), element);
}

bool InnerStringListSingleC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    // Reads the raw data because the items are separated by NULs; ReadOptionText would stop at the
    // first NUL and return one item.
    const auto data = ReadOptionData(key, valueName, RegistryReadSize::kGrowable);
    if (!data)
        return false;
    items = FromMultiString(*data);
    return true;
}

bool InnerStringListSingleC::SaveToRegistry(HKEY key, std::u16string_view valueName) {
    // WriteOptionMultiString adds no terminators, so the text from ToMultiString has to bring
    // them.
    return WriteOptionMultiString(key, valueName, ToMultiString(items));
}

// Unlike the single values, a list with no elements in the document becomes empty instead of
// keeping its items. An empty list is written as no element at all, so absence is the only sign of
// it.
void InnerStringListSingleC::ReadXml(const XmlNode& parent, std::u16string_view name) {
    items.clear();
    items = ReadXmlList(parent, name);
}

void InnerStringListSingleC::WriteXml(HtmlBufferC& buffer, std::u16string_view name) const {
    WriteXmlList(buffer, name, items);
}

// A pair is stored as two values; unless both read, neither list changes.
bool InnerStringListDoubleC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    const auto on = ReadOptionData(key, valueName, RegistryReadSize::kGrowable);
    if (!on)
        return false;
    // Both reads finish into locals before either member is assigned, which is what keeps the old
    // pair whole when this second read fails.
    const auto off =
        ReadOptionData(key, Joined(valueName, kOffSuffix), RegistryReadSize::kGrowable);
    if (!off)
        return false;
    first = FromMultiString(*on);
    second = FromMultiString(*off);
    return true;
}

bool InnerStringListDoubleC::SaveToRegistry(HKEY key, std::u16string_view valueName) {
    // The two results are kept in variables so that the second write runs even when the first
    // fails; a single && expression would skip it. After false, one of the two lists may still
    // have been stored.
    const bool firstSaved = WriteOptionMultiString(key, valueName, ToMultiString(first));
    const bool secondSaved =
        WriteOptionMultiString(key, Joined(valueName, kOffSuffix), ToMultiString(second));
    return firstSaved && secondSaved;
}

void InnerStringListDoubleC::ReadXml(const XmlNode& parent, std::u16string_view name) {
    first.clear();
    second.clear();
    // Each list is read on its own, so a document that has only the "Off" elements gives an empty
    // first list and a filled second one.
    first = ReadXmlList(parent, Joined(name, u"On"));
    second = ReadXmlList(parent, Joined(name, kOffSuffix));
}

void InnerStringListDoubleC::WriteXml(HtmlBufferC& buffer, std::u16string_view name) const {
    WriteXmlList(buffer, Joined(name, u"On"), first);
    WriteXmlList(buffer, Joined(name, kOffSuffix), second);
}

// Each constructor must pair its kind with the inner class that the getters and setters request
// for that kind.
OptionValueC::OptionValueC(bool value)
    : m_kind(ValueKind::kBool), m_inner(MakeRef<InnerBoolC>(value)) {}
OptionValueC::OptionValueC(int value)
    : m_kind(ValueKind::kInt), m_inner(MakeRef<InnerIntC>(value)) {}
OptionValueC::OptionValueC(double value)
    : m_kind(ValueKind::kDouble), m_inner(MakeRef<InnerDoubleC>(value)) {}
OptionValueC::OptionValueC(std::u16string value)
    : m_kind(ValueKind::kString), m_inner(MakeRef<InnerStringC>(std::move(value))) {}
// The CommaSeparated wrapper sets this apart from the plain string constructor, so text is split
// into a list only when the caller asks for it.
OptionValueC::OptionValueC(CommaSeparated text)
    : m_kind(ValueKind::kList),
      m_inner(MakeRef<InnerStringListSingleC>(SplitCommaList(text.text))) {}
// Stores the items as given; the cut at the first empty item is made in SetList, not here.
OptionValueC::OptionValueC(StringList items)
    : m_kind(ValueKind::kList), m_inner(MakeRef<InnerStringListSingleC>(std::move(items))) {}
OptionValueC::OptionValueC(StringList first, StringList second)
    : m_kind(ValueKind::kListPair),
      m_inner(MakeRef<InnerStringListDoubleC>(std::move(first), std::move(second))) {}
// The kind is tested on the parameter before the move, so m_kind must stay declared ahead of
// m_inner: members are initialized in declaration order.
OptionValueC::OptionValueC(ValueKind kind, RefPtr<InnerBaseC> inner)
    : m_kind(inner ? kind : ValueKind::kNone), m_inner(std::move(inner)) {}

OptionValueC::~OptionValueC() = default;

void OptionValueC::ReadXml(const XmlNode& parent, std::u16string_view name) {
    if (m_inner)
        m_inner->ReadXml(parent, name);
}

void OptionValueC::WriteXml(HtmlBufferC& buffer, std::u16string_view name) const {
    if (m_inner)
        m_inner->WriteXml(buffer, name);
}

bool OptionValueC::LoadFromRegistry(HKEY key, std::u16string_view valueName) {
    return m_inner && m_inner->LoadFromRegistry(key, valueName);
}

bool OptionValueC::SaveToRegistry(HKEY key, std::u16string_view valueName) const {
    return m_inner && m_inner->SaveToRegistry(key, valueName);
}

bool OptionValueC::LoadFromRegistry(std::u16string_view subKey, std::u16string_view valueName) {
    // If the key cannot be opened, the empty key goes down to the read, which answers nothing, and
    // the result is false. The key stays open until the load has returned.
    const ScopedHKey key = OpenOptionKey(subKey, OptionKeyAccess::kRead);
    return LoadFromRegistry(key.Get(), valueName);
}

bool OptionValueC::SaveToRegistry(std::u16string_view subKey, std::u16string_view valueName) const {
    // Write access creates a missing sub-key, so the first save of an option needs no separate
    // setup.
    const ScopedHKey key = OpenOptionKey(subKey, OptionKeyAccess::kWrite);
    return SaveToRegistry(key.Get(), valueName);
}

bool OptionValueC::AsBool() const {
    const auto* inner = InnerAs<InnerBoolC>(ValueKind::kBool);
    return inner && inner->value;
}

int OptionValueC::AsInt() const {
    const auto* inner = InnerAs<InnerIntC>(ValueKind::kInt);
    return inner ? inner->value : 0;
}

double OptionValueC::AsDouble() const {
    const auto* inner = InnerAs<InnerDoubleC>(ValueKind::kDouble);
    return inner ? inner->value : 0.0;
}

// A single list is also readable as text, joined with commas; a pair and the other kinds give an
// empty string.
std::u16string OptionValueC::AsString() const {
    if (const auto* inner = InnerAs<InnerStringC>(ValueKind::kString))
        return inner->value;
    if (const auto* inner = InnerAs<InnerStringListSingleC>(ValueKind::kList))
        return JoinCommaList(inner->items);
    return {};
}

// The pointer leads into the inner object, so it must not be kept beyond that object's life, and a
// later SetList or SetLists changes what it shows. Null means that the value holds no list, which
// differs from an empty list.
const StringList* OptionValueC::AsList() const {
    if (const auto* inner = InnerAs<InnerStringListSingleC>(ValueKind::kList))
        return &inner->items;
    if (const auto* inner = InnerAs<InnerStringListDoubleC>(ValueKind::kListPair))
        return &inner->first;
    return nullptr;
}

const StringList* OptionValueC::AsSecondList() const {
    const auto* inner = InnerAs<InnerStringListDoubleC>(ValueKind::kListPair);
    return inner ? &inner->second : nullptr;
}

// Writes only into a value that already is a boolean; on another kind it changes nothing and
// answers false. The setters below follow the same rule for their kinds.
bool OptionValueC::SetBool(bool value) {
    auto* inner = InnerAs<InnerBoolC>(ValueKind::kBool);
    if (inner)
        inner->value = value;
    return inner != nullptr;
}

bool OptionValueC::SetInt(int value) {
    auto* inner = InnerAs<InnerIntC>(ValueKind::kInt);
    if (inner)
        inner->value = value;
    return inner != nullptr;
}

bool OptionValueC::SetDouble(double value) {
    auto* inner = InnerAs<InnerDoubleC>(ValueKind::kDouble);
    if (inner)
        inner->value = value;
    return inner != nullptr;
}

bool OptionValueC::SetString(std::u16string value) {
    auto* inner = InnerAs<InnerStringC>(ValueKind::kString);
    if (inner)
        inner->value = std::move(value);
    return inner != nullptr;
}

bool OptionValueC::SetList(StringList items) {
    auto* inner = InnerAs<InnerStringListSingleC>(ValueKind::kList);
    // Cuts at the first empty item, so the stored list matches what a multi-string can hold.
    if (inner)
        inner->items = TruncateAtEmpty(std::move(items));
    return inner != nullptr;
}

bool OptionValueC::SetLists(StringList first, StringList second) {
    auto* inner = InnerAs<InnerStringListDoubleC>(ValueKind::kListPair);
    if (inner) {
        // The lists are cut separately: a, "", b with c, d leaves a in the first and c, d in the
        // second.
        inner->first = TruncateAtEmpty(std::move(first));
        inner->second = TruncateAtEmpty(std::move(second));
    }
    return inner != nullptr;
}

}  // namespace lumexo
