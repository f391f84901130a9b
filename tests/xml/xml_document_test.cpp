/*
 * Exercises XmlDocument and XmlNode from loading to saving: sources and encodings, XPath
 * selection, names, text and attributes, parse failures, external entities, entity expansion and
 * the integrity level at which a file is written. Most tests walk a table of labelled cases, load
 * text with LoadXml, and compare what the nodes or Serialize give back. Saved bytes are often
 * loaded again, since output that cannot be read back counts as a failure. Prefixes used in XPath
 * come from the SelectionNamespaces property, not from the prefixes in the document.
 */
#include "platform/xml/xml_document.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/xml/xml_utilities.h"
#include "tests/support/temp_profile.h"
#include "tests/xml/xml_test_util.h"

namespace lumexo {
namespace {

// The catalog's elements are in a default namespace, which XPath can reach only through a prefix,
// so c is bound to it. One declaration uses single quotes and the other double quotes, and both
// forms must be accepted.
constexpr char16_t kCatalogNamespaces[] =
    u"xmlns:c='urn:lumexo-test:catalog' xmlns:x=\"urn:lumexo-test:extra\"";

// Uses EXPECT because the fatal ASSERT macros need a function returning void. After a failed load
// the caller still gets a document, one without a root element.
std::unique_ptr<XmlDocument> CatalogDocument() {
    auto document = XmlDocument::Create();
    EXPECT_TRUE(document->SetProperty(u"SelectionNamespaces", kCatalogNamespaces));
    EXPECT_TRUE(document->Load(U16(test::XmlDataPath("latin1.xml"))));
    return document;
}

class XmlDocumentTest : public ::testing::Test {
  protected:
    test::TempProfile m_profile;
};

TEST_F(XmlDocumentTest, EverySourceLoadsAndSavesBackByteForByte) {
    const std::string original = test::ReadBytes(test::XmlDataPath("latin1.xml"));
    const struct {
        const char* label;
        std::string url;
    } kCases[] = {
        {"path", test::XmlDataPath("latin1.xml")},
        {"file URL", "file://" + test::XmlDataPath("latin1.xml")},
        {"res URL of the program", "res://" + test::ExecutablePath() + "/catalog.xml"},
        {"res URL of a module file", "res://" + test::ResourceModulePath() + "/catalog.xml"},
    };
    // Each pass writes to the same saved.xml, so from the second case on the save replaces an
    // existing file.
    for (const auto& c : kCases) {
        auto document = XmlDocument::Create();
        ASSERT_TRUE(document->Load(U16(c.url)))
            << c.label << ": " << U8(document->parseError().reason);
        EXPECT_EQ(document->readyState(), XmlReadyState::kCompleted) << c.label;
        EXPECT_EQ(document->parseError().errorCode, 0) << c.label;
        XmlNode root = document->DocumentElement();
        EXPECT_EQ(root.Name(), u"catalog") << c.label;
        EXPECT_EQ(root.GetAttribute(u"name"), std::u16string(u"Caf\u00e9")) << c.label;
        // Compares whole files, so the declaration, the white space and the encoded bytes must all
        // survive the round trip, not just the tree.
        EXPECT_EQ(document->Serialize(), original) << c.label;

        const std::string saved = m_profile.path() + "/saved.xml";
        ASSERT_TRUE(document->Save(U16(saved))) << c.label;
        EXPECT_EQ(test::ReadBytes(saved), original) << c.label;
    }
}

TEST_F(XmlDocumentTest, SavingWritesTheDeclaredEncoding) {
    // In the first row U+00E9 and U+00FC exist in ISO-8859-1 and become the single bytes E9 and
    // FC, while U+20AC does not and becomes &#8364;, the decimal form of 0x20AC. Every expected
    // output ends in a newline, and a declaration gets a line of its own. The last literal is
    // split after \xBD because the 9 that follows would otherwise be read as part of the hex
    // escape.
    const struct {
        const char* label;
        std::u16string text;
        std::string saved;
    } kCases[] = {
        {"ISO-8859-1: Latin letters as one byte, others as references",
         u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a b=\"\u00e9\">\u00fc\u20ac</a>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a b=\"\xE9\">\xFC&#8364;</a>\n"},
        {"UTF-8 declared", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00e9</a>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xC3\xA9</a>\n"},
        {"no encoding declared means UTF-8", u"<?xml version=\"1.0\"?><a>\u00e9</a>",
         "<?xml version=\"1.0\"?>\n<a>\xC3\xA9</a>\n"},
        {"no declaration stays without one", u"<a>\u00e9</a>", "<a>\xC3\xA9</a>\n"},
        {"text escaped where needed", u"<a q='&quot;&amp;'>&lt;&gt;&amp;</a>",
         "<a q=\"&quot;&amp;\">&lt;&gt;&amp;</a>\n"},
        {"a processing instruction named like a declaration adds none",
         u"<?xml-stylesheet href=\"s.css\"?><a>\u00e9</a>",
         "<?xml-stylesheet href=\"s.css\"?>\n<a>\xC3\xA9</a>\n"},
        // Its "encoding" names nothing; taken for the declared one it went into a declaration
        // that no parser reads.
        {"a processing instruction's encoding is not the document's",
         u"<?xmlv encoding=\"UTF-16BE\ufffd9-1\"?><a/>",
         "<?xmlv encoding=\"UTF-16BE\xEF\xBF\xBD"
         "9-1\"?>\n<a/>\n"},
    };
    for (const auto& c : kCases) {
        auto document = XmlDocument::Create();
        ASSERT_TRUE(document->LoadXml(c.text))
            << c.label << ": " << U8(document->parseError().reason);
        EXPECT_EQ(document->Serialize(), c.saved) << c.label;
        // What was saved loads back to a document that saves the same bytes.
        auto reloaded = XmlDocument::Create();
        const std::string& saved = c.saved;
        ASSERT_TRUE(reloaded->LoadBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()), u"x"))
            << c.label;
        // A second save must change nothing: the newlines and references added by the first one
        // may not pile up or be escaped again.
        EXPECT_EQ(reloaded->Serialize(), c.saved) << c.label;
    }
}

TEST_F(XmlDocumentTest, CharactersTheEncodingLacksOutsideTextCannotBeSaved) {
    // XML has character references only in text and attribute values. In names, comments and CDATA
    // sections the characters &#8364; would stand for themselves, so U+20AC cannot be expressed
    // there and the save has to fail.
    const struct {
        const char* label;
        std::u16string text;
        bool saves;
    } kCases[] = {
        {"in text: a character reference", u"<a>\u20ac</a>", true},
        {"in an attribute value: a character reference", u"<a b='\u20ac'/>", true},
        {"in an element name", u"<a\u20ac/>", false},
        {"in an attribute name", u"<a b\u20ac='1'/>", false},
        {"in a comment", u"<a><!--\u20ac--></a>", false},
        {"in a CDATA section", u"<a><![CDATA[\u20ac]]></a>", false},
        {"in a comment before the root", u"<!--\u20ac--><a/>", false},
    };
    for (const auto& c : kCases) {
        auto document = XmlDocument::Create();
        ASSERT_TRUE(document->LoadXml(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + c.text))
            << c.label;
        // Serialize and Save must agree, so a document that cannot be turned into bytes is not
        // reported as written either.
        EXPECT_EQ(document->Serialize().has_value(), c.saves) << c.label;
        EXPECT_EQ(document->Save(U16(m_profile.path() + "/out.xml")), c.saves) << c.label;
        // The same document declared UTF-8 always saves.
        ASSERT_TRUE(document->LoadXml(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + c.text))
            << c.label;
        EXPECT_TRUE(document->Serialize().has_value()) << c.label;
    }
}

// A document is saved in the encoding it declares only when what is written loads again; the
// parser misreads the little-endian four-byte forms, so those documents are refused.
TEST_F(XmlDocumentTest, UnicodeEncodingsSaveOnlyWhatLoadsAgain) {
    // UTF-32 without a byte order is refused like the little-endian names, while plain UCS-4 is
    // accepted. The lower-case utf-32le row shows that the spelling of the name must not change
    // the answer.
    const struct {
        const char* encoding;
        bool saves;
    } kCases[] = {
        {"UTF-8", true},   {"UTF-16", true},    {"UTF-16LE", true},  {"UTF-16BE", true},
        {"UCS-2", true},   {"UCS-4", true},     {"UCS-4BE", true},   {"UTF-32BE", true},
        {"UTF-32", false}, {"UTF-32LE", false}, {"utf-32le", false}, {"UCS-4LE", false},
    };
    for (const auto& c : kCases) {
        auto document = XmlDocument::Create();
        // Characters beyond ASCII stand both in the attribute name and in the text, so a wrong
        // byte order or character width cannot go unnoticed. The text is handed over as UTF-16
        // whatever encoding it declares.
        ASSERT_TRUE(document->LoadXml(u"<?xml version=\"1.0\" encoding=\"" + U16(c.encoding) +
                                      u"\"?><toolband x\u00e9=\"1\">\u20ac</toolband>"))
            << c.encoding;
        const std::optional<std::string> saved = document->Serialize();
        EXPECT_EQ(saved.has_value(), c.saves) << c.encoding;
        EXPECT_EQ(document->Save(U16(m_profile.path() + "/out.xml")), c.saves) << c.encoding;
        // A refused document leaves no bytes to load again; the refusal itself was checked just
        // above.
        if (!saved)
            continue;
        auto reloaded = XmlDocument::Create();
        ASSERT_TRUE(reloaded->LoadBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(saved->data()), saved->size()), u"x"))
            << c.encoding << ": " << U8(reloaded->parseError().reason);
        // Looking the attribute up by its non-ASCII name proves that the name was decoded
        // correctly, not merely that the bytes parsed.
        EXPECT_EQ(reloaded->DocumentElement().GetAttribute(u"x\u00e9"), u"1") << c.encoding;
    }
}

