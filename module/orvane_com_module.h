#pragma once
// The one COM module of Lumexo.dll. Its scripts get two replacements beyond the common ones:
// "TOOLBAR_NAME" = "Lumexo" and "APPID" = "".

#include "module/com_module.h"

namespace lumexo {

class OrvaneComModuleC final : public ComModuleC {
  public:
    void AddCommonRGSReplacements(RegistrarC& registrar) override;
};

// The process-wide module.
OrvaneComModuleC& TheModule();

}  // namespace lumexo
