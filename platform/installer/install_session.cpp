#include "platform/installer/install_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/installer/installer_paths.h"
#include "platform/installer/product_version.h"
#include "platform/installer/self_registration.h"

namespace lumexo::installer {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kInstalledFileMode = 0750;  // PermitRead opens files to everyone
constexpr char kInstallLevel[] = "INSTALLLEVEL";

std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string LongFileName(const std::string& fileName) {
    std::size_t bar = fileName.find('|');
    return bar == std::string::npos ? fileName : fileName.substr(bar + 1);
}

// Folder of every Directory row, or nothing when a row's parent is unknown or looped.
std::optional<std::map<std::string, std::string>> ResolveDirectories(const Package& package,
                                                                     const PropertyMap& props) {
    std::map<std::string, std::string> folders;
    for (std::size_t pass = 0; pass <= package.directories.size(); ++pass) {
        for (const DirectoryRow& row : package.directories) {
            if (folders.count(row.directory))
                continue;
            if (row.parent.empty() || row.parent == row.directory) {
                auto given = props.find(row.directory);
                folders[row.directory] = NativePath(given != props.end() && !given->second.empty()
                                                        ? given->second
                                                        : FormatText(row.defaultDir, props));
            } else if (auto parent = folders.find(row.parent); parent != folders.end()) {
                folders[row.directory] = row.defaultDir == "."
                                             ? parent->second
                                             : parent->second + "/" + LongFileName(row.defaultDir);
            }
        }
    }
    if (folders.size() != package.directories.size())
        return std::nullopt;
    for (auto& [key, folder] : folders) {
        std::error_code ec;
        fs::path absolute = fs::absolute(folder, ec);
        if (ec)
            return std::nullopt;
        folder = absolute.lexically_normal().string();
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
    }
    return folders;
}

struct PlannedFile {
    const FileRow* row;
    std::string path;
};

std::optional<std::vector<PlannedFile>> PlanFiles(const Package& package,
                                                  const PropertyMap& props,
                                                  std::string* error) {
    auto folders = ResolveDirectories(package, props);
    if (!folders) {
        *error = "the package's folders cannot be resolved";
        return std::nullopt;
    }
    int installLevel = 1;
    if (auto level = props.find(kInstallLevel); level != props.end() && !level->second.empty())
        installLevel = std::atoi(level->second.c_str());
    std::vector<PlannedFile> plan;
    for (const FileRow& file : package.files) {
        const ComponentRow* component = package.FindComponent(file.component);
        if (!component || !folders->count(component->directory)) {
            *error = "the file " + file.fileName + " belongs to no component with a folder";
            return std::nullopt;
        }
        auto feature =
            std::find_if(package.features.begin(), package.features.end(),
                         [&](const FeatureRow& f) { return f.feature == component->feature; });
        if (feature == package.features.end() || feature->level <= 0 ||
            feature->level > installLevel)
            continue;
        plan.push_back(
            {&file, (*folders)[component->directory] + "/" + LongFileName(file.fileName)});
    }
    return plan;
}

bool InVersionRange(const UpgradeRow& row, const std::string& versionText) {
    auto version = ParseProductVersion(versionText);
    if (!version)
        return false;
    if (!row.versionMin.empty()) {
        auto min = ParseProductVersion(row.versionMin);
        if (!min || *version < *min ||
            (*version == *min && !(row.attributes & kUpgradeVersionMinInclusive)))
            return false;
    }
    if (!row.versionMax.empty()) {
        auto max = ParseProductVersion(row.versionMax);
        if (!max || *version > *max ||
            (*version == *max && !(row.attributes & kUpgradeVersionMaxInclusive)))
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

}  // namespace

std::string FormatText(const std::string& text, const PropertyMap& properties) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t close = text[i] == '[' ? text.find(']', i) : std::string::npos;
        if (close == std::string::npos) {
            out += text[i++];
            continue;
        }
        auto found = properties.find(text.substr(i + 1, close - i - 1));
        if (found != properties.end())
            out += found->second;
        i = close + 1;
    }
    return out;
}

PropertyMap SessionProperties(const Package& package, const PropertyMap& overrides) {
    PropertyMap props = package.properties;
    props["ProgramFilesFolder"] = ProgramFilesFolder();
    for (const auto& [name, value] : overrides)
        props[name] = value;
    return props;
}

