#pragma once
// An installer package: the tables of an installer database (package_queries.h) and the bytes
// of its files. WritePackage stores one as a single SQLite file with the files compressed into
// one cabinet; ReadPackage opens such a file and checks every file against its size and CRC.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumexo::installer {

// File attributes of the original format.
inline constexpr int kFileAttributeVital = 0x0200;
inline constexpr int kFileAttributeCompressed = 0x4000;

// Upgrade attributes.
inline constexpr int kUpgradeOnlyDetect = 0x0002;
inline constexpr int kUpgradeVersionMinInclusive = 0x0100;
inline constexpr int kUpgradeVersionMaxInclusive = 0x0200;

struct DirectoryRow {
    std::string directory;
    std::string parent;  // empty for a root
    std::string defaultDir;
};

struct FeatureRow {
    std::string feature;
    std::string title;
    int level = 1;
};

struct ComponentRow {
    std::string component;
    std::string componentId;  // a GUID in braces
    std::string directory;
    int attributes = 0;
    std::string keyPath;  // a File key
    std::string feature;
};

struct FileRow {
    std::string file;
    std::string component;
    std::string fileName;
    std::string version;
    std::string language;
    int attributes = 0;
    int sequence = 0;
    std::vector<std::uint8_t> bytes;
};

struct UpgradeRow {
    std::string upgradeCode;
    std::string versionMin;  // empty: no lower bound
    std::string versionMax;  // empty: no upper bound
    std::string language;
    int attributes = 0;
    std::string actionProperty;
};

struct Package {
    std::map<std::string, std::string> properties;
    std::vector<DirectoryRow> directories;
    std::vector<FeatureRow> features;
    std::vector<ComponentRow> components;
    std::vector<FileRow> files;  // in sequence order
    std::vector<UpgradeRow> upgrades;
    std::vector<std::string> selfRegFiles;  // File keys

    // The property's value, empty when absent.
    std::string Property(const std::string& name) const;
    const FileRow* FindFile(const std::string& key) const;
    const ComponentRow* FindComponent(const std::string& key) const;
};

// Writes `package` as a new file at `path` (an existing file is replaced). Empty on success,
// else a sentence saying what failed.
[[nodiscard]] std::string WritePackage(const std::string& path, const Package& package);

// Reads the package at `path`. Nothing on failure, with the reason in `error`: the file cannot
// be opened, is no package, or a file's bytes do not match their size or checksum.
std::optional<Package> ReadPackage(const std::string& path, std::string* error);

}  // namespace lumexo::installer
