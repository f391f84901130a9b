#include "module/orvane_com_module.h"

#include "module/registrar.h"
#include "toolband/product/product_ids.h"

namespace lumexo {

void OrvaneComModuleC::AddCommonRGSReplacements(RegistrarC& registrar) {
    ComModuleC::AddCommonRGSReplacements(registrar);
    registrar.AddReplacement(u"TOOLBAR_NAME", kToolbarName);
    registrar.AddReplacement(u"APPID", u"");
}

OrvaneComModuleC& TheModule() {
    static OrvaneComModuleC module;
    return module;
}

}  // namespace lumexo
