// VarnixSkinArt: draws every bitmap the instrument's skin names, in one palette, and writes each as
// <name>.png into the folder given, where the skin's XML finds it (other pictures there go). The build runs it beside every
// copy of the skin, so the images are never committed; a test pins them by a manifest of their
// pixels. Only shapes are drawn (no text), so the pictures do not depend on the fonts installed.
//
//   VarnixSkinArt --out FOLDER [--set SET]   writes the images (the folder is made when missing)
//   VarnixSkinArt --list [--set SET]         prints "name width height" for every image
//
// The set "toolbox" is the small skin of the editing framework's tools (their icons and the
// four-frame button strips) that the tests and the gallery load; the set "pendrel" is the
// standalone host's start-up picture, which its build turns into a resource of the program; the
// instrument's skin is the default set.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {

// --- The palette -----------------------------------------------------------------------------------

struct Rgb {
  double r, g, b;
};
constexpr Rgb hex(unsigned v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// The skin's scheme colours are these too, so the pictures and the fallback controls agree.
namespace palette {
constexpr Rgb ink = hex(0x1C1E21);         // data fields, the deepest wells
constexpr Rgb window = hex(0x2B2E33);      // the page
constexpr Rgb panel = hex(0x33373D);       // raised places
constexpr Rgb header = hex(0x3A3F46);      // the page's header strip, where the LEDs sit
constexpr Rgb place = hex(0x24272B);       // the sunk places of the page, where the knobs sit
constexpr Rgb panelLight = hex(0x454A52);  // their lit edge
constexpr Rgb frame = hex(0x50555C);       // frames and grooves
constexpr Rgb label = hex(0xD8DCE0);       // light faces
constexpr Rgb ivory = hex(0xF2F0EA);       // white keys
constexpr Rgb ivoryShade = hex(0xC9C7C0);  // their edges
constexpr Rgb ebony = hex(0x202226);       // black keys
constexpr Rgb ebonyLight = hex(0x4A4E55);  // their bevel
constexpr Rgb amber = hex(0xE0A040);       // the focus and value accent
constexpr Rgb amberDeep = hex(0xA86E1E);
constexpr Rgb blue = hex(0x3C6E9E);        // selection
constexpr Rgb blueLight = hex(0x73C3EC);
constexpr Rgb green = hex(0x9FE0A0);       // LEDs lit
constexpr Rgb greenOff = hex(0x2E3A30);    // LEDs dark
constexpr Rgb red = hex(0xC8463C);
constexpr Rgb pad = hex(0x4A1716);         // the trackball's pad, under its ball
constexpr Rgb mapWhite = hex(0xE6EFF3);    // keyzone map columns of white and black keys
constexpr Rgb mapBlack = hex(0xCFDCE2);
constexpr Rgb mapOctave = hex(0x94AAB5);
constexpr Rgb mapHalf = hex(0xB6C7CF);
}  // namespace palette

void set(cairo_t* cr, const Rgb& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, const Rgb& c, double alpha = 1.0) {
  set(cr, c, alpha);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// A vertical gradient over the rectangle, top colour to bottom colour.
void fillGradient(cairo_t* cr, double x, double y, double w, double h, const Rgb& top, const Rgb& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A one-pixel frame on the pixel grid: lit top and left, dark bottom and right.
void bevel(cairo_t* cr, int x, int y, int w, int h, const Rgb& lit, const Rgb& dark) {
  fillRect(cr, x, y, w, 1, lit);
  fillRect(cr, x, y, 1, h, lit);
  fillRect(cr, x, y + h - 1, w, 1, dark);
  fillRect(cr, x + w - 1, y, 1, h, dark);
}

// --- The images ------------------------------------------------------------------------------------

struct Art {
  std::string name;
  int width, height;
  std::function<void(cairo_t*, int, int)> draw;
};

// One octave of the keyboard, 7 white keys of 40 units in 280, the black keys' left edges in units.
constexpr double kBlackLeft[] = {26, 66, 146, 186, 226};
constexpr int kKeyboardHeight = 96;  // the skin's keyboard view
constexpr int kBlackHeight = 58;     // the black keys of the octave images, from the top

// The black keys of the octave image at a scale are this wide; a held black key's image sits one
// pixel inside it (the view draws it one pixel right of the key's edge), so it is two narrower.
int blackWidth(double scale) { return static_cast<int>(std::lround(24 * scale)); }
int heldBlackWidth(double scale) { return blackWidth(scale) - 2; }
int heldBlackHeight() { return kBlackHeight - 1; }
int heldWhiteHeight() { return kKeyboardHeight - kBlackHeight; }

void whiteKey(cairo_t* cr, int x, int w, int h, const Rgb& top, const Rgb& bottom) {
  fillGradient(cr, x, 0, w - 1, h - 3, top, bottom);
  fillRect(cr, x, h - 3, w - 1, 3, mix(bottom, palette::ivoryShade, 0.7));
  fillRect(cr, x + w - 1, 0, 1, h, palette::ivoryShade);
}

void blackKey(cairo_t* cr, int x, int w, int h, const Rgb& face, const Rgb& lit) {
  fillRect(cr, x, 0, w, h, face);
  if (w >= 4) {
    fillRect(cr, x + 1, 0, 1, h - 2, lit);
    fillGradient(cr, x + 1, h - std::max(3, h / 10) - 1, w - 2, std::max(3, h / 10), face, lit);
  }
}

void octave(cairo_t* cr, int w, int h, double scale) {
  const int whiteWidth = w / 7;
  for (int i = 0; i < 7; ++i) whiteKey(cr, i * whiteWidth, whiteWidth, h, palette::ivory, mix(palette::ivory, palette::ivoryShade, 0.35));
  for (double left : kBlackLeft)
    blackKey(cr, static_cast<int>(std::lround(left * scale)), blackWidth(scale), kBlackHeight, palette::ebony, palette::ebonyLight);
}

// The lower, uncovered part of a held white key, in the accent.
void heldWhite(cairo_t* cr, int w, int h) { whiteKey(cr, 0, w, h, mix(palette::amber, palette::ivory, 0.45), palette::amber); }

// A held black key, the whole hit box, lit from above.
void heldBlack(cairo_t* cr, int w, int h) {
  fillGradient(cr, 0, 0, w, h, palette::amberDeep, mix(palette::amber, palette::ebony, 0.25));
  if (w >= 4) fillRect(cr, 0, h - 2, w, 2, palette::amberDeep);
}

// The keyzone map's background, one octave wide: columns of the keys' upper-row segments, the
// black keys' a shade darker, a line at every C and a fainter one between E and F.
constexpr double kUpperBoundary[] = {0, 26, 48, 70, 94, 117, 145, 165, 187, 209, 231, 255, 280};
constexpr bool kBlack[] = {false, true, false, true, false, false, true, false, true, false, true, false};

void mapTile(cairo_t* cr, int w, int h, double scale) {
  (void)w;
  for (int s = 0; s < 12; ++s) {
    const double x0 = std::floor(kUpperBoundary[s] * scale), x1 = std::floor(kUpperBoundary[s + 1] * scale);
    fillRect(cr, x0, 0, x1 - x0, h, kBlack[s] ? palette::mapBlack : palette::mapWhite);
  }
  fillRect(cr, 0, 0, 1, h, palette::mapOctave);
  fillRect(cr, std::floor(kUpperBoundary[5] * scale), 0, 1, h, palette::mapHalf);
}

// The ball: a radial glow on what lies under it. The views copy their images without blending, so
// the ball is opaque and its edge is the colour around it: the red pad for the ball that rolls on
// it, the page's sunk place for the ball shown without the pad.
void glow(cairo_t* cr, int w, int h, const Rgb& core, const Rgb& halo, const Rgb& under) {
  fillRect(cr, 0, 0, w, h, under);
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0;
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.25, core.r, core.g, core.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.6, halo.r, halo.g, halo.b, 0.6);
  cairo_pattern_add_color_stop_rgba(p, 1.0, halo.r, halo.g, halo.b, 0);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// The trackball's pad: a flat red well in a frame, with a faint cross through its centre.
void trackPad(cairo_t* cr, int w, int h) {
  fillRect(cr, 0, 0, w, h, palette::window);
  roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 5);
  set(cr, palette::pad);
  cairo_fill_preserve(cr);
  set(cr, palette::frame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  set(cr, palette::red, 0.35);
  cairo_rectangle(cr, 4, h / 2, w - 8, 1);
  cairo_rectangle(cr, w / 2, 4, 1, h - 8);
  cairo_fill(cr);
}

// One knob frame of a 64-frame strip, on the page's sunk places: a ring from 7:30 to 4:30 o'clock, lit up to the value, a body
// and a pointer.
void knobFrame(cairo_t* cr, double size, double value) {
  // Opaque on the place's colour: controls copy their frames without blending.
  fillRect(cr, 0, 0, size, size, palette::place);
  const double c = size / 2, ring = size / 2 - 2, body = size / 2 - size / 6;
  const double start = M_PI * 0.75, sweep = M_PI * 1.5, at = start + sweep * value;
  cairo_set_line_width(cr, std::max(2.0, size / 12));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  set(cr, palette::ink);
  cairo_arc(cr, c, c, ring, start, start + sweep);
  cairo_stroke(cr);
  if (value > 0) {
    set(cr, palette::amber);
    cairo_arc(cr, c, c, ring, start, at);
    cairo_stroke(cr);
  }
  cairo_pattern_t* p = cairo_pattern_create_linear(0, c - body, 0, c + body);
  cairo_pattern_add_color_stop_rgb(p, 0, palette::panelLight.r, palette::panelLight.g, palette::panelLight.b);
  cairo_pattern_add_color_stop_rgb(p, 1, palette::ink.r, palette::ink.g, palette::ink.b);
  cairo_set_source(cr, p);
  cairo_arc(cr, c, c, body, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  set(cr, palette::frame);
  cairo_set_line_width(cr, 1);
  cairo_arc(cr, c, c, body - 0.5, 0, 2 * M_PI);
  cairo_stroke(cr);
  set(cr, palette::label);
  cairo_set_line_width(cr, std::max(1.5, size / 16));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, c + std::cos(at) * body * 0.25, c + std::sin(at) * body * 0.25);
  cairo_line_to(cr, c + std::cos(at) * (body - 2), c + std::sin(at) * (body - 2));
  cairo_stroke(cr);
}

constexpr int kKnobFrames = 64;

void knobStrip(cairo_t* cr, int w, int h) {
  (void)h;
  for (int i = 0; i < kKnobFrames; ++i) {
    cairo_save(cr);
    cairo_translate(cr, 0, i * w);
    knobFrame(cr, w, i / double(kKnobFrames - 1));
    cairo_restore(cr);
  }
}

// A switch face: raised when up, sunk when pressed, with a lamp lit when on.
void switchFace(cairo_t* cr, int y, int size, bool on, bool pressed) {
  fillRect(cr, 0, y, size, size, pressed ? palette::ink : palette::panel);
  bevel(cr, 0, y, size, size, pressed ? palette::ink : palette::panelLight, pressed ? palette::panelLight : palette::ink);
  const int inset = std::max(3, size / 4);
  fillRect(cr, inset, y + inset + (pressed ? 1 : 0), size - 2 * inset, size - 2 * inset, on ? palette::amber : palette::frame);
}

// Off, off pressed, on, on pressed: the frames of a two-state switch, top to bottom.
void switchStrip(cairo_t* cr, int w, int h) {
  (void)h;
  for (int i = 0; i < 4; ++i) switchFace(cr, i * w, w, i >= 2, (i & 1) != 0);
}

// Up, pressed: a push button.
void pushStrip(cairo_t* cr, int w, int h) {
  (void)h;
  for (int i = 0; i < 2; ++i) {
    fillRect(cr, 0, i * w, w, w, i == 0 ? palette::panel : palette::ink);
    bevel(cr, 0, i * w, w, w, i == 0 ? palette::panelLight : palette::ink, i == 0 ? palette::ink : palette::panelLight);
  }
}

// An LED on the header's colour: dark, dark pressed, lit, lit pressed.
void ledStrip(cairo_t* cr, int w, int h) {
  (void)h;
  for (int i = 0; i < 4; ++i) {
    const double c = w / 2.0, y = i * w + c;
    fillRect(cr, 0, i * w, w, w, palette::header);
    set(cr, palette::ink);
    cairo_arc(cr, c, y, c - 0.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(c - 1, y - 1, 0, c, y, c - 1.5);
    const Rgb lit = i >= 2 ? palette::green : palette::greenOff;
    cairo_pattern_add_color_stop_rgb(p, 0, std::min(1.0, lit.r + 0.25), std::min(1.0, lit.g + 0.2), std::min(1.0, lit.b + 0.25));
    cairo_pattern_add_color_stop_rgb(p, 1, lit.r * 0.7, lit.g * 0.7, lit.b * 0.7);
    cairo_set_source(cr, p);
    cairo_arc(cr, c, y, c - 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

// The LED digits of the skin's bitmap font, one glyph a column: seven-segment digits, a minus, a
// point, a colon and a blank.
constexpr const char* kLedChars = "0123456789-.: ";
constexpr int kLedGlyphWidth = 9, kLedGlyphHeight = 13;
// Segments a to g of each digit (bit 0 = a ... bit 6 = g).
constexpr unsigned kSegments[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void segment(cairo_t* cr, double x, int which, bool lit) {
  set(cr, lit ? palette::green : palette::greenOff);
  const double l = x + 1, r = x + kLedGlyphWidth - 3, t = 1, m = kLedGlyphHeight / 2, b = kLedGlyphHeight - 2;
  switch (which) {
    case 0: cairo_rectangle(cr, l + 1, t, r - l - 1, 1); break;
    case 1: cairo_rectangle(cr, r, t + 1, 1, m - t - 1); break;
    case 2: cairo_rectangle(cr, r, m + 1, 1, b - m - 1); break;
    case 3: cairo_rectangle(cr, l + 1, b, r - l - 1, 1); break;
    case 4: cairo_rectangle(cr, l, m + 1, 1, b - m - 1); break;
    case 5: cairo_rectangle(cr, l, t + 1, 1, m - t - 1); break;
    default: cairo_rectangle(cr, l + 1, m, r - l - 1, 1); break;
  }
  cairo_fill(cr);
}

void ledDigits(cairo_t* cr, int w, int h) {
  fillRect(cr, 0, 0, w, h, palette::ink);
  for (int i = 0; kLedChars[i] != '\0'; ++i) {
    const double x = i * kLedGlyphWidth;
    const char ch = kLedChars[i];
    if (ch >= '0' && ch <= '9') {
      for (int s = 0; s < 7; ++s) segment(cr, x, s, (kSegments[ch - '0'] >> s) & 1);
    } else if (ch == '-') {
      segment(cr, x, 6, true);
    } else if (ch == '.') {
      fillRect(cr, x + kLedGlyphWidth - 2, kLedGlyphHeight - 2, 1, 1, palette::green);
    } else if (ch == ':') {
      fillRect(cr, x + 3, 4, 1, 1, palette::green);
      fillRect(cr, x + 3, kLedGlyphHeight - 4, 1, 1, palette::green);
    }
  }
}

// Nine-part panels, 24 x 24 with an 8-pixel border: raised (a lit top edge) and sunk (a shaded one).
void panel(cairo_t* cr, int w, int h, const Rgb& face, const Rgb& edge, double radius) {
  fillRect(cr, 0, 0, w, h, palette::window);
  roundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
  set(cr, face);
  cairo_fill_preserve(cr);
  set(cr, palette::frame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const int inset = static_cast<int>(radius);
  fillRect(cr, inset, 1, w - 2 * inset, 1, edge);
}
void panelRaised(cairo_t* cr, int w, int h) { panel(cr, w, h, palette::panel, palette::panelLight, 4); }
void panelSunk(cairo_t* cr, int w, int h) { panel(cr, w, h, palette::ink, mix(palette::ink, palette::window, 0.5), 3); }

// Slider: a vertical groove to tile and a handle.
void sliderTrack(cairo_t* cr, int w, int h) {
  fillRect(cr, 0, 0, w, h, palette::window);
  fillRect(cr, w / 2 - 2, 0, 4, h, palette::ink);
  fillRect(cr, w / 2 + 1, 0, 1, h, palette::frame);
}

void sliderHandle(cairo_t* cr, int w, int h) {
  fillGradient(cr, 0, 0, w, h, palette::label, mix(palette::label, palette::frame, 0.6));
  bevel(cr, 0, 0, w, h, palette::ivory, palette::ink);
  fillRect(cr, 2, h / 2, w - 4, 1, palette::amberDeep);
}

// The scroll bar's sixteen parts, 14 pixels thick, in the order of the framework's set: arrows hold
// their up and pressed faces (one above the other for the vertical bar, side by side for the
// horizontal one).
constexpr int kBar = 14;

void arrowGlyph(cairo_t* cr, double x, double y, double direction, bool pressed) {
  // direction: 0 up, 1 down, 2 left, 3 right
  fillRect(cr, x, y, kBar, kBar, pressed ? palette::ink : palette::panel);
  bevel(cr, static_cast<int>(x), static_cast<int>(y), kBar, kBar, pressed ? palette::ink : palette::panelLight,
        pressed ? palette::panelLight : palette::ink);
  const double c = kBar / 2.0, s = 3.5, o = pressed ? 0.5 : 0;
  cairo_save(cr);
  cairo_translate(cr, x + c + o, y + c + o);
  cairo_rotate(cr, direction == 0 ? 0 : direction == 1 ? M_PI : direction == 2 ? -M_PI / 2 : M_PI / 2);
  cairo_move_to(cr, 0, -s + 0.5);
  cairo_line_to(cr, s, s - 1);
  cairo_line_to(cr, -s, s - 1);
  cairo_close_path(cr);
  set(cr, palette::label);
  cairo_fill(cr);
  cairo_restore(cr);
}

void verticalArrow(cairo_t* cr, int direction) {
  arrowGlyph(cr, 0, 0, direction, false);
  arrowGlyph(cr, 0, kBar, direction, true);
}
void horizontalArrow(cairo_t* cr, int direction) {
  arrowGlyph(cr, 0, 0, direction, false);
  arrowGlyph(cr, kBar, 0, direction, true);
}

void track(cairo_t* cr, int w, int h, bool vertical) {
  fillRect(cr, 0, 0, w, h, palette::ink);
  if (vertical)
    fillRect(cr, w / 2, 0, 1, h, mix(palette::ink, palette::frame, 0.5));
  else
    fillRect(cr, 0, h / 2, w, 1, mix(palette::ink, palette::frame, 0.5));
}

void thumb(cairo_t* cr, int w, int h, bool vertical) {
  if (vertical) {
    fillRect(cr, 0, 0, w, h, palette::ink);
    fillRect(cr, 2, 0, w - 4, h, palette::frame);
    fillRect(cr, 2, 0, 1, h, palette::panelLight);
  } else {
    fillRect(cr, 0, 0, w, h, palette::ink);
    fillRect(cr, 0, 2, w, h - 4, palette::frame);
    fillRect(cr, 0, 2, w, 1, palette::panelLight);
  }
}

// The thumb's ends: rounded caps of the thumb's body. `first` is the top (left) end.
void thumbEnd(cairo_t* cr, int w, int h, bool vertical, bool first) {
  fillRect(cr, 0, 0, w, h, palette::ink);
  set(cr, palette::frame);
  if (vertical) {
    roundedRect(cr, 2, first ? 1 : -3, w - 4, h + 2, 2);
  } else {
    roundedRect(cr, first ? 1 : -3, 2, w + 2, h - 4, 2);
  }
  cairo_fill(cr);
}

void trackCap(cairo_t* cr, int w, int h) {
  fillRect(cr, 0, 0, w, h, palette::ink);
  fillRect(cr, 0, 0, w, h, palette::frame, 0.35);
}

// The progress bar: the upper half empty, the lower half full, one above the other.
void progressBar(cairo_t* cr, int w, int h) {
  const int half = h / 2;
  fillRect(cr, 0, 0, w, half, palette::ink);
  bevel(cr, 0, 0, w, half, palette::ink, palette::frame);
  fillGradient(cr, 0, half, w, half, palette::blueLight, palette::blue);
  bevel(cr, 0, half, w, half, palette::blueLight, mix(palette::blue, palette::ink, 0.5));
}

// File-list icons, 16 x 16: a folder and a disc drive.
void folderIcon(cairo_t* cr, int w, int h) {
  (void)w;
  (void)h;
  set(cr, palette::amberDeep);
  roundedRect(cr, 1.5, 3.5, 6, 3, 1);
  cairo_fill(cr);
  roundedRect(cr, 1.5, 4.5, 13, 9, 1);
  cairo_fill(cr);
  fillGradient(cr, 2, 6, 12, 7, palette::amber, mix(palette::amber, palette::amberDeep, 0.5));
}

void discDriveIcon(cairo_t* cr, int w, int h) {
  (void)w;
  (void)h;
  roundedRect(cr, 0.5, 5.5, 15, 7, 1.5);
  set(cr, palette::label);
  cairo_fill_preserve(cr);
  set(cr, palette::frame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  fillRect(cr, 3, 8, 7, 1, palette::ink);
  fillRect(cr, 12, 9, 2, 1, palette::green);
}

// The browser's file icons, 16 x 16, each a sheet with its kind drawn on it, so no file row looks
// like a folder: a program has a keyboard strip, a bank is that sheet in front of two more, a
// sample shows a waveform, a sample-list script lines of text.
void blankSheet(cairo_t* cr, double x, double y) {
  roundedRect(cr, x + 0.5, y + 0.5, 10, 12, 1);
  set(cr, palette::label);
  cairo_fill_preserve(cr);
  set(cr, palette::frame);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void programSheet(cairo_t* cr, double x, double y) {
  blankSheet(cr, x, y);
  fillRect(cr, x + 1.5, y + 8, 7, 3, palette::ivory);
  for (int k = 0; k < 3; ++k) fillRect(cr, x + 2.5 + 2 * k, y + 8, 1, 2, palette::ebony);
  fillRect(cr, x + 1.5, y + 3, 7, 1, palette::amberDeep);
}

void programIcon(cairo_t* cr, int, int) { programSheet(cr, 2, 1); }

void bankIcon(cairo_t* cr, int, int) {
  for (int back = 2; back >= 1; --back) {
    roundedRect(cr, 0.5 + 2 * back, 0.5 + 0, 10, 12, 1);
    set(cr, mix(palette::label, palette::frame, 0.3 * back));
    cairo_fill(cr);
  }
  programSheet(cr, 1, 3);
}

void sampleIcon(cairo_t* cr, int, int) {
  blankSheet(cr, 2, 1);
  // One and a half periods, fading out.
  const double pi = std::acos(-1.0);
  cairo_move_to(cr, 3.5, 7);
  for (int i = 1; i <= 24; ++i) cairo_line_to(cr, 3.5 + 0.3 * i, 7 - 4 * (1 - i / 32.0) * std::sin(i * pi / 8));
  set(cr, palette::blue);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void scriptIcon(cairo_t* cr, int, int) {
  blankSheet(cr, 2, 1);
  for (int k = 0; k < 4; ++k) fillRect(cr, 4, 3 + 2 * k, k % 2 ? 5 : 7, 1, palette::frame);
}

// Content icons, 16 x 16: a content file is a tied box; one that did not mount the box struck out.
void contentIcon(cairo_t* cr, int, int) {
  roundedRect(cr, 1.5, 5.5, 13, 9, 1);
  set(cr, palette::blue);
  cairo_fill(cr);
  fillRect(cr, 1, 3, 14, 3, palette::blueLight);
  fillRect(cr, 7, 3, 2, 12, palette::amber);
}

void brokenContentIcon(cairo_t* cr, int w, int h) {
  contentIcon(cr, w, h);
  cairo_move_to(cr, 2, 2);
  cairo_line_to(cr, 14, 14);
  cairo_move_to(cr, 14, 2);
  cairo_line_to(cr, 2, 14);
  set(cr, palette::red);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// Category icons, 16 x 16: a label tag in each program category's own colour, so the browser's
// categories are told apart at a glance. The colours go round the colour wheel in the categories'
// order; the favourites' tag carries a star, the uncategorised one is grey and plain. The names are
// the categories' short names, as the browser asks for them. The tree views copy their icons
// without blending, so the tags are drawn without smoothing on the key colour the skin names as
// their mask: no pixel is half key colour.
constexpr Rgb kCategoryKey = hex(0xFF00FF);
constexpr const char* kCategoryShortNames[] = {"-",   "FAV", "ACD", "BS",  "BRS", "CPc", "CBM",
                                               "DRM", "ETH", "GIT", "KEY", "MFX", "ORG", "PNO",
                                               "SFX", "STR", "Sco", "Sld", "Spd", "VOX", "WOD"};

Rgb hueColour(double hue) {
  const double h = std::fmod(hue, 1.0) * 6.0;
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  const Rgb pure = h < 1 ? Rgb{1, x, 0} : h < 2 ? Rgb{x, 1, 0} : h < 3 ? Rgb{0, 1, x}
                 : h < 4 ? Rgb{0, x, 1} : h < 5 ? Rgb{x, 0, 1} : Rgb{1, 0, x};
  // Muted towards the page's grey, so no tag glares on the dark page.
  return mix(pure, palette::label, 0.35);
}

void categoryTag(cairo_t* cr, const Rgb& colour) {
  cairo_move_to(cr, 1.5, 8);
  cairo_line_to(cr, 5.5, 3.5);
  cairo_line_to(cr, 14.5, 3.5);
  cairo_line_to(cr, 14.5, 12.5);
  cairo_line_to(cr, 5.5, 12.5);
  cairo_close_path(cr);
  set(cr, colour);
  cairo_fill_preserve(cr);
  set(cr, mix(colour, palette::ink, 0.55));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The tag's eyelet.
  cairo_arc(cr, 5.5, 8, 1.25, 0, 2 * M_PI);
  set(cr, palette::ink);
  cairo_fill(cr);
}

void categoryIcon(cairo_t* cr, size_t category) {
  fillRect(cr, 0, 0, 16, 16, kCategoryKey);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (category == 0) {
    categoryTag(cr, mix(palette::frame, palette::label, 0.4));
    return;
  }
  const size_t count = std::size(kCategoryShortNames) - 1;
  categoryTag(cr, hueColour(static_cast<double>(category - 1) / static_cast<double>(count)));
  if (category != 1) return;
  // Favourites: a five-pointed star on the tag.
  cairo_new_path(cr);
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 1.6 : 3.6;
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double x = 10 + r * std::cos(a), y = 8.2 + r * std::sin(a);
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
  set(cr, palette::ivory);
  cairo_fill(cr);
}

// The about picture: a keyboard under a waveform on the page's colour, the instrument's mark.
void about(cairo_t* cr, int w, int h) {
  fillGradient(cr, 0, 0, w, h, palette::panel, palette::window);
  const int keysTop = h - 56, octaveWidth = 140;
  cairo_save(cr);
  cairo_translate(cr, 0, keysTop);
  for (int x = 20; x + octaveWidth / 7 <= w - 20; x += octaveWidth / 7)
    whiteKey(cr, x, octaveWidth / 7, 40, palette::ivory, mix(palette::ivory, palette::ivoryShade, 0.35));
  for (int o = 0; 20 + o * octaveWidth < w - 20; ++o)
    for (double left : kBlackLeft)
      if (20 + o * octaveWidth + left * 0.5 + blackWidth(0.5) <= w - 20)
        blackKey(cr, static_cast<int>(20 + o * octaveWidth + left * 0.5), blackWidth(0.5), 24, palette::ebony, palette::ebonyLight);
  cairo_restore(cr);
  fillGradient(cr, 0, 0, w, keysTop - 4, palette::panel, palette::window);
  cairo_set_line_width(cr, 2);
  set(cr, palette::amber);
  const double mid = (keysTop - 4) / 2.0;
  for (int x = 20; x <= w - 20; ++x) {
    const double t = (x - 20) / double(w - 40);
    const double y = mid - std::sin(t * 6 * M_PI) * (mid - 12) * std::exp(-2.5 * t);
    if (x == 20)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
}

std::vector<Art> artTable() {
  std::vector<Art> table;
  const double scales[] = {0.25, 0.5, 1.0};
  for (int i = 0; i < 3; ++i) {
    const double s = scales[i];
    const int ww = static_cast<int>(40 * s);
    table.push_back({std::to_string(400 + i), static_cast<int>(280 * s), kKeyboardHeight,
                     [s](cairo_t* cr, int w, int h) { octave(cr, w, h, s); }});
    table.push_back({std::to_string(403 + i), ww, heldWhiteHeight(), heldWhite});
    table.push_back({std::to_string(406 + i), heldBlackWidth(s), heldBlackHeight(), heldBlack});
    table.push_back({std::to_string(136 + i), static_cast<int>(280 * s), 512,
                     [s](cairo_t* cr, int w, int h) { mapTile(cr, w, h, s); }});
  }
  // The page's flat tiles: the page, its header strip and its sunk places. They are tiled over
  // whole areas, so large tiles keep a full repaint to a few copies.
  table.push_back({"bmPage", 256, 256, [](cairo_t* cr, int w, int h) { fillRect(cr, 0, 0, w, h, palette::window); }});
  table.push_back({"bmHeader", 256, 256, [](cairo_t* cr, int w, int h) { fillRect(cr, 0, 0, w, h, palette::header); }});
  table.push_back({"bmPlace", 256, 256, [](cairo_t* cr, int w, int h) { fillRect(cr, 0, 0, w, h, palette::place); }});
  table.push_back({"bmTrackBallRedBack", 56, 96, trackPad});
  table.push_back({"bmTrackBallGlow", 16, 16,
                   [](cairo_t* cr, int w, int h) { glow(cr, w, h, palette::blueLight, palette::blue, palette::place); }});
  table.push_back({"bmTrackBallGlow2", 16, 16,
                   [](cairo_t* cr, int w, int h) { glow(cr, w, h, palette::amber, palette::red, palette::pad); }});
  // The scroll bar's parts in the set's order.
  table.push_back({"scrollbarUp", kBar, 2 * kBar, [](cairo_t* cr, int, int) { verticalArrow(cr, 0); }});
  table.push_back({"scrollbarDown", kBar, 2 * kBar, [](cairo_t* cr, int, int) { verticalArrow(cr, 1); }});
  table.push_back({"scrollbarVTrack", kBar, 16, [](cairo_t* cr, int w, int h) { track(cr, w, h, true); }});
  table.push_back({"scrollbarVThumb", kBar, 8, [](cairo_t* cr, int w, int h) { thumb(cr, w, h, true); }});
  table.push_back({"scrollbarVThumbTop", kBar, 4, [](cairo_t* cr, int w, int h) { thumbEnd(cr, w, h, true, true); }});
  table.push_back({"scrollbarVThumbBottom", kBar, 4, [](cairo_t* cr, int w, int h) { thumbEnd(cr, w, h, true, false); }});
  table.push_back({"scrollbarLeft", 2 * kBar, kBar, [](cairo_t* cr, int, int) { horizontalArrow(cr, 2); }});
  table.push_back({"scrollbarRight", 2 * kBar, kBar, [](cairo_t* cr, int, int) { horizontalArrow(cr, 3); }});
  table.push_back({"scrollbarHTrack", 16, kBar, [](cairo_t* cr, int w, int h) { track(cr, w, h, false); }});
  table.push_back({"scrollbarHThumb", 8, kBar, [](cairo_t* cr, int w, int h) { thumb(cr, w, h, false); }});
  table.push_back({"scrollbarHThumbLeft", 4, kBar, [](cairo_t* cr, int w, int h) { thumbEnd(cr, w, h, false, true); }});
  table.push_back({"scrollbarHThumbRight", 4, kBar, [](cairo_t* cr, int w, int h) { thumbEnd(cr, w, h, false, false); }});
  table.push_back({"scrollbarVTrackTop", kBar, 4, trackCap});
  table.push_back({"scrollbarVTrackBottom", kBar, 4, trackCap});
  table.push_back({"scrollbarHTrackLeft", 4, kBar, trackCap});
  table.push_back({"scrollbarHTrackRight", 4, kBar, trackCap});
  table.push_back({"progressBar", 120, 24, progressBar});
  table.push_back({"folderIcon", 16, 16, folderIcon});
  table.push_back({"discDriveIcon", 16, 16, discDriveIcon});
  table.push_back({"icon.fxp", 16, 16, programIcon});
  table.push_back({"icon.fxb", 16, 16, bankIcon});
  table.push_back({"icon.wav", 16, 16, sampleIcon});
  table.push_back({"icon.txt", 16, 16, scriptIcon});
  table.push_back({"icon.vxb", 16, 16, contentIcon});
  table.push_back({"icon.vxb.broken", 16, 16, brokenContentIcon});
  for (size_t c = 0; c < std::size(kCategoryShortNames); ++c)
    table.push_back({std::string("category.") + kCategoryShortNames[c], 16, 16,
                     [c](cairo_t* cr, int, int) { categoryIcon(cr, c); }});
  table.push_back({"bmKnob32", 32, 32 * kKnobFrames, knobStrip});
  table.push_back({"bmKnob48", 48, 48 * kKnobFrames, knobStrip});
  table.push_back({"bmSwitch16", 16, 64, switchStrip});
  table.push_back({"bmPush16", 16, 32, pushStrip});
  table.push_back({"bmLed12", 12, 48, ledStrip});
  table.push_back({"bmLedDigits", kLedGlyphWidth * static_cast<int>(std::strlen(kLedChars)), kLedGlyphHeight, ledDigits});
  table.push_back({"bmPanel", 24, 24, panelRaised});
  table.push_back({"bmPanelSunk", 24, 24, panelSunk});
  table.push_back({"bmSliderTrack", 20, 16, sliderTrack});
  table.push_back({"bmSliderHandle", 20, 11, sliderHandle});
  table.push_back({"bmAbout", 320, 160, about});
  return table;
}

// --- The toolbox set -------------------------------------------------------------------------------

// A light look, as the editing windows have it.
namespace toolbox {
constexpr Rgb key = hex(0xFFFFFF);    // the icons' transparent colour (the scheme's default key)
constexpr Rgb ink = hex(0x1C1E21);
constexpr Rgb face = hex(0xD4D8DC);   // a button up
constexpr Rgb lit = hex(0xF4F6F8);
constexpr Rgb shade = hex(0x80868C);
constexpr Rgb sunk = hex(0xBEC3C8);   // a button held down
constexpr Rgb chosen = hex(0xA8C4E0); // the selected tool
constexpr Rgb chosenDeep = hex(0x8EAED0);
constexpr Rgb accent = hex(0xC8463C);
}  // namespace toolbox

// A filled polygon through the points.
void polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points, const Rgb& c) {
  set(cr, c);
  for (const auto& [x, y] : points) cairo_line_to(cr, x, y);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Four frames of w x fh stacked: up, up and pressed, selected, selected and pressed.
void toolButtonStrip(cairo_t* cr, int w, int fh, bool optionMark) {
  const Rgb faces[4] = {toolbox::face, toolbox::sunk, toolbox::chosen, toolbox::chosenDeep};
  for (int i = 0; i < 4; ++i) {
    const int y = i * fh;
    fillRect(cr, 0, y, w, fh, faces[i]);
    if (i == 0)
      bevel(cr, 0, y, w, fh, toolbox::lit, toolbox::shade);
    else
      bevel(cr, 0, y, w, fh, toolbox::shade, toolbox::lit);
    if (optionMark) {
      // A small triangle in the bottom-right corner: the tool has options.
      polygon(cr, {{w - 3.0, y + fh - 3.0}, {w - 8.0, y + fh - 3.0}, {w - 3.0, y + fh - 8.0}}, toolbox::ink);
    }
  }
}

void iconGround(cairo_t* cr, int w, int h) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  fillRect(cr, 0, 0, w, h, toolbox::key);
}

void arrowIcon(cairo_t* cr, int w, int h) {
  iconGround(cr, w, h);
  polygon(cr, {{4, 1}, {4, 14}, {7, 11}, {9, 15}, {11, 14}, {9, 10}, {13, 10}}, toolbox::ink);
}

// An edge with a double arrow across it.
void trimIcon(cairo_t* cr, int w, int h) {
  iconGround(cr, w, h);
  fillRect(cr, 7, 1, 2, 14, toolbox::ink);
  fillRect(cr, 1, 7, 14, 2, toolbox::accent);
  polygon(cr, {{0, 8}, {4, 4}, {4, 12}}, toolbox::accent);
  polygon(cr, {{16, 8}, {12, 4}, {12, 12}}, toolbox::accent);
}

// A pencil from the top right to its point at the bottom left.
void drawIcon(cairo_t* cr, int w, int h) {
  iconGround(cr, w, h);
  polygon(cr, {{1, 15}, {2, 11}, {11, 2}, {14, 5}, {5, 14}}, toolbox::ink);
  polygon(cr, {{11, 2}, {12, 1}, {15, 4}, {14, 5}}, toolbox::accent);
}

// A line between two end points.
void lineIcon(cairo_t* cr, int w, int h) {
  iconGround(cr, w, h);
  set(cr, toolbox::ink);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 3, 13);
  cairo_line_to(cr, 13, 3);
  cairo_stroke(cr);
  fillRect(cr, 1, 11, 4, 4, toolbox::accent);
  fillRect(cr, 11, 1, 4, 4, toolbox::accent);
}

// The tool popup's buttons are the strip's width and a quarter of its height less one pixel:
// the last column and row are the popup's shadow line.
constexpr int kPopupButton = 28;

std::vector<Art> toolboxTable() {
  std::vector<Art> table;
  table.push_back({"bmArrowIcon", 16, 16, arrowIcon});
  table.push_back({"bmTrimIcon", 16, 16, trimIcon});
  table.push_back({"bmDrawIcon", 16, 16, drawIcon});
  table.push_back({"bmLineIcon", 16, 16, lineIcon});
  table.push_back({"bmToolButton", 26, 4 * 26, [](cairo_t* cr, int w, int h) { toolButtonStrip(cr, w, h / 4, false); }});
  table.push_back({"bmOptionToolButton", 26, 4 * 26, [](cairo_t* cr, int w, int h) { toolButtonStrip(cr, w, h / 4, true); }});
  table.push_back({"bmOnOffButtonToolBox", kPopupButton + 1, 4 * kPopupButton + 1, [](cairo_t* cr, int w, int h) {
                     toolButtonStrip(cr, w - 1, kPopupButton, false);
                     fillRect(cr, w - 1, 0, 1, h, toolbox::shade);
                     fillRect(cr, 0, h - 1, w, 1, toolbox::shade);
                   }});
  return table;
}

// --- The standalone host's splash ------------------------------------------------------------------

// The picture the host shows while it starts: an octave of keys under a sound's wave on the skin's
// page colours. Its lowest 25 pixels stay a plain band: the host writes the instrument's name there.
constexpr int kSplashWidth = 360, kSplashHeight = 200, kSplashTextBand = 25;

void splash(cairo_t* cr, int w, int h) {
  fillGradient(cr, 0, 0, w, h - kSplashTextBand, palette::header, palette::window);
  fillRect(cr, 0, h - kSplashTextBand, w, kSplashTextBand, palette::ivory);
  fillRect(cr, 0, h - kSplashTextBand - 1, w, 1, palette::amberDeep);
  // The wave: a decaying tone across the upper half.
  set(cr, palette::amber);
  cairo_set_line_width(cr, 2.5);
  const double middle = 62;
  for (int x = 16; x <= w - 16; ++x) {
    const double t = (x - 16.0) / (w - 32.0);
    const double y = middle - 34.0 * std::exp(-2.2 * t) * std::sin(t * 9.0 * 2.0 * M_PI);
    if (x == 16)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  // An octave of keys in a sunk place.
  const int keysTop = 110, keysHeight = h - kSplashTextBand - keysTop - 12, whiteWidth = 28;
  const int keysLeft = (w - 7 * whiteWidth) / 2;
  fillRect(cr, keysLeft - 4, keysTop - 4, 7 * whiteWidth + 8, keysHeight + 8, palette::place);
  for (int i = 0; i < 7; ++i) {
    fillGradient(cr, keysLeft + i * whiteWidth, keysTop, whiteWidth - 1, keysHeight, palette::ivory,
                 mix(palette::ivory, palette::ivoryShade, 0.5));
  }
  for (double left : kBlackLeft) {
    const int x = keysLeft + static_cast<int>(std::lround(left * whiteWidth / 40.0));
    fillRect(cr, x, keysTop, static_cast<int>(std::lround(24.0 * whiteWidth / 40.0)), keysHeight * 3 / 5, palette::ebony);
  }
  bevel(cr, 0, 0, w, h, palette::panelLight, palette::ink);
}

std::vector<Art> pendrelTable() { return {{"PendrelSplash", kSplashWidth, kSplashHeight, splash}}; }

bool writeArt(const Art& art, const std::filesystem::path& folder) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, art.width, art.height);
  cairo_t* cr = cairo_create(surface);
  art.draw(cr, art.width, art.height);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const std::string file = (folder / (art.name + ".png")).string();
  const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "VarnixSkinArt: cannot write %s\n", file.c_str());
  return ok;
}

int usage() {
  std::fprintf(stderr, "usage: VarnixSkinArt --out FOLDER [--set toolbox|pendrel] | --list [--set toolbox|pendrel]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, set;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
      set = argv[++i];
    } else {
      return usage();
    }
  }
  if (list == !out.empty() || (!set.empty() && set != "toolbox" && set != "pendrel")) return usage();
  const std::vector<Art> table = set.empty() ? artTable() : set == "toolbox" ? toolboxTable() : pendrelTable();
  if (list) {
    for (const Art& art : table) std::printf("%s %d %d\n", art.name.c_str(), art.width, art.height);
    return 0;
  }
  const std::filesystem::path folder(out);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "VarnixSkinArt: cannot make %s: %s\n", out.c_str(), error.message().c_str());
    return 1;
  }
  // The folder's pictures are all ours: one that is no longer drawn goes, so the folder holds what
  // the skin names and nothing a build before left behind.
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".png") continue;
    bool drawn = false;
    for (const Art& art : table) drawn = drawn || entry.path().stem().string() == art.name;
    if (!drawn) stale.push_back(entry.path());
  }
  for (const auto& file : stale) std::filesystem::remove(file, error);
  bool ok = true;
  for (const Art& art : table) ok = writeArt(art, folder) && ok;
  cairo_debug_reset_static_data();
  return ok ? 0 : 1;
}