// "iso88591-1" reaches the system's converter, which loses characters it lacks in an attribute
// value instead of writing them as references: such a document is refused, never saved short.
TEST_F(XmlDocumentTest, WhatIsSavedReadsBackWithEveryCharacterOrIsRefused) {
    // The value is 47 characters long: 45 times U+FFFD, then two ASCII letters at the end that
    // show whether the tail survived.
    const std::u16string value = std::u16string(45, u'\ufffd') + u"uo";
    auto document = XmlDocument::Create();
    ASSERT_TRUE(document->LoadXml(u"<?xml version=\"1.0\" encoding=\"iso88591-1\"?><a b=\"" +
                                  value + u"\">text</a>"));
    const std::optional<std::string> saved = document->Serialize();
    // Both outcomes pass: refusing ends the test here, and saving is accepted only if the value
    // reads back whole. What fails is a save that dropped characters.
    if (!saved)
        return;
    auto again = XmlDocument::Create();
    ASSERT_TRUE(again->LoadBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(saved->data()), saved->size()), u"saved"));
    EXPECT_EQ(ReadAttribute(again->DocumentElement(), u"b"), value) << *saved;
}

// Nothing was ever loaded here, so the state is kUninitialized. A document whose load failed
// reports kCompleted instead, although neither has a root element.
TEST_F(XmlDocumentTest, EmptyDocumentHasNothingToSave) {
    auto document = XmlDocument::Create();
    EXPECT_EQ(document->readyState(), XmlReadyState::kUninitialized);
    EXPECT_FALSE(document->DocumentElement());
    EXPECT_FALSE(document->Serialize().has_value());
    EXPECT_FALSE(document->Save(U16(m_profile.path() + "/empty.xml")));
    EXPECT_FALSE(document->SelectSingleNode(u"/*"));
}

