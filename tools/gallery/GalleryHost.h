// --host: the page shown the way the plug-in's editor lives in its host: as a framework child
// window inside a plain X window that a second connection of the gallery's own makes.
#pragma once

#include "tools/gallery/GalleryPages.h"

class UView;

namespace gallery {

// Adds the page's views to `parent` (page.width x page.height); false when it cannot.
using HostedPageBuilder = bool (*)(const Page& page, UView& parent);

// Needs the window layer on X11. Makes the host window exactly the page's size, shows the page in
// a child window inside it and, after the child's first complete paint, writes the host window's
// content to `captureFile` (when given) and prints "capture WIDTHxHEIGHT FILE". Answers the exit
// code: 0, or 1 (told on stderr) when the host, the child or the capture fails.
int runHosted(const Page& page, const char* captureFile, HostedPageBuilder build);

}  // namespace gallery
