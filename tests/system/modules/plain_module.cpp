// SystemTestPlain.dll: a module without registration entry points or resources.

extern "C" __attribute__((visibility("default"))) int SystemTestPlainMarker() {
    return 1;
}
