// Draws the window layer's built-in images at build time: the module cursors 1000-1022 and the
// question, warning and information icons 32514-32516. Each cursor is written in the resource
// layout the layer's cursor loader reads (hot spot, then a monochrome bitmap holding the colour
// and transparency masks bottom-up); each icon as an icon file with one 32 x 32 image of 32 bits
// with alpha and its AND mask. Usage: MakeLayerArt OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;

// Ink is drawn black; a one-pixel white halo keeps a cursor visible on any background.
struct Canvas {
  bool ink[kSize][kSize] = {};
  bool white[kSize][kSize] = {};  // white inside the ink's outline (fills)

  void plot(int x, int y, bool fill = false) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
    (fill ? white : ink)[y][x] = true;
  }
  void each(const std::function<bool(double, double)>& inside, bool fill = false) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (inside(x + 0.5, y + 0.5)) plot(x, y, fill);
  }
  void line(double x0, double y0, double x1, double y1, double width = 1.0) {
    const double r = width / 2.0;
    each([=](double x, double y) {
      const double dx = x1 - x0, dy = y1 - y0;
      const double length = dx * dx + dy * dy;
      double t = length > 0 ? ((x - x0 - 0.5) * dx + (y - y0 - 0.5) * dy) / length : 0.0;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      const double px = x0 + 0.5 + t * dx - x, py = y0 + 0.5 + t * dy - y;
      return std::sqrt(px * px + py * py) <= r + 0.01;
    });
  }
  void rect(int l, int t, int r, int b, bool fill = false) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) plot(x, y, fill && x > l && x < r - 1 && y > t && y < b - 1);
  }
  // Clears what was drawn, to open a shape.
  void erase(int l, int t, int r, int b) {
    for (int y = std::max(t, 0); y < std::min(b, kSize); ++y)
      for (int x = std::max(l, 0); x < std::min(r, kSize); ++x) ink[y][x] = white[y][x] = false;
  }
  void ring(double cx, double cy, double radius, double width = 1.0) {
    each([=](double x, double y) {
      const double d = std::hypot(x - cx - 0.5, y - cy - 0.5);
      return std::fabs(d - radius) <= width / 2.0;
    });
  }
  void disk(double cx, double cy, double radius, bool fill = false) {
    each([=](double x, double y) { return std::hypot(x - cx - 0.5, y - cy - 0.5) <= radius; }, fill);
  }
  // A filled polygon: ink on the outline, white inside.
  void polygon(const std::vector<std::pair<double, double>>& points) {
    auto inside = [&](double x, double y) {
      bool in = false;
      for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const double xi = points[i].first + 0.5, yi = points[i].second + 0.5;
        const double xj = points[j].first + 0.5, yj = points[j].second + 0.5;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
      }
      return in;
    };
    each(inside, true);
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
      line(points[j].first, points[j].second, points[i].first, points[i].second);
  }
  void arrow(int x, int y) {  // the standard pointer with its tip at (x, y)
    polygon({{x + 0.0, y + 0.0}, {x + 0.0, y + 16.0}, {x + 4.0, y + 12.0}, {x + 7.0, y + 19.0}, {x + 9.0, y + 18.0},
             {x + 6.0, y + 11.0}, {x + 11.0, y + 11.0}});
  }
  void doubleArrow(double x0, double y0, double x1, double y1) {
    line(x0, y0, x1, y1, 2);
    const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    for (int end = 0; end < 2; ++end) {
      const double tx = end ? x1 : x0, ty = end ? y1 : y0, s = end ? -1.0 : 1.0;
      line(tx, ty, tx + s * 5 * ux - 5 * uy, ty + s * 5 * uy + 5 * ux, 2);
      line(tx, ty, tx + s * 5 * ux + 5 * uy, ty + s * 5 * uy - 5 * ux, 2);
    }
  }
};

struct CursorArt {
  int id;
  int hotX, hotY;
  std::function<void(Canvas&)> draw;
};

