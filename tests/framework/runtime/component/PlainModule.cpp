// A loadable library without the plug-in factory entry.
extern "C" __attribute__((visibility("default"))) int PlainModuleAnswer() { return 42; }
