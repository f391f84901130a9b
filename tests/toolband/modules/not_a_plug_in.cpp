// NotAPlugIn.dll: a module beside the program that exports no CreateCommandSet.

extern "C" __attribute__((visibility("default"))) int NotAPlugInMarker() {
    return 4;
}
