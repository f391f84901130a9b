// lumexo-rc MANIFEST BLOB SOURCE
//
// The build's resource compiler. Reads a manifest of resources, one per line:
//
//   <type> <name> <file>
//
// where <type> is "#<number>", one of the original platform's type names (RT_BITMAP, RT_HTML,
// RT_RCDATA ...) or any other word (a string type such as "Binary"), <name> is "#<number>" or
// a word, and <file> is the rest of the line, relative to the manifest's folder unless it is
// absolute. Empty lines and lines starting with "//" are skipped. Type and name pairs must be
// unique (compared as the lookup compares them: integers exactly, words without case).
//
// Writes BLOB, the resource table (platform/system/resource_format.h), and SOURCE, a C file
// that embeds BLOB as the module's resource note when compiled into it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/system/resource_format.h"
#include "platform/system/resource_id.h"

namespace lumexo {
namespace {

namespace format = resource_format;

struct Entry {
    ResourceId type;
    ResourceId name;
    std::vector<std::uint8_t> data;
};

std::optional<ResourceId> IdFromText(const std::string& text) {
    ResourceId id(Utf8ToUtf16(text));
    // "#" followed by anything but a number up to 65535 is a mistake, not a name.
    if (!id.IsInteger() && !text.empty() && text[0] == '#')
        return std::nullopt;
    return id;
}

std::optional<ResourceId> TypeFromText(const std::string& text) {
    static const struct {
        const char* name;
        std::uint16_t id;
    } kTypes[] = {
        {"RT_CURSOR", RT_CURSOR},
        {"RT_BITMAP", RT_BITMAP},
        {"RT_ICON", RT_ICON},
        {"RT_MENU", RT_MENU},
        {"RT_DIALOG", RT_DIALOG},
        {"RT_STRING", RT_STRING},
        {"RT_ACCELERATOR", RT_ACCELERATOR},
        {"RT_RCDATA", RT_RCDATA},
        {"RT_GROUP_CURSOR", RT_GROUP_CURSOR},
        {"RT_GROUP_ICON", RT_GROUP_ICON},
        {"RT_VERSION", RT_VERSION},
        {"RT_HTML", RT_HTML},
        {"RT_MANIFEST", RT_MANIFEST},
    };
    for (const auto& known : kTypes) {
        if (text == known.name)
            return ResourceId(known.id);
    }
    return IdFromText(text);
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

bool ReadManifest(const std::filesystem::path& manifest, std::vector<Entry>* entries) {
    std::ifstream in(manifest);
    if (!in) {
        std::cerr << "lumexo-rc: cannot read " << manifest << "\n";
        return false;
    }
    const std::filesystem::path folder = manifest.parent_path();
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        std::istringstream fields(line);
        std::string typeText;
        std::string nameText;
        if (!(fields >> typeText) || typeText.starts_with("//"))
            continue;
        std::string file;
        if (fields >> nameText) {
            std::getline(fields >> std::ws, file);
            while (!file.empty() &&
                   (file.back() == ' ' || file.back() == '\t' || file.back() == '\r'))
                file.pop_back();
        }
        std::optional<ResourceId> type = TypeFromText(typeText);
        std::optional<ResourceId> name = IdFromText(nameText);
        if (file.empty() || !type || !name) {
            std::cerr << manifest.string() << ":" << lineNumber
                      << ": expected <type> <name> <file>\n";
            return false;
        }
        for (const Entry& existing : *entries) {
            if (existing.type.Matches(*type) && existing.name.Matches(*name)) {
                std::cerr << manifest.string() << ":" << lineNumber << ": " << typeText << " "
                          << nameText << " is listed twice\n";
                return false;
            }
        }
        std::filesystem::path path(file);
        if (path.is_relative())
            path = folder / path;
        std::optional<std::vector<std::uint8_t>> data = ReadFile(path);
        if (!data) {
            std::cerr << manifest.string() << ":" << lineNumber << ": cannot read " << path << "\n";
            return false;
        }
        entries->push_back(Entry{*type, *name, std::move(*data)});
    }
    return true;
}

class BlobWriter {
  public:
    void U16At(std::size_t offset, std::uint16_t value) {
        m_bytes[offset] = static_cast<std::uint8_t>(value);
        m_bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void U32At(std::size_t offset, std::uint32_t value) {
        U16At(offset, static_cast<std::uint16_t>(value));
        U16At(offset + 2, static_cast<std::uint16_t>(value >> 16));
    }
    void U64At(std::size_t offset, std::uint64_t value) {
        U32At(offset, static_cast<std::uint32_t>(value));
        U32At(offset + 4, static_cast<std::uint32_t>(value >> 32));
    }
    // Room for `size` bytes at the end, aligned to `alignment`; answers its offset.
    std::size_t Reserve(std::size_t size, std::size_t alignment) {
        std::size_t at = (m_bytes.size() + alignment - 1) / alignment * alignment;
        m_bytes.resize(at + size);
        return at;
    }
    std::size_t size() const { return m_bytes.size(); }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }

  private:
    std::vector<std::uint8_t> m_bytes;
};

std::uint32_t WriteId(BlobWriter& blob, const ResourceId& id) {
    if (id.IsInteger())
        return format::kIntegerIdFlag | id.integer();
    const std::u16string& name = id.name();
    std::size_t at = blob.Reserve(4 + name.size() * 2, 4);
    blob.U32At(at, static_cast<std::uint32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i)
        blob.U16At(at + 4 + i * 2, name[i]);
    return static_cast<std::uint32_t>(at);
}

std::vector<std::uint8_t> BuildTable(const std::vector<Entry>& entries) {
    BlobWriter blob;
    blob.Reserve(format::kHeaderSize + entries.size() * format::kEntrySize, 8);
    std::copy(format::kMagic.begin(), format::kMagic.end(), blob.bytes().begin());
    blob.U32At(8, format::kVersion);
    blob.U32At(12, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        std::size_t record = format::kHeaderSize + i * format::kEntrySize;
        blob.U32At(record, WriteId(blob, entry.type));
        blob.U32At(record + 4, WriteId(blob, entry.name));
        std::size_t data = blob.Reserve(entry.data.size(), 8);
        std::copy(entry.data.begin(), entry.data.end(), blob.bytes().begin() + data);
        blob.U64At(record + 8, data);
        blob.U64At(record + 16, entry.data.size());
    }
    blob.U64At(16, blob.size());
    return std::move(blob.bytes());
}

// The C file that puts the table into the module as its resource note. Top-level assembly
// keeps the bytes out of the compiler's hands: .incbin copies the file as it is.
std::string NoteSource(const std::filesystem::path& blob) {
    std::string path = std::filesystem::absolute(blob).string();
    std::ostringstream out;
    out << "/* Generated by lumexo-rc: the resource table of this module as an ELF note. */\n"
        << "__asm__(\n"
        << "    \"\\t.pushsection " << format::kSectionName << ",\\\"a\\\",@note\\n\"\n"
        << "    \"\\t.balign 4\\n\"\n"
        << "    \"\\t.long " << format::kNoteName.size() + 1 << "\\n\"\n"
        << "    \"\\t.long 2f - 1f\\n\"\n"
        << "    \"\\t.long " << format::kNoteType << "\\n\"\n"
        << "    \"\\t.asciz \\\"" << format::kNoteName << "\\\"\\n\"\n"
        << "    \"\\t.balign 4\\n\"\n"
        << "    \"1:\\n\"\n"
        << "    \"\\t.incbin \\\"" << path << "\\\"\\n\"\n"
        << "    \"2:\\n\"\n"
        << "    \"\\t.balign 4\\n\"\n"
        << "    \"\\t.popsection\\n\");\n";
    return out.str();
}

bool WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        std::cerr << "lumexo-rc: cannot write " << path << "\n";
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: lumexo-rc MANIFEST BLOB SOURCE\n";
        return 2;
    }
    const std::filesystem::path manifest = argv[1];
    const std::filesystem::path blob = argv[2];
    const std::filesystem::path source = argv[3];
    if (std::filesystem::absolute(blob).string().find_first_of("\"\\\n") != std::string::npos) {
        std::cerr << "lumexo-rc: the output path may not hold quotation marks, backslashes or "
                     "line breaks\n";
        return 2;
    }
    std::vector<Entry> entries;
    if (!ReadManifest(manifest, &entries))
        return 1;
    std::vector<std::uint8_t> table = BuildTable(entries);
    std::string note = NoteSource(blob);
    if (!WriteFile(blob, table.data(), table.size()) ||
        !WriteFile(source, note.data(), note.size()))
        return 1;
    return 0;
}

}  // namespace
}  // namespace lumexo

int main(int argc, char** argv) {
    return lumexo::Run(argc, argv);
}
