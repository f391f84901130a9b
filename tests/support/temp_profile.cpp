#include "tests/support/temp_profile.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/base/process_environment.h"
#include "platform/registry/registry.h"

namespace lumexo::test {

TempProfile::TempProfile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumexo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    if (const char* old = std::getenv(kEnvHome)) {
        m_hadPreviousHome = true;
        m_previousHome = old;
    }
    ::setenv(kEnvHome, m_path.c_str(), 1);
    ::unsetenv(kEnvIntegrity);
    // The registry of an earlier profile of this process must not answer for this one.
    RegistryReset();
}

TempProfile::~TempProfile() {
    RegistryReset();
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
    if (m_hadPreviousHome)
        ::setenv(kEnvHome, m_previousHome.c_str(), 1);
    else
        ::unsetenv(kEnvHome);
}

std::string BinDirectory() {
    if (const char* dir = std::getenv("LUMEXO_BIN_DIR"); dir && *dir)
        return dir;
#ifdef LUMEXO_BIN_DIR_DEFAULT
    return LUMEXO_BIN_DIR_DEFAULT;
#else
    return ".";
#endif
}

}  // namespace lumexo::test
