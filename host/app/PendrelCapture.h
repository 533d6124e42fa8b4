// A PNG of the editor window as it shows on the screen, the plug-in's own editor in its child
// included: on X11 read back from the server, headless from the layer's own surfaces.
#pragma once

#include <string>

class VstPlug;

// False when the plug-in has no editor window or the file cannot be written.
bool captureEditorWindow(const VstPlug& plug, const std::string& png);
