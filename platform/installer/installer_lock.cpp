#include "platform/installer/installer_lock.h"

#include <fcntl.h>
#include <sys/file.h>

namespace lumexo::installer {

InstallerLock::InstallerLock(const std::string& installerFolder)
    : m_fd(::open((installerFolder + "/Installer.lock").c_str(),
                  O_RDWR | O_CREAT | O_CLOEXEC,
                  0600)) {
    m_held = m_fd.Get() >= 0 && ::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace lumexo::installer
