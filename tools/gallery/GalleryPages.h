// The gallery's pages: each draws itself through a port in a fixed size; the paint helpers put a
// page into a window of the layer and read what it shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/views/tree/UView.h"
#include "platform/ui/Surface.h"
#include "platform/ui/Window.h"

namespace gallery {

// A page either draws itself through a port or, with `build`, is a tree of views made in code.
struct Page {
  std::string name;
  int32_t width;
  int32_t height;
  std::function<void(UDrawDevice& port)> draw;
  std::function<void(UView& parent)> build = {};
  // Shown in the framework program's window, whose controller gives its views the input.
  bool interactive = false;
  // Runs once the page has been painted, for what shows only while it goes on (a gesture's
  // feedback): it calls `capture` at the moment the rendered page is to be taken.
  std::function<void(const std::function<void()>& capture)> live = {};
};

// A filled, framed area behind the page's views (the scheme's labels are light).
class Backdrop : public UView {
 public:
  Backdrop(const URectCoords& frame, uint32_t fill, uint32_t edge) : UView(frame), fill(fill), edge(edge) {}
  bool draw(const URectCoords& update) override {
    {
      UDrawPort port(*this);
      port.setBrush(UBrush(UColor(fill)));
      port.fillRect(getSizeRect());
      if (edge != fill) {
        port.setPen(UPen(UColor(edge)));
        port.frameRect(getSizeRect());
      }
    }
    return UView::draw(update);
  }

 private:
  uint32_t fill;
  uint32_t edge;
};

// Bands of colour that change along both axes, with a light grid every `step` pixels
// (GalleryWindowsPage.cpp).
CmRef<UDIBitmap> swatch(int32_t w, int32_t h, int32_t step);

// The controls: sliders of every look, with the knobs, text fields and scroll view as they come
// (GalleryControlsPage.cpp).
const Page& controlsPage();

// The standard elements of two schemes, and the image kinds of skins (GalleryElementPages.cpp).
const Page& elementsPage();
const Page& stripsPage();

// The views of the framework's windows: labels, the image kinds, tool tip and base view
// (GalleryWindowsPage.cpp).
const Page& windowsPage();

// What is dropped on it, type-ahead over names and a field copied through the clipboard
// (GalleryDragDropPage.cpp).
const Page& dragDropPage();
// The lists: a table, a string list and a list box; and the same after the page's input script
// (GalleryListsPage.cpp).
const Page& listsPage();
const Page& listsSelectedPage();
// The switch family on strips of plain-coloured frames, and the same as its script leaves it
// (GallerySwitchesPage.cpp).
const Page& switchesPage();
const Page& switchesPressedPage();
// Option menus of every look and multi-panes with tabs on top and below (GalleryChoicesPage.cpp).
const Page& choicesPage();

// Bitmap displays and scales, up/down boxes, text views, a combo box, a password display, a
// bitmap text display, an option toggle and a stopped ticker (GalleryDisplaysPage.cpp).
const Page& displaysPage();

// A text editor with a word found and selected, and a default text button
// (GalleryEditorPage.cpp).
const Page& editorPage();

// Value boxes of every look, a rational box, a row and a rack, and bitmap scroll bars
// (GalleryBoxesPage.cpp).
const Page& boxesPage();

// Colour cells of every style, the named-colour array, the colour selector dialog's content and
// a colour set pop-up with its strip open (GalleryColorsPage.cpp).
const Page& colorsPage();
// Separators with bitmaps, expanded and collapsed expand views with their boxes and an extensible
// view with its extension on the right (GalleryContainersPage.cpp).
const Page& containersPage();

// The colour theme panel over a theme of three items, a themed bitmap and a text switch in the
// scheme's button look (GalleryThemesPage.cpp).
const Page& themesPage();

// A tree viewer with columns, a selection, the focus frame and a drop-target row, and an explorer
// view with its title bar (GalleryTreesPage.cpp).
const Page& treesPage();
// A tree viewer with a drag in progress: the drop frame, the position tip and the cross-hair lines.
const Page& crossHairPage();
// The tool group, the tool popup and a size gesture with its bands, text box and cross-hair, in
// the tools' skin (GalleryToolsPage.cpp).
const Page& toolsPage();

// The frames part of the "choices" page: a frame of every style with titles and a tab view, in
// kChoicesFramesWidth × kChoicesFramesHeight with its top-left at `at` (GalleryChoicesFrames.cpp).
inline constexpr int32_t kChoicesFramesWidth = 380, kChoicesFramesHeight = 240;
void buildChoicesFrames(UView& parent, const UPointCoords& at);

// This step's pages, in --list order.
const std::vector<Page>& pages();
const Page* findPage(const std::string& name);

// Adds the page's views (page.width × page.height) to `parent`: its built tree, or one view that
// draws it. Every window the gallery opens, its own and a host's child window, fills itself so.
bool buildPage(const Page& page, UView& parent);
// The page in a window of the framework program (controller mode 1): after the first complete
// paint the client area is written to `png`, "capture WIDTHxHEIGHT FILE" printed; 0 on success.
int capturePage(const Page& page, const std::string& png);

// Renders the page in a window of the running back end through one double-buffered paint and
// answers the window's pixels (X11: read back from the server).
bool renderPage(const Page& page, plat::ui::Surface& out);
// Starts the window layer on the back end VARNIX_UI names (headless unless it says "x11" or
// `x11` asks for it; "headless" wins over `x11`); headless, alerts and message boxes print "alert: <text>" on stderr and
// take their default button. False, told on stderr, when it cannot start.
bool startWindowLayer(bool x11);
// Writes the surface to `png` and prints "capture WIDTHxHEIGHT FILE"; 0, or 1 told on stderr.
int writeCapture(const plat::ui::Surface& surface, const std::string& png);
// Dispatches what the window layer has queued (at most 200 messages), so that a window just
// opened has painted before its capture.
void pumpPending();
// "keys --editor": the registry's key command editor, captured to the PNG and closed with OK, or
// kept open on X11 with show (GalleryKeyEditor.cpp).
int runKeyEditor(const std::string& png, bool show);
// What a shown window of the running back end shows (X11: read back from the server).
bool captureWindow(plat::ui::Hwnd hwnd, plat::ui::Surface& out);
// Shows the page in a window until the window is closed.
int showPage(const Page& page);
// The same in the framework program's document window (GalleryInteractive.cpp).
int showInteractivePage(const Page& page);

// Hears a window close; the window holds it while it is listed.
class WindowClosedWatch final : public CmObject {
 public:
  int32_t handleMessage(FMessage& message) override;
  bool closed = false;
};

// The view (its reference taken over) as the content of a framework document window of its size,
// with the framework program already started: after the window's first complete paint `opened`
// runs and the client area is written to `png` (when not empty, "capture WIDTHxHEIGHT FILE"
// printed); with `keepOpen` the window stays until it is closed, else it closes. 0 on success.
int showInDocument(UView* content, const char* title, const std::string& png, bool keepOpen,
                   const std::function<void()>& opened);

}  // namespace gallery
