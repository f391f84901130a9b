#pragma once
// Every SQL statement of an installer package, in one place.
//
// A package is one SQLite file (rollback journal, so it travels as one file) with the tables
// of an installer database:
//   Property(Property, Value)                       the package's named texts
//   Directory(Directory, Directory_Parent, DefaultDir)
//                                                   folders; a root's DefaultDir is the
//                                                   formatted default of the property of
//                                                   the same name ("[ProgramFilesFolder]...")
//   Feature(Feature, Title, Level)                  installed when 0 < Level <= INSTALLLEVEL
//   Component(Component, ComponentId, Directory_, Attributes, KeyPath, Feature_)
//   File(File, Component_, FileName, FileSize, Version, Language, Attributes, Sequence, Crc32)
//   Upgrade(UpgradeCode, VersionMin, VersionMax, Language, Attributes, ActionProperty)
//   SelfReg(File_, Cost)                            modules registered by their own entry points
//   Cabinet(Name, Data)                             the files' bytes, in Sequence order, as one
//                                                   zlib stream
// Versions are text ("1.2.03"); empty texts stand for the original format's nulls.

namespace lumexo::installer_sql {

inline constexpr const char kCreateSchema[] = R"sql(
CREATE TABLE Property(Property TEXT PRIMARY KEY NOT NULL, Value TEXT NOT NULL);
CREATE TABLE Directory(Directory TEXT PRIMARY KEY NOT NULL, Directory_Parent TEXT NOT NULL,
                       DefaultDir TEXT NOT NULL);
CREATE TABLE Feature(Feature TEXT PRIMARY KEY NOT NULL, Title TEXT NOT NULL,
                     Level INTEGER NOT NULL);
CREATE TABLE Component(Component TEXT PRIMARY KEY NOT NULL, ComponentId TEXT NOT NULL,
                       Directory_ TEXT NOT NULL, Attributes INTEGER NOT NULL,
                       KeyPath TEXT NOT NULL, Feature_ TEXT NOT NULL);
CREATE TABLE File(File TEXT PRIMARY KEY NOT NULL, Component_ TEXT NOT NULL,
                  FileName TEXT NOT NULL, FileSize INTEGER NOT NULL, Version TEXT NOT NULL,
                  Language TEXT NOT NULL, Attributes INTEGER NOT NULL,
                  Sequence INTEGER NOT NULL UNIQUE, Crc32 INTEGER NOT NULL);
CREATE TABLE Upgrade(UpgradeCode TEXT NOT NULL, VersionMin TEXT NOT NULL,
                     VersionMax TEXT NOT NULL, Language TEXT NOT NULL,
                     Attributes INTEGER NOT NULL, ActionProperty TEXT NOT NULL);
CREATE TABLE SelfReg(File_ TEXT PRIMARY KEY NOT NULL, Cost INTEGER NOT NULL);
CREATE TABLE Cabinet(Name TEXT PRIMARY KEY NOT NULL, Data BLOB NOT NULL);
PRAGMA user_version = 1;
)sql";

inline constexpr int kSchemaVersion = 1;
inline constexpr const char kReadSchemaVersion[] = "PRAGMA user_version";

inline constexpr const char kInsertProperty[] =
    "INSERT INTO Property(Property, Value) VALUES (?1, ?2)";
inline constexpr const char kInsertDirectory[] =
    "INSERT INTO Directory(Directory, Directory_Parent, DefaultDir) VALUES (?1, ?2, ?3)";
inline constexpr const char kInsertFeature[] =
    "INSERT INTO Feature(Feature, Title, Level) VALUES (?1, ?2, ?3)";
inline constexpr const char kInsertComponent[] =
    "INSERT INTO Component(Component, ComponentId, Directory_, Attributes, KeyPath, Feature_) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
inline constexpr const char kInsertFile[] =
    "INSERT INTO File(File, Component_, FileName, FileSize, Version, Language, Attributes, "
    "Sequence, Crc32) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
inline constexpr const char kInsertUpgrade[] =
    "INSERT INTO Upgrade(UpgradeCode, VersionMin, VersionMax, Language, Attributes, "
    "ActionProperty) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
inline constexpr const char kInsertSelfReg[] = "INSERT INTO SelfReg(File_, Cost) VALUES (?1, ?2)";
inline constexpr const char kInsertCabinet[] = "INSERT INTO Cabinet(Name, Data) VALUES (?1, ?2)";

inline constexpr const char kSelectProperties[] =
    "SELECT Property, Value FROM Property ORDER BY Property";
inline constexpr const char kSelectDirectories[] =
    "SELECT Directory, Directory_Parent, DefaultDir FROM Directory ORDER BY Directory";
inline constexpr const char kSelectFeatures[] =
    "SELECT Feature, Title, Level FROM Feature ORDER BY Feature";
inline constexpr const char kSelectComponents[] =
    "SELECT Component, ComponentId, Directory_, Attributes, KeyPath, Feature_ FROM Component "
    "ORDER BY Component";
inline constexpr const char kSelectFiles[] =
    "SELECT File, Component_, FileName, FileSize, Version, Language, Attributes, Sequence, "
    "Crc32 FROM File ORDER BY Sequence";
inline constexpr const char kSelectUpgrades[] =
    "SELECT UpgradeCode, VersionMin, VersionMax, Language, Attributes, ActionProperty "
    "FROM Upgrade ORDER BY rowid";
inline constexpr const char kSelectSelfRegs[] = "SELECT File_, Cost FROM SelfReg ORDER BY File_";
inline constexpr const char kSelectCabinet[] = "SELECT Data FROM Cabinet ORDER BY Name LIMIT 1";

}  // namespace lumexo::installer_sql
