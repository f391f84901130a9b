/*
 * Saves the options to an XML file, reads them back and runs the two dialogs around that. SaveFile
 * builds text from the values in memory, which is parsed into a document and then written directly
 * or, with a broker id in Protected Mode, through a temporary file that the broker moves into
 * place. LoadFile changes the options in memory and leaves the registry to a later CommitPage. The
 * dialogs loop until a file is dealt with or the user cancels.
 */
#include "options/options_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "options/html_buffer.h"
#include "options/options.h"
#include "options/options_file_dlg.h"
#include "platform/base/text.h"
#include "platform/system/file_operations.h"
#include "platform/system/temp_files.h"
#include "platform/system/write_access.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "platform/xml/xml_utilities.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kXmlSuffix = u".xml";

// A file name of at least five characters ending exactly in ".xml" is kept; any other gets
// ".xml", so "opts.XML" becomes "opts.XML.xml" and ".xml" becomes ".xml.xml". The rule looks at
// the name typed, not at the folder before it.
std::u16string WithXmlExtension(std::u16string path) {
    const size_t slash = path.rfind(u'/');
    const std::u16string_view name =
        std::u16string_view(path).substr(slash == std::u16string::npos ? 0 : slash + 1);
    // Worked out before the append below, which may reallocate `path` and leave `name` dangling.
    // In "a.xml/opts" the name is "opts", so the result is "a.xml/opts.xml".
    const bool hasSuffix = name.size() >= 5 && name.ends_with(kXmlSuffix);
    if (!hasSuffix)
        path += kXmlSuffix;
    return path;
}

}  // namespace

bool SaveBytesToFile(std::string_view bytes,
                     std::u16string_view path,
                     std::u16string_view tempExtension,
                     BrokerId brokerId) {
    if (!brokerId || !IsProtectedMode()) {
        ScopedFd file;
        if (path.empty() || OpenFileForWriting(U8(path), 0666, &file) != ERROR_SUCCESS)
            return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A call may take fewer bytes than asked: if 4 of 10 are written, the next round sends
            // 6 from offset 4. An interrupted call is repeated with `done` unchanged.
            const ssize_t wrote = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            done += static_cast<std::size_t>(wrote);
        }
        // Release keeps ScopedFd from closing the descriptor again. The result matters because
        // some file systems report a failed write only on close.
        return ::close(file.Release()) == 0;
    }
    // The bytes go through the descriptor of the file's exclusive create: reopening it by name
    // would write wherever another process of the same level had pointed that name meanwhile.
    std::optional<TempFile> temp = OpenTempFile(tempExtension, FileMode::kBinary);
    if (!temp)
        return false;
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), temp->file.get()) == bytes.size();
    // Closed even after a short write. fclose flushes the buffered bytes, so it has to succeed
    // before the file is moved.
    const bool closed = std::fclose(temp->file.release()) == 0;
    if (written && closed && MoveFileBrokered(temp->path, path, brokerId))
        return true;
    // A temporary file that cannot be removed stays in the user's own temporary folder.
    [[maybe_unused]] const bool removed = DeleteFile(temp->path);
    return false;
}

bool SaveXmlToFile(const XmlDocument& document, std::u16string_view path, BrokerId brokerId) {
    if (!brokerId || !IsProtectedMode())
        return document.Save(path);
    const std::optional<std::string> bytes = document.Serialize();
    if (!bytes)
        return false;
    return SaveBytesToFile(*bytes, path, u"xml", brokerId);
}

bool SaveXmlTextToFile(std::u16string_view text, std::u16string_view path, BrokerId brokerId) {
    const auto document = CreateXmlDocument(AsyncLoad::kNo);
    // Parsing comes before any writing, so malformed text fails here with the target untouched.
    if (!document || !document->LoadXml(text))
        return false;
    return SaveXmlToFile(*document, path, brokerId);
}

