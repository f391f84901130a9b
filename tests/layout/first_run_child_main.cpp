// layout-first-run-child <subkey>: asks IsFirstRun under HKEY_CURRENT_USER\<subkey> once and
// exits with 10 for true and 20 for false.

#include <cstdio>

#include "platform/base/text.h"
#include "toolband/layout/layout_document.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layout-first-run-child <subkey>\n");
        return 2;
    }
    return lumexo::IsFirstRun(lumexo::HKEY_CURRENT_USER, lumexo::U16(argv[1])) ? 10 : 20;
}
