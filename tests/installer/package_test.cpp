// The package format: written and read back whole, damaged files refused; the table text it
// is built from; product versions; formatted texts; the installer's command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/installer/install_session.h"
#include "platform/installer/msiexec_command_line.h"
#include "platform/installer/package.h"
#include "platform/installer/package_source.h"
#include "platform/installer/product_version.h"
#include "platform/sqlite/sqlite_database.h"
#include "tests/installer/installer_test_util.h"

namespace lumexo::test {
namespace {

using namespace installer;
namespace fs = std::filesystem;

TEST(PackageTest, WrittenPackageReadsBackWithEveryTableAndTheFilesBytes) {
    TempProfile profile;
    Package written = TestPackage("1.2.03", kTestProductCode);
    written.files[1].bytes.assign(300000, 'x');  // compresses; must come back exact
    const std::string path = WriteTestPackage(profile, "test.msi", written);
    std::string error;
    auto read = ReadPackage(path, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->properties, written.properties);
    ASSERT_EQ(read->directories.size(), 2u);
    EXPECT_EQ(read->components.size(), 2u);
    EXPECT_EQ(read->features[0].feature, "Main");
    EXPECT_EQ(read->upgrades[0].actionProperty, "PREVIOUSVERSIONSINSTALLED");
    EXPECT_EQ(read->upgrades[0].attributes, kUpgradeVersionMinInclusive);
    EXPECT_EQ(read->selfRegFiles, std::vector<std::string>{"Module"});
    ASSERT_EQ(read->files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->files[i].fileName, written.files[i].fileName);
        EXPECT_EQ(read->files[i].bytes, written.files[i].bytes) << written.files[i].fileName;
    }
    // One file: no journal or WAL files beside it.
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + "-journal"));
    EXPECT_LT(fs::file_size(path), 300000u);
}

TEST(PackageTest, DamagedOrForeignFilesAreRefusedWithTheReason) {
    TempProfile profile;
    const std::string good =
        WriteTestPackage(profile, "good.msi", TestPackage("1.0", kTestProductCode));
    auto alter = [&](const char* name, const char* sqlText) {
        const std::string path = profile.path() + "/" + name;
        fs::copy_file(good, path);
        int rc;
        std::string message;
        auto db = sql::Database::Open(path, sql::OpenMode::kReadWrite,
                                      sql::JournalMode::kSingleFile, &rc, &message);
        EXPECT_TRUE(db) << message;
        if (db) {
            EXPECT_EQ(db->Exec(sqlText), SQLITE_OK) << db->LastError();
        }
        return path;
    };
    const std::string notSqlite = profile.path() + "/text.msi";
    std::ofstream(notSqlite) << "this is no package";
    struct {
        const char* label;
        std::string path;
        const char* expected;
    } const kCases[] = {
        {"missing file", profile.path() + "/none.msi", "does not exist"},
        {"not a database", notSqlite, "is damaged (no installer tables)"},
        {"no tables", alter("empty.msi", "PRAGMA user_version = 0"), "no installer tables"},
        {"cabinet cut", alter("cut.msi", "UPDATE Cabinet SET Data = substr(Data, 1, 20)"),
         "cannot be expanded"},
        {"wrong checksum",
         alter("crc.msi", "UPDATE File SET Crc32 = Crc32 + 1 WHERE File = 'Readme'"),
         "checksum of readme.txt"},
        {"sizes differ", alter("size.msi", "UPDATE File SET FileSize = FileSize + 1"),
         "cannot be expanded"},
    };
    for (const auto& c : kCases) {
        std::string error;
        EXPECT_FALSE(ReadPackage(c.path, &error)) << c.label;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.label << ": " << error;
    }
}

TEST(PackageSourceTest, TablesParseAndErrorsNameTheLine) {
    TempProfile profile;
    std::ofstream(profile.path() + "/a.bin") << "AAA";
    const std::string good =
        "# comment\n[Property]\nProductName\tX\n\n[Directory]\nTARGETDIR\t\t[ProgramFilesFolder]X\n"
        "[Feature]\nF\tTitle\t1\n[Component]\nC\t{11111111-2222-4333-8444-555555555555}"
        "\tTARGETDIR\t0"
        "\tA\tF\n[File]\nA\tC\ta.bin\t1.0\t1033\t512\t1\ta.bin\n[Upgrade]\n{1}\t1.0\t2."
        "0\t\t256\tP\n"
        "[SelfReg]\nA\n";
    std::string error;
    auto package = ParsePackageSource(good, profile.path(), &error);
    ASSERT_TRUE(package) << error;
    EXPECT_EQ(package->Property("ProductName"), "X");
    EXPECT_EQ(package->directories[0].defaultDir, "[ProgramFilesFolder]X");
    ASSERT_EQ(package->files.size(), 1u);
    EXPECT_EQ(std::string(package->files[0].bytes.begin(), package->files[0].bytes.end()), "AAA");
    EXPECT_EQ(package->files[0].attributes, 512);
    EXPECT_EQ(package->upgrades[0].versionMax, "2.0");

    struct {
        const char* label;
        const char* text;
        const char* expected;
    } const kErrors[] = {
        {"row before table", "ProductName\tX\n", "line 1: a row before any table"},
        {"unknown table", "[Registry]\n", "line 1: unknown table Registry"},
        {"short row", "[Feature]\nF\tTitle\n", "line 2: Feature rows have 3 columns, this one 2"},
        {"level text", "[Feature]\nF\tTitle\tone\n", "line 2: the level is no number"},
        {"missing source", "[File]\nA\tC\ta\t\t\t0\t1\tnone.bin\n", "line 2: cannot read"},
    };
    for (const auto& c : kErrors) {
        EXPECT_FALSE(ParsePackageSource(c.text, profile.path(), &error)) << c.label;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.label << ": " << error;
    }
}