const std::vector<CursorArt>& cursors() {
  static const std::vector<CursorArt> list = {
      {1000, 0, 0, [](Canvas& c) { c.arrow(0, 0); }},
      {1001, 15, 15, [](Canvas& c) {  // thin-cross
         c.line(15, 2, 15, 28);
         c.line(2, 15, 28, 15);
       }},
      {1002, 15, 15, [](Canvas& c) {  // beam
         c.line(15, 5, 15, 25);
         c.line(12, 4, 14, 4);
         c.line(16, 4, 18, 4);
         c.line(12, 26, 14, 26);
         c.line(16, 26, 18, 26);
       }},
      {1003, 15, 15, [](Canvas& c) {  // cross
         c.line(15, 2, 15, 28, 3);
         c.line(2, 15, 28, 15, 3);
       }},
      {1004, 8, 1, [](Canvas& c) {  // pointhand: the index finger's tip
         c.polygon({{6, 4}, {8, 1}, {10, 4}, {10, 12}, {20, 13}, {22, 16}, {22, 26}, {18, 30}, {9, 30}, {4, 22}, {3, 16},
                    {6, 15}});
       }},
      {1005, 15, 15, [](Canvas& c) {  // movehand: an open hand
         c.polygon({{5, 14}, {7, 5}, {9, 13}, {10, 3}, {13, 13}, {15, 2}, {17, 13}, {19, 4}, {21, 14}, {24, 10}, {26, 13},
                    {22, 24}, {18, 29}, {10, 29}, {6, 22}});
       }},
      {1006, 15, 15, [](Canvas& c) { c.doubleArrow(3, 15, 27, 15); }},  // size-horizontal
      {1007, 15, 15, [](Canvas& c) { c.doubleArrow(15, 3, 15, 27); }},  // size-vertical
      {1008, 15, 15, [](Canvas& c) {  // split-horizontal: a bar between left and right arrows
         c.rect(13, 3, 15, 28);
         c.rect(16, 3, 18, 28);
         c.doubleArrow(3, 15, 27, 15);
       }},
      {1009, 15, 15, [](Canvas& c) {  // split-vertical
         c.rect(3, 13, 28, 15);
         c.rect(3, 16, 28, 18);
         c.doubleArrow(15, 3, 15, 27);
       }},
      {1010, 15, 15, [](Canvas& c) {  // wait: an hourglass
         c.line(7, 2, 23, 2, 2);
         c.line(7, 28, 23, 28, 2);
         c.polygon({{8, 3}, {22, 3}, {16, 15}, {22, 27}, {8, 27}, {14, 15}});
       }},
      {1011, 1, 30, [](Canvas& c) {  // pencil: the point at the lower left
         c.polygon({{1, 30}, {3, 23}, {24, 2}, {29, 7}, {8, 28}});
         c.line(3, 23, 8, 28);
       }},
      {1012, 4, 27, [](Canvas& c) {  // erasor: its rubbing edge at the lower left
         c.polygon({{2, 24}, {18, 8}, {26, 16}, {10, 32 - 1}});
         c.line(6, 20, 14, 28);
       }},
      {1013, 15, 1, [](Canvas& c) {  // scissor: the blades' tips at the top
         c.line(15, 1, 9, 20, 2);
         c.line(15, 1, 21, 20, 2);
         c.ring(8, 24, 4, 2);
         c.ring(22, 24, 4, 2);
       }},
      {1014, 2, 29, [](Canvas& c) {  // brush: the bristles' tip at the lower left
         c.line(28, 3, 12, 19, 3);
         c.polygon({{2, 29}, {5, 20}, {10, 17}, {14, 21}, {11, 26}});
       }},
      {1015, 12, 12, [](Canvas& c) {  // magnifier: the lens' centre
         c.ring(12, 12, 9, 2);
         c.disk(12, 12, 7.5, true);
         c.line(19, 19, 28, 28, 4);
       }},
      {1016, 3, 28, [](Canvas& c) {  // paint: a pouring can, the drop at the lower left
         c.polygon({{10, 8}, {22, 4}, {28, 16}, {16, 22}});
         c.line(10, 8, 5, 18, 2);
         c.disk(3, 27, 2.5);
       }},
      {1017, 15, 15, [](Canvas& c) {  // mute: a speaker crossed out
         c.polygon({{3, 11}, {9, 11}, {16, 4}, {16, 26}, {9, 19}, {3, 19}});
         c.line(20, 10, 28, 20, 2);
         c.line(28, 10, 20, 20, 2);
       }},
      {1018, 15, 15, [](Canvas& c) {  // speaker: with its sound waves
         c.polygon({{3, 11}, {9, 11}, {16, 4}, {16, 26}, {9, 19}, {3, 19}});
         c.line(20, 12, 20, 18, 2);
         c.line(24, 9, 24, 21, 2);
         c.line(28, 6, 28, 24, 2);
       }},
      {1019, 0, 0, [](Canvas& c) {  // an arrow with a copy sign
         c.arrow(0, 0);
         c.rect(16, 18, 29, 31, true);
         c.line(19, 24, 25, 24);
         c.line(22, 21, 22, 27);
       }},
      {1020, 15, 15, [](Canvas& c) {  // not allowed
         c.ring(15, 15, 11, 3);
         c.line(8, 8, 22, 22, 3);
       }},
      {1021, 15, 15, [](Canvas& c) {  // a closed, grabbing hand
         c.polygon({{6, 12}, {10, 8}, {22, 8}, {26, 12}, {26, 22}, {20, 28}, {11, 28}, {6, 22}});
         c.line(10, 10, 10, 14);
         c.line(14, 9, 14, 14);
         c.line(18, 9, 18, 14);
         c.line(22, 10, 22, 14);
       }},
      {1022, 0, 0, [](Canvas& c) {  // an arrow with a question mark
         c.arrow(0, 0);
         c.ring(23, 20, 4, 2);
         c.erase(18, 20, 23, 25);  // opens the ring's lower left
         c.line(23, 24, 23, 27, 2);
         c.rect(22, 29, 25, 31);
       }},
  };
  return list;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putInfoHeader(std::vector<uint8_t>& out, int width, int height, int bits) {
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, static_cast<uint32_t>(bits));
  for (int i = 0; i < 6; ++i) put32(out, 0);
}

