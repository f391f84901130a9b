#include "platform/installer/package.h"

#include <filesystem>
#include <system_error>

#include "platform/installer/cabinet.h"
#include "platform/installer/package_queries.h"
#include "platform/sqlite/sqlite_database.h"

namespace lumexo::installer {
namespace {

namespace q = installer_sql;
constexpr char kCabinetName[] = "Lumexo1.cab";

// Binds each argument in turn (texts and integers) and runs the statement; the first failing
// code, or SQLITE_OK.
int BindAll(sql::Statement&, int) {
    return SQLITE_OK;
}
template <typename First, typename... Rest>
int BindAll(sql::Statement& statement, int index, const First& first, const Rest&... rest) {
    int rc;
    if constexpr (std::is_integral_v<First>)
        rc = statement.Bind(index, static_cast<std::int64_t>(first));
    else
        rc = statement.Bind(index, std::string_view(first));
    return rc != SQLITE_OK ? rc : BindAll(statement, index + 1, rest...);
}

template <typename... Values>
int Insert(sql::Database& db, const char* sqlText, const Values&... values) {
    sql::Statement statement = db.Prepare(sqlText);
    if (!statement)
        return db.LastErrorCode();
    int rc = BindAll(statement, 1, values...);
    return rc != SQLITE_OK ? rc : statement.Run();
}

int InsertRows(sql::Database& db, const Package& package) {
    int rc = SQLITE_OK;
    for (const auto& [name, value] : package.properties)
        if (rc == SQLITE_OK)
            rc = Insert(db, q::kInsertProperty, name, value);
    for (const DirectoryRow& row : package.directories)
        if (rc == SQLITE_OK)
            rc = Insert(db, q::kInsertDirectory, row.directory, row.parent, row.defaultDir);
    for (const FeatureRow& row : package.features)
        if (rc == SQLITE_OK)
            rc = Insert(db, q::kInsertFeature, row.feature, row.title, row.level);
    for (const ComponentRow& row : package.components)
        if (rc == SQLITE_OK)
            rc = Insert(db, q::kInsertComponent, row.component, row.componentId, row.directory,
                        row.attributes, row.keyPath, row.feature);
    std::vector<std::span<const std::uint8_t>> contents;
    for (const FileRow& row : package.files) {
        contents.emplace_back(row.bytes);
        if (rc == SQLITE_OK)
            rc = Insert(db, q::kInsertFile, row.file, row.component, row.fileName,
                        static_cast<std::int64_t>(row.bytes.size()), row.version, row.language,
                        row.attributes, row.sequence,
                        static_cast<std::int64_t>(FileChecksum(row.bytes)));
    }
    for (const UpgradeRow& row : package.upgrades)
        if (rc == SQLITE_OK)
            rc = Insert(db, q::kInsertUpgrade, row.upgradeCode, row.versionMin, row.versionMax,
                        row.language, row.attributes, row.actionProperty);
    for (const std::string& file : package.selfRegFiles)
        if (rc == SQLITE_OK)
            rc = Insert(db, q::kInsertSelfReg, file, 0);
    if (rc != SQLITE_OK)
        return rc;
    std::vector<std::uint8_t> cabinet = CompressCabinet(contents);
    if (cabinet.empty())
        return SQLITE_NOMEM;
    sql::Statement statement = db.Prepare(q::kInsertCabinet);
    if (!statement)
        return db.LastErrorCode();
    rc = statement.Bind(1, kCabinetName);
    if (rc == SQLITE_OK)
        rc = statement.BindBlob(2, cabinet);
    return rc == SQLITE_OK ? statement.Run() : rc;
}

bool IsSequenceOrdered(const std::vector<FileRow>& files) {
    for (std::size_t i = 1; i < files.size(); ++i)
        if (files[i - 1].sequence >= files[i].sequence)
            return false;
    return true;
}

}  // namespace

std::string Package::Property(const std::string& name) const {
    auto found = properties.find(name);
    return found == properties.end() ? std::string() : found->second;
}

const FileRow* Package::FindFile(const std::string& key) const {
    for (const FileRow& row : files)
        if (row.file == key)
            return &row;
    return nullptr;
}

const ComponentRow* Package::FindComponent(const std::string& key) const {
    for (const ComponentRow& row : components)
        if (row.component == key)
            return &row;
    return nullptr;
}

std::string WritePackage(const std::string& path, const Package& package) {
    if (!IsSequenceOrdered(package.files))
        return "the files are not in ascending sequence order";
    // Built beside the target and moved into place, so a failed build leaves no half package.
    const std::string building = path + ".building";
    std::error_code ignored;
    std::filesystem::remove(building, ignored);
    std::string error;
    {
        int rc;
        auto db = sql::Database::Open(building, sql::OpenMode::kReadWriteCreate,
                                      sql::JournalMode::kSingleFile, &rc, &error);
        if (!db)
            return "cannot create " + building + ": " + error;
        sql::Transaction transaction(*db);
        rc = transaction.BeginResult();
        if (rc == SQLITE_OK)
            rc = db->Exec(q::kCreateSchema);
        if (rc == SQLITE_OK)
            rc = InsertRows(*db, package);
        if (rc == SQLITE_OK)
            rc = transaction.Commit();
        if (rc != SQLITE_OK)
            error = "cannot write the package: " + db->LastError();
    }
    std::error_code ec;
    if (error.empty())
        std::filesystem::rename(building, path, ec);
    if (ec)
        error = "cannot move the package to " + path + ": " + ec.message();
    if (!error.empty())
        std::filesystem::remove(building, ignored);
    return error;
}

std::optional<Package> ReadPackage(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *error = "the package " + path + " does not exist";
        return std::nullopt;
    }
    int rc;
    auto db = sql::Database::Open(path, sql::OpenMode::kReadOnly, sql::JournalMode::kSingleFile,
                                  &rc, error);
    if (!db)
        return std::nullopt;
    auto damaged = [&](const std::string& why) {
        *error = "the package " + path + " is damaged (" + why + ")";
        return std::nullopt;
    };
    {
        sql::Statement version = db->Prepare(q::kReadSchemaVersion);
        if (!version || version.Step() != SQLITE_ROW || version.ColumnInt(0) != q::kSchemaVersion)
            return damaged("no installer tables");
    }
    Package package;
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> checksums;
    auto each = [&](const char* sqlText, auto&& row) -> bool {
        sql::Statement statement = db->Prepare(sqlText);
        if (!statement)
            return false;
        int step;
        while ((step = statement.Step()) == SQLITE_ROW)
            row(statement);
        return step == SQLITE_DONE;
    };
    bool ok =
        each(q::kSelectProperties,
             [&](sql::Statement& s) { package.properties[s.ColumnText(0)] = s.ColumnText(1); }) &&
        each(q::kSelectDirectories,
             [&](sql::Statement& s) {
                 package.directories.push_back({s.ColumnText(0), s.ColumnText(1), s.ColumnText(2)});
             }) &&
        each(q::kSelectFeatures,
             [&](sql::Statement& s) {
                 package.features.push_back(
                     {s.ColumnText(0), s.ColumnText(1), static_cast<int>(s.ColumnInt(2))});
             }) &&
        each(q::kSelectComponents,
             [&](sql::Statement& s) {
                 package.components.push_back({s.ColumnText(0), s.ColumnText(1), s.ColumnText(2),
                                               static_cast<int>(s.ColumnInt(3)), s.ColumnText(4),
                                               s.ColumnText(5)});
             }) &&
        each(q::kSelectFiles,
             [&](sql::Statement& s) {
                 FileRow row;
                 row.file = s.ColumnText(0);
                 row.component = s.ColumnText(1);
                 row.fileName = s.ColumnText(2);
                 sizes.push_back(static_cast<std::uint64_t>(s.ColumnInt(3)));
                 row.version = s.ColumnText(4);
                 row.language = s.ColumnText(5);
                 row.attributes = static_cast<int>(s.ColumnInt(6));
                 row.sequence = static_cast<int>(s.ColumnInt(7));
                 checksums.push_back(static_cast<std::uint32_t>(s.ColumnInt(8)));
                 package.files.push_back(std::move(row));
             }) &&
        each(q::kSelectUpgrades,
             [&](sql::Statement& s) {
                 package.upgrades.push_back({s.ColumnText(0), s.ColumnText(1), s.ColumnText(2),
                                             s.ColumnText(3), static_cast<int>(s.ColumnInt(4)),
                                             s.ColumnText(5)});
             }) &&
        each(q::kSelectSelfRegs,
             [&](sql::Statement& s) { package.selfRegFiles.push_back(s.ColumnText(0)); });
    if (!ok)
        return damaged(db->LastError());
    std::vector<std::uint8_t> cabinet;
    if (!each(q::kSelectCabinet, [&](sql::Statement& s) { cabinet = s.ColumnBlob(0); }))
        return damaged(db->LastError());
    if (!package.files.empty()) {
        auto contents = ExpandCabinet(cabinet, sizes);
        if (!contents)
            return damaged("the cabinet cannot be expanded");
        for (std::size_t i = 0; i < package.files.size(); ++i) {
            if (FileChecksum((*contents)[i]) != checksums[i])
                return damaged("the checksum of " + package.files[i].fileName + " is wrong");
            package.files[i].bytes = std::move((*contents)[i]);
        }
    }
    return package;
}

}  // namespace lumexo::installer
