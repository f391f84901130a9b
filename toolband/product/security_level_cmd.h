#pragma once
// Lumexo.SecurityLevel: steps the Internet zone's security level (0 → 2, 1 → 0, 2 or 3 → 1)
// and shows the level in force: image 216, 217, 218 or 219 for level 0, 1, 2 or 3, and the
// level stored as "SecurityLevel" under the product key (tool tip "Change Security Level").

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

inline constexpr int kFirstSecurityLevelImage = 216;

// The level a click moves to from `level`: high → low, medium → high, low or custom → medium;
// -1 for a level that cannot be read.
int NextSecurityLevel(int level);
inline constexpr std::u16string_view kSecurityLevelValue = u"SecurityLevel";

class SecurityLevelCmdC final : public CommandC {
  public:
    explicit SecurityLevelCmdC(ContextC& context);
    void OnExecute() override;
    // Reads the level in force and shows it. Called after registration, on every change of the
    // stored level and when the browser's tab becomes the active one.
    virtual void Refresh();
    int refreshCount() const { return m_refreshCount; }

  private:
    ContextC& m_context;
    int m_refreshCount = 0;
};

}  // namespace lumexo