std::string TargetFolder(const Package& package, const PropertyMap& properties) {
    auto folders = ResolveDirectories(package, properties);
    if (!folders)
        return {};
    auto target = folders->find("TARGETDIR");
    return target == folders->end() ? std::string() : target->second;
}

std::vector<InstalledProduct> FindRelatedProducts(const Package& package) {
    std::vector<InstalledProduct> related;
    const std::vector<InstalledProduct> installed = ListInstalledProducts();
    for (const UpgradeRow& row : package.upgrades)
        for (const InstalledProduct& product : installed)
            if (SameGuid(product.upgradeCode, row.upgradeCode) &&
                !SameGuid(product.productCode, package.Property("ProductCode")) &&
                InVersionRange(row, product.version))
                related.push_back(product);
    return related;
}

// The steps of one run, each recorded in the journal; the first failure or cancel stops it.
class InstallSession::Run {
  public:
    Run(InstallJournal& journal, const ProgressFunction& progress, int total, std::string name)
        : m_journal(journal), m_progress(progress), m_total(total), m_name(std::move(name)) {}

    bool Step(const std::string& description) {
        if (m_progress && !m_progress({description, m_done, m_total}))
            m_cancelled = true;
        ++m_done;
        return !m_cancelled;
    }

    bool Fail(std::string why) {
        m_error = std::move(why);
        return false;
    }
    std::string* error() { return &m_error; }

    bool WriteFiles(const std::vector<PlannedFile>& plan, std::vector<std::string>* created) {
        for (const PlannedFile& file : plan) {
            if (!Step("Copying new files: " + file.row->fileName))
                return false;
            std::string why;
            if (!m_journal.CreateFolders(fs::path(file.path).parent_path().string(), created,
                                         &why) ||
                !m_journal.WriteFile(file.path, file.row->bytes, kInstalledFileMode, &why)) {
                if (file.row->attributes & kFileAttributeVital)
                    return Fail(why);
                // A file that is not vital may be missing from the installation.
            }
        }
        return true;
    }

    bool RegisterModules(const Package& package, const std::vector<PlannedFile>& plan) {
        for (const std::string& key : package.selfRegFiles) {
            auto file = std::find_if(plan.begin(), plan.end(),
                                     [&](const PlannedFile& p) { return p.row->file == key; });
            if (file == plan.end())
                continue;
            if (!Step("Registering modules: " + file->row->fileName))
                return false;
            if (!m_journal.RecordRegistration(file->path, Registration::kRegister, &m_error))
                return false;
            std::string diagnostic;
            HRESULT result =
                CallRegistrationEntry(file->path, Registration::kRegister, &diagnostic);
            if (FAILED(result)) {
                char code[16];
                std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
                return Fail("the module " + file->path + " failed to register (" + code + ")" +
                            (diagnostic.empty() ? "" : ": " + diagnostic));
            }
        }
        return true;
    }

    bool RegisterProduct(const InstalledProduct& product, const std::string& packagePath) {
        if (!Step("Registering product " + product.productName))
            return false;
        auto bytes = ReadWholeFile(packagePath);
        if (!bytes)
            return Fail("cannot read the package " + packagePath);
        if (!m_journal.WriteFile(product.localPackage, *bytes, 0600, &m_error))
            return false;
        const HKEY root = ProductRoot(product.perMachine);
        // An entry of the same product in the other root (installed before for the other
        // choice of users) is replaced by this one.
        for (HKEY other : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            if (other == root)
                continue;
            if (!m_journal.SaveKey(other, ProductKeyPath(product.productCode), &m_error))
                return false;
            (void)RegDeleteTree(other, ProductKeyPath(product.productCode));
        }
        if (!m_journal.SaveKey(root, ProductKeyPath(product.productCode), &m_error))
            return false;
        (void)RegDeleteTree(root, ProductKeyPath(product.productCode));
        LSTATUS rc = WriteInstalledProduct(product);
        if (rc != ERROR_SUCCESS)
            return Fail("cannot register the product (registry error " + std::to_string(rc) + ")");
        return true;
    }