TEST_F(XmlDocumentTest, FlagsAndProperties) {
    auto document = XmlDocument::Create();
    // A new document has all three flags on, so a caller who wants no validation must turn it off
    // before loading.
    EXPECT_TRUE(document->async());
    EXPECT_TRUE(document->validateOnParse());
    EXPECT_TRUE(document->resolveExternals());
    document->SetAsync(false);
    document->SetValidateOnParse(false);
    document->SetResolveExternals(false);
    EXPECT_FALSE(document->async());
    EXPECT_FALSE(document->validateOnParse());
    EXPECT_FALSE(document->resolveExternals());

    const struct {
        const char* label;
        std::u16string name;
        std::u16string value;
        bool accepted;
    } kCases[] = {
        {"XPath", u"SelectionLanguage", u"XPath", true},
        {"XSL patterns are not offered", u"SelectionLanguage", u"XSLPattern", false},
        {"two prefixes", u"SelectionNamespaces", kCatalogNamespaces, true},
        {"none", u"SelectionNamespaces", u"", true},
        {"a default declaration", u"SelectionNamespaces", u"xmlns='urn:a' xmlns:b='urn:b'", true},
        {"spaces around =", u"SelectionNamespaces", u"  xmlns:a = 'urn:a'  ", true},
        {"unquoted", u"SelectionNamespaces", u"xmlns:a=urn:a", false},
        {"unterminated", u"SelectionNamespaces", u"xmlns:a='urn:a", false},
        {"not a declaration", u"SelectionNamespaces", u"ns:a='urn:a'", false},
        {"empty prefix", u"SelectionNamespaces", u"xmlns:='urn:a'", false},
        {"prefix that is no name", u"SelectionNamespaces", u"xmlns:1a='urn:a'", false},
        {"unknown property", u"ServerHTTPRequest", u"true", false},
    };
    for (const auto& c : kCases) {
        // Puts a known binding in place before each row, so that a refused value can be seen to
        // leave the earlier one in force rather than clearing it.
        EXPECT_TRUE(document->SetProperty(u"SelectionNamespaces", u"xmlns:keep='urn:keep'"));
        EXPECT_EQ(document->SetProperty(c.name, c.value), c.accepted) << c.label;
        // For the other property names only the accept or refuse result is checked in the loop.
        if (c.name == u"SelectionNamespaces") {
            EXPECT_EQ(document->GetProperty(c.name),
                      c.accepted ? c.value : u"xmlns:keep='urn:keep'")
                << c.label;
        }
    }
    // The refused XSLPattern row must not have changed the language.
    EXPECT_EQ(document->GetProperty(u"SelectionLanguage"), std::u16string(u"XPath"));
}

