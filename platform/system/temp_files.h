#pragma once
// Temporary files: names of the form "tmp%05d.%d.%s" (number, thread id, extension) in the
// temporary folder of this process's integrity level.
//
// The file is created with an exclusive create when its name is chosen, so two threads or
// processes never get the same file and no other process can slip one in between the choice
// and the use of the name.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumexo {

// Creates an empty new temporary file and answers its path, or nothing when the temporary
// folder cannot be found or every name (numbers 0 to 99998) is taken. `extension` empty: no
// extension.
std::optional<std::u16string> MakeTempFileName(std::u16string_view extension);

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

struct TempFile {
    std::u16string path;
    UniqueFile file;  // open for writing
};

enum class FileMode { kText, kBinary };

// Creates a new temporary file and answers it open for writing.
std::optional<TempFile> OpenTempFile(std::u16string_view extension, FileMode mode);

// The whole content of a file (binary; the string keeps its terminating 0 after the bytes);
// nothing when it cannot be opened, its size cannot be read, or nothing could be read.
std::optional<std::string> ReadWholeFile(std::u16string_view path);

}  // namespace lumexo
