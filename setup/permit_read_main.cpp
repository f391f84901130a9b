// PermitRead.exe: lets everyone read the file named by its whole command line. It always
// exits with 0 and shows nothing; a failure leaves the file as it was.

#include "platform/base/text.h"
#include "platform/system/command_line.h"
#include "setup/permit_read.h"

int main(int argc, char** argv) {
    std::string ansi =
        lumexo::Utf16ToAnsi(lumexo::Utf8ToUtf16(lumexo::CommandLineText(argc, argv)));
    lumexo::PermitRead(ansi);
    return 0;
}