TEST_F(XmlDocumentTest, XPathSelectsWithTheBoundPrefixes) {
    auto document = CatalogDocument();
    XmlNode root = document->SelectSingleNode(u"/c:catalog");
    ASSERT_TRUE(root);
    // The same element reached by XPath and by DocumentElement compares equal, so node equality
    // does not depend on how a node was found.
    EXPECT_EQ(root, document->DocumentElement());

    // Valid tells a bad expression from one that matches nothing: the unprefixed item gives an
    // empty list, while z:item, count() and the syntax error give no list at all. Relative
    // expressions start at the catalog element, those with a leading slash at the document.
    const struct {
        const char* label;
        std::u16string xpath;
        bool valid;
        std::vector<std::u16string> names;
    } kCases[] = {
        {"element children", u"child::*", true, {u"item", u"item", u"empty"}},
        {"predicate", u"c:item[@id='2']", true, {u"item"}},
        {"prefixed attribute", u"c:item/@x:kind", true, {u"x:kind"}},
        {"text and comments", u"/comment() | c:empty/text()", true, {u"#comment"}},
        {"descendants from the document", u"//c:item", true, {u"item", u"item"}},
        {"unprefixed names are in no namespace", u"item", true, {}},
        {"unbound prefix", u"z:item", false, {}},
        {"not a node set", u"count(c:item)", false, {}},
        {"syntax error", u"c:item[", false, {}},
    };
    for (const auto& c : kCases) {
        auto nodes = root.SelectNodes(c.xpath);
        ASSERT_EQ(nodes.has_value(), c.valid) << c.label;
        if (!nodes)
            continue;
        std::vector<std::u16string> names;
        for (const XmlNode& node : *nodes)
            names.push_back(node.Name());
        EXPECT_EQ(names, c.names) << c.label;
        // SelectSingleNode has no separate answer for a bad expression: it gives an empty node
        // both then and when nothing matches.
        EXPECT_EQ(static_cast<bool>(root.SelectSingleNode(c.xpath)), !c.names.empty()) << c.label;
    }
    // Prefixes bound after loading apply to the next selection.
    ASSERT_TRUE(
        document->SetProperty(u"SelectionNamespaces", u"xmlns:k='urn:lumexo-test:catalog'"));
    EXPECT_TRUE(document->SelectSingleNode(u"/k:catalog/k:empty"));
    // Setting the property replaces the whole list, so c is unbound from here on and its use is an
    // error rather than an empty result.
    EXPECT_FALSE(document->SelectNodes(u"/c:catalog").has_value());
}

TEST_F(XmlDocumentTest, ChildElementsAreWhatChildStarSelects) {
    auto document = XmlDocument::Create();
    ASSERT_TRUE(
        document->LoadXml(u"<?xml version='1.0'?><!--before--><r xmlns:p='urn:p'>text<a/>"
                          u"<!--c--><p:b><c/>t</p:b><?pi x?><![CDATA[d]]><e/></r>"));
    // Comparing names is enough to compare nodes here, because no two elements in this document
    // share a name.
    auto names = [](const std::vector<XmlNode>& nodes) {
        std::vector<std::u16string> result;
        for (const XmlNode& node : nodes)
            result.push_back(node.Name());
        return result;
    };
    auto all = document->SelectNodes(u"//node()");
    ASSERT_TRUE(all.has_value());
    std::vector<XmlNode> nodes = *all;
    // The expression //node() selects what lies below the document but not the document node
    // itself, so that one is added by hand. The list then holds text, comments, a processing
    // instruction and CDATA, for which the three ways must agree on finding no children.
    nodes.push_back(document->AsNode());
    for (const XmlNode& node : nodes) {
        auto selected = node.SelectNodes(u"child::*");
        ASSERT_TRUE(selected.has_value()) << U8(node.Name());
        EXPECT_EQ(names(node.ChildElements()), names(*selected)) << U8(node.Name());
        std::vector<XmlNode> walked;
        // Walks from the first child element through its siblings, which has to step over the
        // text, comment and other nodes in between.
        for (XmlNode child = node.FirstChildElement(); child; child = child.NextSiblingElement())
            walked.push_back(child);
        EXPECT_EQ(names(walked), names(*selected)) << U8(node.Name());
    }
    EXPECT_FALSE(document->SelectSingleNode(u"/r/a").FirstChildElement());
    EXPECT_FALSE(document->AsNode().NextSiblingElement());
    // The c element is missing from the list because it is a child of p:b, not of the root.
    EXPECT_EQ(names(document->DocumentElement().ChildElements()),
              (std::vector<std::u16string>{u"a", u"p:b", u"e"}));
    // A default-constructed node stands for no node, and every navigation call on it must give an
    // empty result.
    EXPECT_TRUE(XmlNode().ChildElements().empty());
    EXPECT_FALSE(XmlNode().FirstChildElement());
    EXPECT_FALSE(XmlNode().NextSiblingElement());
}

TEST_F(XmlDocumentTest, LocalNamesAndNamespaces) {
    auto document = XmlDocument::Create();
    // Bound before loading here, while the XPath test rebinds after it; both orders work. The
    // document writes e without a prefix, yet d:e finds it because matching goes by namespace URI.
    ASSERT_TRUE(document->SetProperty(u"SelectionNamespaces", u"xmlns:d='urn:d' xmlns:p='urn:p'"));
    ASSERT_TRUE(
        document->LoadXml(u"<d:r xmlns:d='urn:d'><e xmlns='urn:d' a='1'/><p:f "
                          u"xmlns:p='urn:p' p:b='2'/><g/>text</d:r>"));
    // A default namespace covers elements but not attributes, so e is in urn:d while its
    // unprefixed attribute a is in none.
    const struct {
        const char* label;
        std::u16string xpath;
        std::u16string localName;
        std::u16string namespaceUri;
    } kCases[] = {
        {"prefixed element", u"/d:r", u"r", u"urn:d"},
        {"element in a default namespace", u"/d:r/d:e", u"e", u"urn:d"},
        {"unprefixed attribute: no namespace", u"/d:r/d:e/@a", u"a", u""},
        {"prefixed attribute", u"/d:r/p:f/@p:b", u"b", u"urn:p"},
        {"element in no namespace", u"/d:r/g", u"g", u""},
        {"text has neither", u"/d:r/text()", u"", u""},
        {"the document has neither", u"/", u"", u""},
    };
    for (const auto& c : kCases) {
        XmlNode node = document->SelectSingleNode(c.xpath);
        ASSERT_TRUE(node) << c.label;
        EXPECT_EQ(node.LocalName(), c.localName) << c.label;
        EXPECT_EQ(node.NamespaceUri(), c.namespaceUri) << c.label;
    }
    EXPECT_EQ(XmlNode().LocalName(), u"");
    EXPECT_EQ(XmlNode().NamespaceUri(), u"");
}

