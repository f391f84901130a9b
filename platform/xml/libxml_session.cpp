/*
 * Sets up libxml2 and routes its error reports into a capture object. Constructing an ErrorCapture
 * saves the current handlers and installs its own, with itself as the context; StructuredHandler
 * then drops warnings and hands errors to Record, and the destructor puts the saved handlers back.
 * Captures on one thread must therefore end in the reverse order of their creation.
 */
#include "platform/xml/libxml_session.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <mutex>

namespace lumexo::xml {
namespace {

// Answers every external DTD, entity or schema as missing, so a document fails only where it
// needs one.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

void StructuredHandler(void* context, xmlErrorPtr error) {
    if (!context || !error || error->level < XML_ERR_ERROR)
        return;
    // HasError takes code 0 as no error, so an error that carries no code is kept as -1.
    static_cast<ErrorCapture*>(context)->Record(error->code ? error->code : -1, error->message,
                                                error->line, error->int2);
}

// An empty function is installed because libxml2 answers a null one by restoring its default
// handler, which prints to stderr.
void SilentGenericHandler(void*, const char*, ...) {}

}  // namespace

void EnsureLibxmlReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(&RefuseExternalEntity);
    });
}

ErrorCapture::ErrorCapture() {
    EnsureLibxmlReady();
    m_previousStructuredContext = xmlStructuredErrorContext;
    m_previousStructuredHandler = reinterpret_cast<void (*)()>(xmlStructuredError);
    m_previousGenericContext = xmlGenericErrorContext;
    m_previousGenericHandler = reinterpret_cast<void (*)()>(xmlGenericError);
    xmlSetStructuredErrorFunc(this, &StructuredHandler);
    xmlSetGenericErrorFunc(nullptr, &SilentGenericHandler);
}

ErrorCapture::~ErrorCapture() {
    xmlSetStructuredErrorFunc(m_previousStructuredContext, reinterpret_cast<xmlStructuredErrorFunc>(
                                                               m_previousStructuredHandler));
    xmlSetGenericErrorFunc(m_previousGenericContext,
                           reinterpret_cast<xmlGenericErrorFunc>(m_previousGenericHandler));
}

void ErrorCapture::Record(int code, const char* message, int line, int column) {
    if (m_code != 0)
        return;
    m_code = code;
    m_message = message ? message : "";
    // Trailing line ends are cut, so "bad tag\n" is kept as "bad tag".
    while (!m_message.empty() && (m_message.back() == '\n' || m_message.back() == '\r'))
        m_message.pop_back();
    m_line = line;
    m_column = column;
}

}  // namespace lumexo::xml
