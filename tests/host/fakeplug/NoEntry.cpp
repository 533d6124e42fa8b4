// A module without any VST entry, for the plug-in host's tests.
extern "C" __attribute__((visibility("default"))) int varnixNotAPlugIn() { return 1; }
