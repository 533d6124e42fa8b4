#pragma once
// VarnixGallery's "prefs --editor": the preference editor's library installs what opens it.
#include <string>

namespace gallery {

// Opens the preference editor on the running document application's preferences; with a PNG
// path it writes the editor's capture and cancels it, with `show` it stays open on X11. The
// program's exit status.
using PrefsEditor = int (*)(const std::string& png, bool show);
void setPrefsEditor(PrefsEditor editor);

}  // namespace gallery
