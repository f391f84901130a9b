#include "platform/installer/package_source.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumexo::installer {
namespace {

std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> columns;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        columns.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return columns;
        start = tab + 1;
    }
}

bool ParseInt(const std::string& text, int* value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

struct Table {
    const char* name;
    std::size_t columns;
};
constexpr Table kTables[] = {{"Property", 2}, {"Directory", 3}, {"Feature", 3}, {"Component", 6},
                             {"File", 8},     {"Upgrade", 6},   {"SelfReg", 1}};

}  // namespace

std::optional<Package> ParsePackageSource(std::string_view text,
                                          const std::string& sourceFolder,
                                          std::string* error) {
    Package package;
    const Table* table = nullptr;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string_view name = line.substr(1, line.size() - 2);
            table = nullptr;
            for (const Table& candidate : kTables)
                if (name == candidate.name)
                    table = &candidate;
            if (!table)
                return fail("unknown table " + std::string(name));
            continue;
        }
        if (!table)
            return fail("a row before any table");
        std::vector<std::string> c = SplitTabs(line);
        if (c.size() != table->columns)
            return fail(std::string(table->name) + " rows have " + std::to_string(table->columns) +
                        " columns, this one " + std::to_string(c.size()));
        const std::string name = table->name;
        if (name == "Property") {
            package.properties[c[0]] = c[1];
        } else if (name == "Directory") {
            package.directories.push_back({c[0], c[1], c[2]});
        } else if (name == "Feature") {
            FeatureRow row{c[0], c[1], 0};
            if (!ParseInt(c[2], &row.level))
                return fail("the level is no number");
            package.features.push_back(row);
        } else if (name == "Component") {
            ComponentRow row{c[0], c[1], c[2], 0, c[4], c[5]};
            if (!ParseInt(c[3], &row.attributes))
                return fail("the attributes are no number");
            package.components.push_back(row);
        } else if (name == "File") {
            FileRow row;
            row.file = c[0];
            row.component = c[1];
            row.fileName = c[2];
            row.version = c[3];
            row.language = c[4];
            if (!ParseInt(c[5], &row.attributes) || !ParseInt(c[6], &row.sequence))
                return fail("the attributes or the sequence are no number");
            const std::filesystem::path source = std::filesystem::path(sourceFolder) / c[7];
            // A folder opens as a stream but throws on the first read.
            std::error_code error;
            if (!std::filesystem::is_regular_file(source, error))
                return fail("cannot read " + source.string());
            std::ifstream in(source, std::ios::binary);
            if (!in)
                return fail("cannot read " + source.string());
            row.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad())
                return fail("cannot read " + source.string());
            package.files.push_back(std::move(row));
        } else if (name == "Upgrade") {
            UpgradeRow row{c[0], c[1], c[2], c[3], 0, c[5]};
            if (!ParseInt(c[4], &row.attributes))
                return fail("the attributes are no number");
            package.upgrades.push_back(row);
        } else {
            package.selfRegFiles.push_back(c[0]);
        }
    }
    std::sort(package.files.begin(), package.files.end(),
              [](const FileRow& a, const FileRow& b) { return a.sequence < b.sequence; });
    return package;
}

}  // namespace lumexo::installer
