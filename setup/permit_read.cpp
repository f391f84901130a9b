#include "setup/permit_read.h"

#include "platform/base/text.h"
#include "platform/system/file_permissions.h"

namespace lumexo {

bool PermitRead(std::string_view ansiCommandLine) {
    std::u16string path = AnsiToUtf16(ansiCommandLine);
    if (path.empty() || path.size() > kPermitReadMaxPath)
        return false;
    return GrantEveryoneRead(path);
}

}  // namespace lumexo
