#pragma once
// One installer run at a time per profile: an exclusive lock on <profile>/Installer/Installer.lock
// held for the run. The system drops the lock when the process ends, also when it is killed.

#include <string>

#include "platform/system/scoped_fd.h"

namespace lumexo::installer {

class InstallerLock {
  public:
    // Takes the lock without waiting; check Held().
    explicit InstallerLock(const std::string& installerFolder);
    bool Held() const { return m_held; }

  private:
    ScopedFd m_fd;
    bool m_held = false;
};

}  // namespace lumexo::installer