    bool RemoveProduct(const InstalledProduct& product) {
        std::string why;
        auto cached = ReadPackage(product.localPackage, &why);
        if (!cached)
            return Fail("the installed " + product.productName + " cannot be removed: " + why);
        PropertyMap props = SessionProperties(*cached, {{"TARGETDIR", product.installLocation}});
        auto plan = PlanFiles(*cached, props, &m_error);
        if (!plan)
            return false;
        // Keys added for the product after its package ran go first, the reverse of how they
        // came (each saved first, so a removal that fails later puts them back).
        for (const std::string& entry : product.ownedKeys) {
            HKEY keyRoot{};
            std::u16string subKey;
            if (!ParseOwnedKey(entry, &keyRoot, &subKey))
                continue;  // not written by this installer: nothing of ours to take back
            if (!m_journal.SaveKey(keyRoot, subKey, &m_error))
                return false;
            LSTATUS rc = RegDeleteTree(keyRoot, subKey);
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                return Fail("cannot remove the key " + entry + " (registry error " +
                            std::to_string(rc) + ")");
        }
        for (const std::string& key : cached->selfRegFiles) {
            auto file = std::find_if(plan->begin(), plan->end(),
                                     [&](const PlannedFile& p) { return p.row->file == key; });
            if (file == plan->end() || !fs::exists(file->path))
                continue;
            if (!Step("Unregistering modules: " + file->row->fileName))
                return false;
            if (!m_journal.RecordRegistration(file->path, Registration::kUnregister, &m_error))
                return false;
            std::string diagnostic;
            // A module that fails to unregister is still removed, as the original does.
            (void)CallRegistrationEntry(file->path, Registration::kUnregister, &diagnostic);
        }
        for (const PlannedFile& file : *plan) {
            if (!Step("Removing files: " + file.row->fileName))
                return false;
            if (!m_journal.RemoveFile(file.path, &m_error))
                return false;
        }
        std::vector<std::string> folders = product.createdFolders;
        folders.push_back(product.installLocation);
        std::sort(folders.begin(), folders.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& folder : folders)
            if (!m_journal.RemoveEmptyFolder(folder, &m_error))
                return false;
        if (!Step("Unregistering product " + product.productName))
            return false;
        if (!m_journal.RemoveFile(product.localPackage, &m_error))
            return false;
        const HKEY root = ProductRoot(product.perMachine);
        if (!m_journal.SaveKey(root, ProductKeyPath(product.productCode), &m_error))
            return false;
        LSTATUS rc = RegDeleteTree(root, ProductKeyPath(product.productCode));
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return Fail("cannot unregister the product (registry error " + std::to_string(rc) +
                        ")");
        return true;
    }

    // Commits a run whose steps all succeeded, else rolls it back; the result for the user.
    InstallResult Finish(bool succeeded, const char* what) {
        std::string why;
        if (succeeded) {
            if (m_journal.Commit(&why))
                return {kExitSuccess, ""};
            m_error = why;
        }
        const bool undone = m_journal.Rollback(&why);
        const std::string nothingChanged =
            undone ? " Nothing was changed." : " Its changes could not all be undone: " + why + ".";
        if (m_cancelled)
            return {kExitCancelled,
                    std::string(what) + " of " + m_name + " was cancelled." + nothingChanged};
        return {kExitFailed,
                std::string(what) + " of " + m_name + " failed: " + m_error + "." + nothingChanged};
    }

  private:
    InstallJournal& m_journal;
    const ProgressFunction& m_progress;
    int m_done = 0;
    int m_total;
    std::string m_name;
    bool m_cancelled = false;
    std::string m_error;
};

InstallSession::InstallSession(std::unique_ptr<InstallerLock> lock,
                               std::unique_ptr<InstallJournal> journal,
                               std::string installerFolder)
    : m_lock(std::move(lock)),
      m_journal(std::move(journal)),
      m_installerFolder(std::move(installerFolder)) {}

std::unique_ptr<InstallSession> InstallSession::Begin(InstallResult* failure) {
    const std::string folder = InstallerFolder();
    if (folder.empty()) {
        *failure = {kExitFailed, "The installer's folder in the profile cannot be created."};
        return nullptr;
    }
    auto lock = std::make_unique<InstallerLock>(folder);
    if (!lock->Held()) {
        *failure = {kExitAlreadyRunning,
                    "Another installation is in progress; finish it before starting this one."};
        return nullptr;
    }
    std::string why;
    auto journal = InstallJournal::Open(folder, &why);
    if (!journal || !journal->Recover(&why)) {
        *failure = {kExitFailed, "The installer cannot start: " + why + "."};
        return nullptr;
    }
    return std::unique_ptr<InstallSession>(
        new InstallSession(std::move(lock), std::move(journal), folder));
}

