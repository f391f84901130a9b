#pragma once
// The Internet zone's security level: 0 high, 1 medium, 2 low, 3 custom (a zone matching none
// of the three fixed sets of URL action policies). The product context holds one and skips the
// security-level button's work while it has none.

#include <memory>
#include <string>
#include <utility>

#include "proxy/security_sets.h"

namespace lumexo {

class InternetZoneManager;

inline constexpr int kSecurityHigh = 0;
inline constexpr int kSecurityMedium = 1;
inline constexpr int kSecurityLow = 2;
inline constexpr int kSecurityCustom = 3;

class SecurityI {
  public:
    virtual ~SecurityI() = default;
    // Reaches the zone manager; false when it cannot be reached.
    [[nodiscard]] virtual bool Init() = 0;
    // Writes the policies of level 0, 1 or 2 into the Internet zone; false when any write failed.
    [[nodiscard]] virtual bool SetLevel(int level) = 0;
    // The level in force, or -1 when the zone cannot be read.
    virtual int GetLevel() = 0;
};

// The level over the platform's zone manager. In Protected Mode the zone cannot be written
// from this process, so a level is handed to the broker program registered under the elevation
// policy id given at construction (none: always written directly). User-interface thread only.
class SecurityC final : public SecurityI {
  public:
    explicit SecurityC(std::u16string brokerId = {});
    ~SecurityC() override;

    [[nodiscard]] bool Init() override;
    // Outside Protected Mode every policy is written even when one is refused (and the answer
    // is then false); the next GetLevel shows what the zone really holds.
    [[nodiscard]] bool SetLevel(int level) override;
    int GetLevel() override;

  private:
    std::unique_ptr<InternetZoneManager> m_zoneManager;
    ZonePolicySet m_readBack;
    std::u16string m_brokerId;
};

// The broker's two arguments for a level: its actions and its policies in ascending action
// order, each number in decimal followed by ",".
std::pair<std::u16string, std::u16string> SetZapArguments(int level);

}  // namespace lumexo
