#pragma once
// A fresh, private profile folder for one test: sets LUMEXO_HOME (and the integrity level back
// to medium) for this process and its children, closes the registry of any earlier profile,
// and removes the folder afterwards.

#include <string>

namespace lumexo::test {

class TempProfile {
  public:
    TempProfile();
    ~TempProfile();
    TempProfile(const TempProfile&) = delete;
    TempProfile& operator=(const TempProfile&) = delete;

    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
    std::string m_previousHome;
    bool m_hadPreviousHome = false;
};

// The folder holding the built programs and Lumexo.dll (<build>/bin).
std::string BinDirectory();

}  // namespace lumexo::test
