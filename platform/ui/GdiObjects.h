// Inside the drawing layer: GDI objects by handle, device contexts with their state, and how a
// context's drawing reaches its surfaces (targets).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/GdiConstants.h"
#include "platform/system/Handle.h"
#include "platform/ui/Region.h"
#include "platform/ui/Surface.h"
#include "platform/ui/gfx/FontSystem.h"
#include "platform/ui/gfx/Path.h"
#include "platform/ui/gfx/Raster.h"

namespace plat::ui {

class WindowCore;

struct PenObject {
  uint32_t style = PS_SOLID;  // with the end-cap and type bits
  int32_t width = 1;
  ColorRef color = 0;
};
struct BrushObject {
  uint32_t style = BS_SOLID;
  ColorRef color = 0;
  std::shared_ptr<const Surface> pattern;  // a copy of the bitmap, as a pattern brush keeps one
};
struct FontObject {
  LogFont font;
};
struct BitmapObject {
  Surface surface;
  bool dibSection = false;
};
struct RegionObject {
  Region region;
};
struct PaletteObject {
  std::vector<PaletteEntry> entries;
};

struct GdiObject {
  std::variant<PenObject, BrushObject, FontObject, BitmapObject, RegionObject, PaletteObject> value;
  bool stock = false;
  int32_t selections = 0;       // contexts that have it selected
  bool deletePending = false;   // deleted while selected: freed at the last deselection
};

struct GdiTag;
using Hgdi = Handle<GdiTag>;

enum class DcKind { Window, Memory, Display };

// What saveDC keeps and restoreDC brings back.
struct DcState {
  Hpen pen;
  Hbrush brush;
  Hfont font;
  Hbitmap bitmap;
  Hpalette palette;
  ColorRef textColor = 0;
  ColorRef bkColor = 0xFFFFFF;
  int32_t bkMode = OPAQUE;
  int32_t rop2 = R2_COPYPEN;
  uint32_t textAlign = TA_LEFT | TA_TOP;
  int32_t polyFillMode = ALTERNATE;
  int32_t stretchMode = BLACKONWHITE;
  int32_t arcDirection = AD_COUNTERCLOCKWISE;
  Point brushOrigin;
  Point position;
  bool hasClip = false;
  Region clip;  // context coordinates
};

struct DeviceContext {
  Hwnd window;   // window contexts
  Region clip;   // a window context's area in client coordinates (the paint area for paint contexts)
  bool paint = false;
  bool wholeWindow = false;  // getWindowDC: the non-client band in window coordinates
  DcKind kind = DcKind::Window;
  DcState state;
  std::vector<DcState> saved;
  gfx::Path path;
  bool pathOpen = false;  // between beginPath and endPath: drawing goes into the path
};

// Every GDI object and the settings of the drawing layer, owned by the window core.
class GdiState {
 public:
  explicit GdiState(std::vector<std::string> fontFolders);
  ~GdiState();

  template <typename T, typename H>
  H add(T&& object, bool stock = false) {
    const Hgdi h = objects.add();
    GdiObject* o = objects.find(h);
    o->value = std::forward<T>(object);
    o->stock = stock;
    if (stock) ++stockCount;
    return H::fromRaw(h.raw());
  }
  template <typename T, typename H>
  T* find(H h) {
    GdiObject* o = objects.find(Hgdi::fromRaw(h.raw()));
    return o ? std::get_if<T>(&o->value) : nullptr;
  }
  GdiObject* record(uint64_t raw) { return objects.find(Hgdi::fromRaw(raw)); }
  // Frees an object (a stock object never); one still selected goes when it is deselected.
  bool remove(uint64_t raw);
  // Selection bookkeeping for contexts.
  void selected(uint64_t raw);
  void deselected(uint64_t raw);
  size_t liveCount() const { return objects.count() - stockCount; }

  Hpen stockPen(int32_t index);
  Hbrush stockBrush(int32_t index);
  Hfont stockFont(int32_t index);
  Hpalette stockPalette() { return defaultPalette; }
  Hbitmap stockBitmap() { return defaultBitmap; }

  gfx::FontSystem& fonts();

  bool alphaBlendAvailable = true;
  // Bits per pixel of the display (window and screen contexts); 8 and below is a palette device.
  int32_t displayDepth = 24;
  bool transparentBltAvailable = true;

 private:
  HandleTable<GdiObject, Hgdi> objects;
  size_t stockCount = 0;
  std::vector<Hpen> pens;
  std::vector<Hbrush> brushes;
  std::vector<Hfont> stockFonts;
  Hpalette defaultPalette;
  Hbitmap defaultBitmap;
  std::vector<std::string> folders;
  std::unique_ptr<gfx::FontSystem> fontSystem;
};

// Where a context's drawing lands: one target for window and memory contexts, one per visible
// window for the display context. Empty when the context draws nowhere.
std::vector<gfx::Target> targetsOf(WindowCore& core, DeviceContext& dc);
// The surface a context reads from in block transfers (null for the display context), with the
// offset from context to surface coordinates.
Surface* sourceSurfaceOf(WindowCore& core, DeviceContext& dc);

// A context ready for drawing (a window context gets its GDI state at first use); null when the
// handle names none. `core` receives the running core.
DeviceContext* gdiContext(Hdc hdc, WindowCore** core);
void prepareWindowContext(WindowCore& core, DeviceContext& dc);
// Deselects what a window context selected, before the core drops it.
void releaseWindowContext(WindowCore& core, DeviceContext& dc);
// The pixels a context may touch, in its coordinates: its area cut by its clip region.
Region effectiveClip(WindowCore& core, DeviceContext& dc);

// The colour a COLORREF stands for in a context (palette indexes resolved), as 0x00RRGGBB.
uint32_t rgbOf(WindowCore& core, const DeviceContext& dc, ColorRef c);
// The brush's paint in a context; false for a hollow brush.
bool brushPaint(WindowCore& core, const DeviceContext& dc, Hbrush brush, gfx::Paint& out);

}  // namespace plat::ui
