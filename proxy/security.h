#pragma once
// The Internet zone's security level: 0 high, 1 medium, 2 low, 3 custom (a zone matching none
// of the three fixed sets of URL action policies). The product context holds one and skips the
// security-level button's work while it has none.

namespace lumexo {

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

}  // namespace lumexo
