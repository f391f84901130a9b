// XmlTestResources.dll: a module that only carries resources (data/resources.manifest).

extern "C" __attribute__((visibility("default"))) int XmlTestResourcesMarker() {
    return 7;
}
