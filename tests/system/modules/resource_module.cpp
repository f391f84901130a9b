// SystemTestResources.dll: a module that carries resources (resources.manifest) and one
// export, for the module and resource tests.

extern "C" __attribute__((visibility("default"))) int SystemTestResourcesMarker() {
    return 215;
}