bool OptionsC::SaveFile(std::u16string_view path) {
    HtmlBufferC buffer;
    buffer.Append(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
    // LoadFile binds this same URI to the prefix "options", which its XPath needs because
    // unprefixed names there do not match a default namespace.
    buffer.Append(u"<options xmlns=\"%s\">\n", kOptionsNamespaceUri);
    for (const auto& name : OptionNames()) {
        const OptionI* option = FindOption(name);
        if (option && option->IsInFile())
            option->GetValue().WriteXml(buffer, name);
    }
    buffer.Append(u"</options>\n");
    // In Protected Mode a folder outside the low one is reached through the broker.
    return SaveXmlTextToFile(buffer.GetText(), path, kBrokerId);
}

bool OptionsC::LoadFile(std::u16string_view path) {
    const std::u16string namespaces = u"xmlns:options='" + std::u16string(kOptionsNamespaceUri) +
                                      u"' xmlns:ms='urn:schemas-microsoft-com:xslt'";
    const auto document = CreateXmlDocument(AsyncLoad::kNo, namespaces);
    if (!document || !LoadXmlDocument(*document, path))
        return false;
    // Accepts the element at any depth, if it is the first of that name under its parent. XML
    // without one is rejected before any option changes.
    const XmlNode root = FindNode(*document, u"//child::options:options[position()=1]");
    if (!root)
        return false;
    BusyScope busy(*this);
    for (const auto& name : OptionNames()) {
        // Unlike SaveFile, this also offers the file to options not marked with IsInFile.
        if (OptionI* option = FindOption(name))
            option->GetValue().ReadXml(root, name);
    }
    return true;
}

void OptionsC::SaveFileDialog(IWebBrowser2* browser,
                              HWND ownerWindow,
                              std::optional<std::u16string_view> initialFolder,
                              std::optional<std::u16string_view> defaultFileName) {
    BusyScope busy(*this);
    for (;;) {
        OptionsFileDlgC dialog(WidgetFromHandle(ownerWindow), kSaveOptionsTitle, u"&Save",
                               initialFolder, defaultFileName.value_or(u""));
        if (!dialog.DoModal())
            return;
        const std::u16string path = WithXmlExtension(dialog.chosenPath());
        // Tested with the extension added: typing "opts" asks about an existing "opts.xml".
        if (FileExists(path) &&
            MessageBox(ownerWindow, kReplaceQuestion, kSaveOptionsTitle, MB_YESNO) != IDYES)
            continue;
        // The page is read after a file has been settled on, so cancelling the first dialog leaves
        // the options as they were.
        if (browser) {
            for (const auto& name : OptionNames()) {
                if (OptionI* option = FindOption(name))
                    option->ReadFromPage(browser);
            }
        }
        if (SaveFile(path))
            return;
        MessageBox(ownerWindow, kSaveError, kSaveOptionsTitle, MB_OK);
    }
}

void OptionsC::LoadFileDialog(IWebBrowser2* browser,
                              HWND ownerWindow,
                              std::optional<std::u16string_view> initialFolder) {
    BusyScope busy(*this);
    for (;;) {
        OptionsFileDlgC dialog(WidgetFromHandle(ownerWindow), kLoadOptionsTitle, u"&Load",
                               initialFolder, kOptionsFileName);
        if (!dialog.DoModal())
            return;
        const std::u16string& path = dialog.chosenPath();
        if (!FileExists(path)) {
            MessageBox(ownerWindow, kAccessError, kLoadOptionsTitle, MB_OK);
            continue;
        }
        if (!LoadFile(path)) {
            MessageBox(ownerWindow, kNotOptionsFile, kLoadOptionsTitle, MB_OK);
            continue;
        }
        // RenderPage would first load the stored values over those just read from the file, so the
        // options are written to the page directly.
        for (const auto& name : OptionNames()) {
            if (OptionI* option = FindOption(name))
                option->WriteToPage(browser);
        }
        MessageBox(ownerWindow, kLoadedMessage, kLoadOptionsTitle, MB_OK);
        return;
    }
}

}  // namespace lumexo