InstallResult InstallSession::Install(const Package& package,
                                      const std::string& packagePath,
                                      const PropertyMap& overrides,
                                      const ProgressFunction& progress) {
    PropertyMap props = SessionProperties(package, overrides);
    const std::string name = package.Property("ProductName");
    const std::string productCode = package.Property("ProductCode");
    if (FindInstalledProduct(productCode))
        return {kExitSuccess, name + " " + package.Property("ProductVersion") +
                                  " is already installed; use /fa to repair it or /x to "
                                  "remove it."};

    // FindRelatedProducts: each Upgrade row's action property lists what it found.
    std::vector<InstalledProduct> toRemove;
    for (const UpgradeRow& row : package.upgrades) {
        Package one = package;
        one.upgrades = {row};
        std::string found;
        for (const InstalledProduct& product : FindRelatedProducts(one)) {
            found += (found.empty() ? "" : ";") + product.productCode;
            if (!(row.attributes & kUpgradeOnlyDetect) &&
                std::none_of(toRemove.begin(), toRemove.end(), [&](const InstalledProduct& p) {
                    return SameGuid(p.productCode, product.productCode);
                }))
                toRemove.push_back(product);
        }
        if (!row.actionProperty.empty())
            props[row.actionProperty] = found;
    }

    std::string planError;
    auto plan = PlanFiles(package, props, &planError);
    if (!plan)
        return {kExitFailed, "Installation of " + name + " failed: " + planError + "."};
    // Initialising, each removal, each file, each module and the product's registration.
    const int total =
        static_cast<int>(toRemove.size() + plan->size() + package.selfRegFiles.size()) + 2;
    Run run(*m_journal, progress, total, name);
    InstalledProduct product;
    product.productCode = productCode;
    product.productName = name;
    product.version = package.Property("ProductVersion");
    product.publisher = package.Property("Manufacturer");
    product.contact = package.Property("ARPCONTACT");
    product.helpLink = package.Property("ARPHELPLINK");
    product.aboutLink = package.Property("ARPURLINFOABOUT");
    product.upgradeCode = package.Property("UpgradeCode");
    product.installLocation = TargetFolder(package, props);
    product.localPackage = m_installerFolder + "/" + productCode + ".msi";
    product.perMachine = !props["ALLUSERS"].empty();

    bool ok = run.Step("Initialising");
    for (const InstalledProduct& old : toRemove)
        ok = ok && run.RemoveProduct(old);
    ok = ok && run.WriteFiles(*plan, &product.createdFolders) &&
         run.RegisterModules(package, *plan) && run.RegisterProduct(product, packagePath);
    return run.Finish(ok, "Installation");
}

InstallResult InstallSession::Remove(const std::string& productCode,
                                     const ProgressFunction& progress) {
    auto product = FindInstalledProduct(productCode);
    if (!product)
        return {kExitUnknownProduct,
                "The product " + productCode + " is not installed, so it cannot be removed."};
    Run run(*m_journal, progress, 4, product->productName);
    bool ok = run.Step("Initialising") && run.RemoveProduct(*product);
    return run.Finish(ok, "Removal");
}

InstallResult InstallSession::Repair(const Package& package,
                                     const std::string& packagePath,
                                     const ProgressFunction& progress) {
    const std::string name = package.Property("ProductName");
    auto product = FindInstalledProduct(package.Property("ProductCode"));
    if (!product)
        return {kExitUnknownProduct, name + " is not installed, so it cannot be repaired."};
    PropertyMap props = SessionProperties(package, {{"TARGETDIR", product->installLocation}});
    std::string planError;
    auto plan = PlanFiles(package, props, &planError);
    if (!plan)
        return {kExitFailed, "Repair of " + name + " failed: " + planError + "."};
    Run run(*m_journal, progress, static_cast<int>(plan->size() + package.selfRegFiles.size()) + 2,
            name);
    std::vector<std::string> created;
    bool ok = run.Step("Initialising") && run.WriteFiles(*plan, &created) &&
              run.RegisterModules(package, *plan);
    product->createdFolders.insert(product->createdFolders.end(), created.begin(), created.end());
    // The cached package is replaced by the one repairing from, which is the same product.
    ok = ok && run.RegisterProduct(*product, packagePath);
    return run.Finish(ok, "Repair");
}

}  // namespace lumexo::installer