// Masks, bottom-up, 4 bytes a row: AND 1 = transparent; over it XOR 1 = white.
std::vector<uint8_t> cursorBytes(const CursorArt& art) {
  Canvas c;
  art.draw(c);
  uint8_t xorMask[kSize][4] = {}, andMask[kSize][4] = {};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool halo = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && c.ink[ny][nx]) halo = true;
        }
      const bool black = c.ink[y][x];
      const bool white = !black && (halo || c.white[y][x]);
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      if (!black && !white) andMask[y][x / 8] |= bit;
      if (white) xorMask[y][x / 8] |= bit;
    }
  std::vector<uint8_t> out;
  put16(out, static_cast<uint32_t>(art.hotX));
  put16(out, static_cast<uint32_t>(art.hotY));
  putInfoHeader(out, kSize, kSize * 2, 1);
  put32(out, 0x000000);
  put32(out, 0xFFFFFF);
  for (int y = kSize - 1; y >= 0; --y) out.insert(out.end(), xorMask[y], xorMask[y] + 4);
  for (int y = kSize - 1; y >= 0; --y) out.insert(out.end(), andMask[y], andMask[y] + 4);
  return out;
}

// The three message icons: a coloured disc or triangle with its sign, anti-aliased edges in alpha.
struct IconArt {
  int id;
  uint32_t colour;  // 0xRRGGBB of the body
  bool triangle;
  std::function<void(Canvas&)> sign;
};

std::vector<uint8_t> iconBytes(const IconArt& art) {
  Canvas sign;
  art.sign(sign);
  uint32_t pixels[kSize][kSize] = {};  // 0xAARRGGBB
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int covered = 0;  // of 4 x 4 samples
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
          bool in;
          if (art.triangle) {
            in = py >= 2 && py <= 30 && std::fabs(px - 16) <= (py - 2) * 15.0 / 28.0;
          } else {
            in = std::hypot(px - 16, py - 16) <= 14.5;
          }
          covered += in ? 1 : 0;
        }
      const uint32_t alpha = static_cast<uint32_t>(covered * 255 / 16);
      const uint32_t rgb = sign.ink[y][x] && covered == 16 ? (art.triangle ? 0x000000 : 0xFFFFFF) : art.colour;
      pixels[y][x] = alpha ? (alpha << 24) | rgb : 0;
    }
  std::vector<uint8_t> image;
  putInfoHeader(image, kSize, kSize * 2, 32);
  for (int y = kSize - 1; y >= 0; --y)
    for (int x = 0; x < kSize; ++x) put32(image, pixels[y][x]);
  for (int y = kSize - 1; y >= 0; --y) {
    uint8_t row[4] = {};
    for (int x = 0; x < kSize; ++x)
      if ((pixels[y][x] >> 24) == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    image.insert(image.end(), row, row + 4);
  }
  std::vector<uint8_t> out;
  put16(out, 0);  // reserved
  put16(out, 1);  // icon
  put16(out, 1);  // one image
  out.push_back(kSize);
  out.push_back(kSize);
  out.push_back(0);  // colours
  out.push_back(0);
  put16(out, 1);   // planes
  put16(out, 32);  // bits
  put32(out, static_cast<uint32_t>(image.size()));
  put32(out, 6 + 16);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

const std::vector<IconArt>& icons() {
  static const std::vector<IconArt> list = {
      {32514, 0x2060C0, false, [](Canvas& c) {  // question
         c.ring(16, 12, 5, 3);
         c.erase(9, 13, 16, 19);  // opens the ring's lower left
         c.line(16, 17, 16, 20, 3);
         c.disk(16, 24.5, 2);
       }},
      {32515, 0xF0C020, true, [](Canvas& c) {  // warning
         c.line(16, 10, 16, 21, 3);
         c.disk(16, 25.5, 1.8);
       }},
      {32516, 0x2060C0, false, [](Canvas& c) {  // information
         c.disk(16, 8.5, 2);
         c.line(16, 13, 16, 24, 3);
         c.line(13, 24, 19, 24, 2);
       }},
  };
  return list;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeLayerArt OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const CursorArt& art : cursors())
    if (!writeFile(folder + "/cursor-" + std::to_string(art.id) + ".bin", cursorBytes(art))) return 1;
  for (const IconArt& art : icons())
    if (!writeFile(folder + "/icon-" + std::to_string(art.id) + ".ico", iconBytes(art))) return 1;
  return 0;
}