// The UTF-8 reading answers what the UTF-16 one does, whether the value is kept as one run of
// text or has to be put together from entity references.
TEST_F(XmlDocumentTest, AttributesReadAsUtf8AgreeWithUtf16) {
    auto document = XmlDocument::Create();
    document->SetValidateOnParse(false);  // the DTD declares entities only
    ASSERT_TRUE(document->LoadXml(
        u"<!DOCTYPE r [<!ENTITY who 'world'>]>"
        u"<r xmlns:x='urn:x' plain='text' empty='' latin='Caf\u00e9' ref='&#x20AC;' amp='a&amp;b'"
        u" entity='hello &who;!' x:q='prefixed'/>"));
    XmlNode root = document->DocumentElement();
    // The near misses guard against loose comparisons: plai and plainer would match if only a
    // common start were compared. The name with a zero is built with an explicit length of 6,
    // because a comparison that stops at the zero would take it for plain.
    const struct {
        const char* label;
        std::u16string name;
        std::optional<std::u16string> value;
    } kCases[] = {
        {"plain", u"plain", u"text"},
        {"empty", u"empty", u""},
        {"non-ASCII", u"latin", u"Caf\u00e9"},
        {"character reference", u"ref", u"\u20AC"},
        {"predefined entity", u"amp", u"a&b"},
        {"declared entity", u"entity", u"hello world!"},
        {"prefixed", u"x:q", u"prefixed"},
        {"the prefix is part of the name", u"q", std::nullopt},
        {"a namespace declaration", u"xmlns:x", u"urn:x"},
        {"absent", u"missing", std::nullopt},
        {"case matters", u"PLAIN", std::nullopt},
        {"a name the attribute's starts with", u"plai", std::nullopt},
        {"a name that starts with the attribute's", u"plainer", std::nullopt},
        {"a name holding a zero", std::u16string(u"plain\0", 6), std::nullopt},
    };
    // One buffer with old content serves all the rows, so nothing left in it may show up in a
    // later answer.
    std::string buffer = "left over";
    for (const auto& c : kCases) {
        EXPECT_EQ(root.GetAttribute(c.name), c.value) << c.label;
        std::optional<std::string_view> utf8 = root.GetAttributeUtf8(U8(c.name), buffer);
        ASSERT_EQ(utf8.has_value(), c.value.has_value()) << c.label;
        if (utf8) {
            // Compared before the next row, since that call is given the same buffer and may
            // overwrite what this view refers to.
            EXPECT_EQ(std::string(*utf8), U8(*c.value)) << c.label;
        }
    }
    EXPECT_FALSE(XmlNode().GetAttributeUtf8("plain", buffer).has_value());
    // The document node is not an element, so it has no attributes to offer, even though its root
    // does have one called plain.
    EXPECT_FALSE(document->AsNode().GetAttributeUtf8("plain", buffer).has_value());
}

TEST_F(XmlDocumentTest, NamesAndTextOfEachKindOfNode) {
    auto document = XmlDocument::Create();
    ASSERT_TRUE(document->SetProperty(u"SelectionNamespaces", u"xmlns:p='urn:p'"));
    document->SetValidateOnParse(false);  // the DTD declares entities only
    ASSERT_TRUE(document->LoadXml(
        u"<!DOCTYPE r [<!ENTITY who 'world'><!ENTITY greeting 'hello &who;'>]>"
        u"<r a='&greeting;!'><!--note--><?target data?>one <![CDATA[<two>]]> &greeting;"
        u"<p:e xmlns:p='urn:p'>three</p:e></r>"));
    // The root's text joins the pieces in document order: "one ", then <two>, a space, hello world
    // from the nested entities, and three from the child element. The comment and the processing
    // instruction add nothing to it, though each has text of its own. The last two rows show that
    // a CDATA section stays a separate node from the text before it.
    const struct {
        const char* label;
        std::u16string xpath;
        std::u16string name;
        std::u16string text;
        XmlNodeType type;
    } kCases[] = {
        {"document", u"/", u"#document", u"one <two> hello worldthree", XmlNodeType::kDocument},
        {"element", u"/r", u"r", u"one <two> hello worldthree", XmlNodeType::kElement},
        {"prefixed element", u"/r/p:e", u"p:e", u"three", XmlNodeType::kElement},
        {"attribute with entities", u"/r/@a", u"a", u"hello world!", XmlNodeType::kAttribute},
        {"comment", u"/r/comment()", u"#comment", u"note", XmlNodeType::kComment},
        {"processing instruction", u"/r/processing-instruction()", u"target", u"data",
         XmlNodeType::kProcessingInstruction},
        {"text", u"/r/text()[1]", u"#text", u"one ", XmlNodeType::kText},
        {"CDATA", u"/r/text()[2]", u"#cdata-section", u"<two>", XmlNodeType::kCData},
    };
    for (const auto& c : kCases) {
        XmlNode node = document->SelectSingleNode(c.xpath);
        ASSERT_TRUE(node) << c.label;
        EXPECT_EQ(node.Name(), c.name) << c.label;
        EXPECT_EQ(node.Text(), c.text) << c.label;
        EXPECT_EQ(node.type(), c.type) << c.label;
    }
    // Reads on an absent node give empty values, and writes and selections report failure, so
    // callers may chain calls without checking each step.
    XmlNode none;
    EXPECT_EQ(none.Name(), u"");
    EXPECT_EQ(none.Text(), u"");
    EXPECT_FALSE(none.GetAttribute(u"a").has_value());
    EXPECT_FALSE(none.SetAttribute(u"a", u"b"));
    EXPECT_FALSE(none.SelectNodes(u"*").has_value());
}