TEST(ProductVersionTest, PartsCompareAsNumbers) {
    struct {
        const char* a;
        const char* b;
        int order;  // sign of a <=> b
    } const kCases[] = {
        {"1.2.03", "1.2.3", 0}, {"1.2.03", "1.2.3.0", 0}, {"1.0.0.0", "1.2.03", -1},
        {"1.10", "1.9", 1},     {"2", "1.99.99.99", 1},   {"1.2.03", "1.2.2", 1},
    };
    for (const auto& c : kCases) {
        auto a = ParseProductVersion(c.a);
        auto b = ParseProductVersion(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        const int order = *a < *b ? -1 : (*a > *b ? 1 : 0);
        EXPECT_EQ(order, c.order) << c.a << " vs " << c.b;
    }
    for (const char* bad : {"", "1.", ".1", "1..2", "1.2.3.4.5", "1.a", "123456", "-1"})
        EXPECT_FALSE(ParseProductVersion(bad)) << bad;
}

TEST(FormatTextTest, PropertiesReplaceTheirBracketedNames) {
    const PropertyMap props = {{"ProgramFilesFolder", "/p/"},
                               {"Manufacturer", "Orvane Software"},
                               {"ProductName", "Lumexo Toolbar"}};
    struct {
        const char* text;
        const char* expected;
    } const kCases[] = {
        {"[ProgramFilesFolder][Manufacturer]\\[ProductName]", "/p/Orvane Software\\Lumexo Toolbar"},
        {"[Unknown]x", "x"},
        {"no brackets", "no brackets"},
        {"[unclosed", "[unclosed"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FormatText(c.text, props), c.expected) << c.text;
}

TEST(MsiexecCommandLineTest, ActionsOptionsAndPropertiesParse) {
    struct {
        std::vector<std::string> arguments;
        bool valid;
        MsiexecAction action;
        std::string target;
        bool quiet;
    } const kCases[] = {
        {{"/i", "a.msi", "/qn", "TARGETDIR=/x y"}, true, MsiexecAction::kInstall, "a.msi", true},
        {{"-I", "a.msi"}, true, MsiexecAction::kInstall, "a.msi", false},
        {{"/x", "{E8D2F195-47B6-4C0A-83FD-5A9C61E7B204}", "/quiet"},
         true,
         MsiexecAction::kRemove,
         "{E8D2F195-47B6-4C0A-83FD-5A9C61E7B204}",
         true},
        {{"/fa", "a.msi"}, true, MsiexecAction::kRepair, "a.msi", false},
        {{"/list"}, true, MsiexecAction::kList, "", false},
        {{"/regserver"}, true, MsiexecAction::kRegisterAssociation, "", false},
        {{}, false, {}, "", false},
        {{"/i"}, false, {}, "", false},
        {{"/i", "a.msi", "/x", "b.msi"}, false, {}, "", false},
        {{"/i", "a.msi", "/z"}, false, {}, "", false},
        {{"/i", "a.msi", "stray"}, false, {}, "", false},
    };
    for (const auto& c : kCases) {
        std::string label;
        for (const std::string& a : c.arguments)
            label += a + " ";
        std::string error;
        auto command = ParseMsiexecCommandLine(c.arguments, &error);
        ASSERT_EQ(command.has_value(), c.valid) << label << error;
        if (!command) {
            EXPECT_FALSE(error.empty()) << label;
            continue;
        }
        EXPECT_EQ(command->action, c.action) << label;
        EXPECT_EQ(command->target, c.target) << label;
        EXPECT_EQ(command->quiet, c.quiet) << label;
    }
    std::string error;
    auto command = ParseMsiexecCommandLine({"/i", "a.msi", "TARGETDIR=/x y", "A=b=c"}, &error);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->properties.at("TARGETDIR"), "/x y");
    EXPECT_EQ(command->properties.at("A"), "b=c");
}

}  // namespace
}  // namespace lumexo::test
