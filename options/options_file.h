#pragma once
// The options file: an XML document (ISO-8859-1) whose root element "options" is in the options
// namespace and holds one element per value of the options marked for the file, in name order.
// OptionsC::SaveFile, LoadFile and the two dialog flows (options_file.cpp) build on this, and
// so do the XML file writers below, which go through the broker in Protected Mode.

#include <string>
#include <string_view>

#include "broker/client/broker_client.h"

namespace lumexo {

class XmlDocument;

// The namespace of the options file, for writing and for reading.
inline constexpr std::u16string_view kOptionsNamespaceUri = u"http://www.orvane.com/lumexo/options";

inline constexpr std::u16string_view kSaveOptionsTitle = u"Save Options";
inline constexpr std::u16string_view kLoadOptionsTitle = u"Load Options";
inline constexpr std::u16string_view kReplaceQuestion =
    u"Do you want to replace the existing file?";
inline constexpr std::u16string_view kSaveError = u"Error saving options file.";
inline constexpr std::u16string_view kAccessError = u"Unable to access file.";
inline constexpr std::u16string_view kNotOptionsFile = u"The file is not a valid options file.";
inline constexpr std::u16string_view kLoadedMessage = u"Options loaded successfully.";

// Writes `bytes` to `path`, replacing a file there. With a broker id in Protected Mode they go
// to a fresh temporary file (extension `tempExtension`) that the broker's "-move" then moves to
// the path; otherwise the file is written directly under the caller's write rules. False when
// the write or the move fails (the temporary file is then removed).
bool SaveBytesToFile(std::string_view bytes,
                     std::u16string_view path,
                     std::u16string_view tempExtension,
                     BrokerId brokerId);

// Saves the document to `path`. With a broker id in Protected Mode it is saved to a fresh
// temporary file (extension "xml") that the broker's "-move" then moves to the path. False
// when the save or the move fails (the temporary file is then removed).
[[nodiscard]] bool SaveXmlToFile(const XmlDocument& document,
                                 std::u16string_view path,
                                 BrokerId brokerId);
// Parses the text into a new document and saves it as above; false when it does not parse.
[[nodiscard]] bool SaveXmlTextToFile(std::u16string_view text,
                                     std::u16string_view path,
                                     BrokerId brokerId);

}  // namespace lumexo