TEST_F(XmlDocumentTest, AttributesReadAndWritten) {
    auto document = CatalogDocument();
    XmlNode item = document->SelectSingleNode(u"/c:catalog/c:item[@id='1']");
    ASSERT_TRUE(item);
    EXPECT_EQ(item.GetAttribute(u"id"), std::u16string(u"1"));
    EXPECT_EQ(item.GetAttribute(u"x:kind"), std::u16string(u"plain"));
    // The prefix is part of the name being looked up, so kind does not find x:kind; and names are
    // case-sensitive, so ID does not find id.
    EXPECT_FALSE(item.GetAttribute(u"kind").has_value());
    EXPECT_FALSE(item.GetAttribute(u"ID").has_value());
    XmlNode root = document->DocumentElement();
    // Namespace declarations can be read like attributes, but the xmlns:y row below shows that
    // they cannot be written this way.
    EXPECT_EQ(root.GetAttribute(u"xmlns"), std::u16string(u"urn:lumexo-test:catalog"));
    EXPECT_EQ(root.GetAttribute(u"xmlns:x"), std::u16string(u"urn:lumexo-test:extra"));
    EXPECT_FALSE(root.GetAttribute(u"xmlns:y").has_value());

    // The rows act on the same element one after another, and the serialized tag below shows their
    // combined effect. The item was selected by its old id, but the node stays usable after id
    // becomes 10.
    const struct {
        const char* label;
        std::u16string name;
        std::u16string value;
        bool accepted;
    } kCases[] = {
        {"replace", u"id", u"10", true},
        {"add", u"disabled", u"1", true},
        {"add with markup characters", u"note", u"a<b & \"c\"", true},
        {"replace a prefixed one", u"x:kind", u"fancy", true},
        {"add a prefixed one", u"x:extra", u"yes", true},
        {"a name beyond ASCII", u"n\u00e9", u"\u00fc", true},
        {"unbound prefix", u"z:kind", u"v", false},
        {"not a name", u"1st", u"v", false},
        {"empty name", u"", u"v", false},
        {"namespace declaration", u"xmlns:y", u"urn:y", false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(item.SetAttribute(c.name, c.value), c.accepted) << c.label;
        if (c.accepted) {
            EXPECT_EQ(item.GetAttribute(c.name), c.value) << c.label;
        } else {
            // A refused name must leave nothing behind, not even an attribute with an empty value.
            EXPECT_FALSE(item.GetAttribute(c.name).has_value()) << c.label;
        }
    }
    auto saved = document->Serialize();
    ASSERT_TRUE(saved.has_value());
    // Replaced attributes keep their place and new ones follow in the order they were added.
    // Markup characters are escaped, and the two letters beyond ASCII appear as the single bytes
    // E9 and FC of the document's own encoding.
    EXPECT_NE(saved->find("<item id=\"10\" x:kind=\"fancy\" disabled=\"1\" "
                          "note=\"a&lt;b &amp; &quot;c&quot;\" x:extra=\"yes\" "
                          "n\xE9=\"\xFC\">"),
              std::string::npos)
        << *saved;
    // Attributes belong to elements only.
    XmlNode text = document->SelectSingleNode(u"/c:catalog/c:item/text()");
    ASSERT_TRUE(text);
    EXPECT_FALSE(text.SetAttribute(u"a", u"b"));
    EXPECT_FALSE(text.GetAttribute(u"a").has_value());
}

TEST_F(XmlDocumentTest, DocumentsThatDoNotParseLeaveTheDocumentEmpty) {
    const struct {
        const char* label;
        std::u16string text;
    } kCases[] = {
        {"nothing", u""},
        {"text only", u"just text"},
        {"unclosed", u"<a>"},
        {"mismatched", u"<a></b>"},
        {"two roots", u"<a/><b/>"},
        {"undeclared prefix", u"<p:a/>"},
        {"undeclared entity", u"<a>&nope;</a>"},
        {"invalid character reference", u"<a>&#0;</a>"},
    };
    for (const auto& c : kCases) {
        // Starts from a loaded catalog, so the checks below prove that a failed load discards the
        // old tree instead of leaving it to be mistaken for the new one.
        auto document = CatalogDocument();
        ASSERT_TRUE(document->DocumentElement());
        EXPECT_FALSE(document->LoadXml(c.text)) << c.label;
        EXPECT_FALSE(document->DocumentElement()) << c.label;
        EXPECT_NE(document->parseError().errorCode, 0) << c.label;
        EXPECT_FALSE(document->parseError().reason.empty()) << c.label;
        // The state says that loading has ended, not that it succeeded; success has to be read
        // from the return value or from parseError.
        EXPECT_EQ(document->readyState(), XmlReadyState::kCompleted) << c.label;
    }
    auto document = XmlDocument::Create();
    EXPECT_FALSE(document->Load(U16(m_profile.path() + "/absent.xml")));
    // A source that cannot be read is reported through parseError as well, with code -1 and the
    // URL that was asked for.
    EXPECT_EQ(document->parseError().errorCode, -1);
    EXPECT_EQ(document->parseError().url, U16(m_profile.path() + "/absent.xml"));
    EXPECT_FALSE(document->Load(u"http://127.0.0.1:9/layout.xml"));
}

TEST_F(XmlDocumentTest, ValidationUsesTheInternalSubsetOnly) {
    const std::u16string valid = u"<!DOCTYPE r [<!ELEMENT r (i*)><!ELEMENT i EMPTY>]><r><i/></r>";
    const std::u16string invalid = u"<!DOCTYPE r [<!ELEMENT r (i*)><!ELEMENT i EMPTY>]><r><j/></r>";
    const std::u16string noDtd = u"<r><j/></r>";
    // The invalid text is well formed but holds a j where only i elements are allowed, so
    // validation alone decides whether it loads. Without a DTD there are no rules to break, and
    // the document loads even when validating.
    const struct {
        const char* label;
        const std::u16string& text;
        bool validate;
        bool loads;
    } kCases[] = {
        {"valid, validating", valid, true, true},
        {"invalid, validating", invalid, true, false},
        {"invalid, not validating", invalid, false, true},
        {"no DTD, validating", noDtd, true, true},
    };
    for (const auto& c : kCases) {
        auto document = XmlDocument::Create();
        document->SetValidateOnParse(c.validate);
        EXPECT_EQ(document->LoadXml(c.text), c.loads) << c.label;
    }
}

// A listening socket on 127.0.0.1 that tells whether anybody connected.
class Listener {
  public:
    // The address keeps port 0, which lets the system pick a free one; getsockname then reads back
    // the choice. If any step fails the port stays 0, and the test has to check for that before
    // relying on the listener.
    Listener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_socket, 4) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~Listener() {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port() const { return m_port; }
    // A waiting connection makes a listening socket readable without being accepted, so asking
    // once afterwards is enough. The call waits up to 50 milliseconds, and a poll error counts as
    // no connection.
    bool SomebodyConnected() const {
        pollfd entry{m_socket, POLLIN, 0};
        return ::poll(&entry, 1, 50) > 0;
    }

  private:
    int m_socket = -1;
    int m_port = 0;
};

TEST_F(XmlDocumentTest, ExternalsAreNeverReadWhateverTheFlags) {
    const std::string secretPath = m_profile.path() + "/secret.txt";
    test::WriteBytes(secretPath, "SECRET");
    const std::string dtdPath = m_profile.path() + "/external.dtd";
    // This entity carries the marker word itself, so expanding &fromDtd; from the external file
    // would put SECRET into the text.
    test::WriteBytes(dtdPath, "<!ENTITY fromDtd 'SECRET'>");
    Listener listener;
    // Without a listening port the final check for connections would pass without proving
    // anything.
    ASSERT_NE(listener.port(), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(listener.port());

    const struct {
        const char* label;
        std::string text;
    } kCases[] = {
        {"external entity from a file",
         "<!DOCTYPE r [<!ENTITY s SYSTEM 'file://" + secretPath + "'>]><r>&s;</r>"},
        {"external entity over http",
         "<!DOCTYPE r [<!ENTITY s SYSTEM '" + http + "/s.txt'>]><r>&s;</r>"},
        {"external DTD from a file",
         "<!DOCTYPE r SYSTEM 'file://" + dtdPath + "'><r>&fromDtd;</r>"},
        {"external DTD over http", "<!DOCTYPE r SYSTEM '" + http + "/x.dtd'><r>&fromDtd;</r>"},
        {"parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM 'file://" + dtdPath + "'> %p;]><r>&fromDtd;</r>"},
    };
    for (const auto& c : kCases) {
        // The three low bits of the counter run through all eight combinations of the flags. With
        // 5, for example, async and external resolution are on and validation is off.
        for (int flags = 0; flags < 8; ++flags) {
            auto document = XmlDocument::Create();
            document->SetAsync(flags & 1);
            document->SetValidateOnParse(flags & 2);
            document->SetResolveExternals(flags & 4);
            const std::string where = std::string(c.label) + " flags " + std::to_string(flags);
            // Refusing the document is acceptable too; what matters is that an accepted one does
            // not contain the file's content.
            if (document->LoadXml(U16(c.text))) {
                EXPECT_EQ(document->DocumentElement().Text().find(u"SECRET"), std::u16string::npos)
                    << where;
                auto saved = document->Serialize();
                ASSERT_TRUE(saved.has_value()) << where;
                // The search is case-sensitive, so the file name secret.txt, which may be written
                // out again with the document type, is not mistaken for the content.
                EXPECT_EQ(saved->find("SECRET"), std::string::npos) << where;
            }
        }
    }
    // Asked once after all the loads, since a connection made during any of them would still be
    // waiting.
    EXPECT_FALSE(listener.SomebodyConnected());
}

TEST_F(XmlDocumentTest, EntityExpansionIsBounded) {
    std::u16string text = u"<!DOCTYPE r [<!ENTITY a0 'lollollollollollollollollollol'>";
    // Each entity refers ten times to the one before it, so a11 stands for 10 to the power of 11
    // copies of a0 although the document itself stays small.
    for (int level = 1; level < 12; ++level) {
        std::u16string entity = u"<!ENTITY a" + U16(std::to_string(level)) + u" '";
        for (int i = 0; i < 10; ++i)
            entity += u"&a" + U16(std::to_string(level - 1)) + u";";
        text += entity + u"'>";
    }
    text += u"]><r>&a11;</r>";
    auto document = XmlDocument::Create();
    // The parser may refuse the document; if it takes it, reading the text must stay bounded.
    if (document->LoadXml(text)) {
        // The limit is 67,108,864 UTF-16 units, far below what full expansion would produce.
        EXPECT_LE(document->DocumentElement().Text().size(), 64u * 1024 * 1024);
    }
}

// At low integrity a save writes only inside the low folders and never through a link planted
// there; at medium it writes where the user may. Every refusal leaves the victim untouched.
TEST_F(XmlDocumentTest, SaveHonoursTheIntegrityLevel) {
    const std::string low = m_profile.path() + "/Temp/Low";
    ASSERT_TRUE(MakeDirectories(low, 0700));
    const std::string victim = m_profile.path() + "/victim.txt";
    const std::string kept = "the user's own file";
    // The two links lead out of the low folder in different ways: link.xml points straight at the
    // victim, while up points at the profile root, so that low/up/victim.txt names the victim
    // through a linked folder.
    ASSERT_EQ(::symlink(victim.c_str(), (low + "/link.xml").c_str()), 0);
    ASSERT_EQ(::symlink(m_profile.path().c_str(), (low + "/up").c_str()), 0);
    const std::string other = m_profile.path() + "/other.txt";

    // The profile root appears twice with the same path, refused at low and allowed at medium, so
    // the level alone accounts for the difference.
    struct {
        const char* label;
        IntegrityLevel level;
        std::string path;
        bool saves;
    } kCases[] = {
        {"low, inside its folder", IntegrityLevel::kLow, low + "/ok.xml", true},
        {"low, the profile root", IntegrityLevel::kLow, m_profile.path() + "/out.xml", false},
        {"low, onto the victim", IntegrityLevel::kLow, victim, false},
        {"low, through a planted symbolic link", IntegrityLevel::kLow, low + "/link.xml", false},
        {"low, through a linked folder", IntegrityLevel::kLow, low + "/up/victim.txt", false},
        {"low, through a planted hard link", IntegrityLevel::kLow, low + "/hard.xml", false},
        {"medium, the profile root", IntegrityLevel::kMedium, m_profile.path() + "/out.xml", true},
    };
    auto document = XmlDocument::Create();
    ASSERT_TRUE(document->LoadXml(u"<r>saved</r>"));
    for (const auto& c : kCases) {
        // Both files are rewritten before each case, so damage done by one row cannot be blamed on
        // a later one.
        test::WriteBytes(victim, kept);
        test::WriteBytes(other, kept);
        ::unlink((low + "/hard.xml").c_str());
        // A hard link is the same file under a second name, with no link to follow that would give
        // it away. The old name is removed first because link fails if it exists; on the first
        // pass there is nothing to remove, and that result is ignored.
        ASSERT_EQ(::link(other.c_str(), (low + "/hard.xml").c_str()), 0) << c.label;
        if (c.level == IntegrityLevel::kLow)
            ::setenv(kEnvIntegrity, "low", 1);
        // Cleared so that an error left by an earlier call cannot pass for the one Save should
        // set.
        SetLastError(0);
        const bool saved = document->Save(U16(c.path));
        // Read directly after the save, before any other call can replace it. The variable is then
        // unset, so the checks below and the set-up of the next case run without the low level.
        const DWORD error = GetLastError();
        ::unsetenv(kEnvIntegrity);
        EXPECT_EQ(saved, c.saves) << c.label;
        if (!c.saves) {
            EXPECT_EQ(error, ERROR_ACCESS_DENIED) << c.label;
        } else {
            EXPECT_NE(test::ReadBytes(c.path).find("saved"), std::string::npos) << c.label;
        }
        // Checked after every case, the successful ones included: no save may reach either file,
        // by its own name or through a link.
        EXPECT_EQ(test::ReadBytes(victim), kept) << c.label;
        EXPECT_EQ(test::ReadBytes(other), kept) << c.label;
    }
}

}  // namespace
}  // namespace lumexo
