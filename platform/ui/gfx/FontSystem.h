// Text through FreeType and our own fontconfig configuration: logical fonts matched to font files
// with the Windows face aliases, GDI-style metrics, advances without kerning, glyph coverage,
// private fonts and the family list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/GdiConstants.h"

namespace plat::ui::gfx {

struct FontFamily {
  std::string face;
  uint8_t charSet = ANSI_CHARSET;
  uint8_t pitchAndFamily = 0;
};

// One logical font realized at its pixel size; owned by the font system.
class RealizedFont {
 public:
  virtual ~RealizedFont() = default;
  virtual const TextMetric& metrics() const = 0;
  // Code points of narrow text as this font reads it (symbol fonts take bytes as symbols).
  virtual std::vector<uint32_t> decode(std::string_view text) const = 0;
  virtual int32_t advance(uint32_t codePoint) = 0;
  // Coverage (1-255) of every glyph pixel, the run starting at `x` with its baseline at `baseline`.
  virtual void render(const std::vector<uint32_t>& codePoints, int32_t x, int32_t baseline,
                      const std::function<void(int32_t, int32_t, uint8_t)>& plot) = 0;
  // Lines below (underline) and through (strike-out) the baseline: offset down from it, thickness.
  virtual std::pair<int32_t, int32_t> underline() const = 0;
  virtual std::pair<int32_t, int32_t> strikeOut() const = 0;
  virtual std::string fileName() const = 0;
};

class FontSystem {
 public:
  // Only the fonts of these folders when given; the system's fonts otherwise.
  static std::unique_ptr<FontSystem> create(const std::vector<std::string>& folders);
  virtual ~FontSystem() = default;

  // Null only when no font at all can be found.
  virtual RealizedFont* realize(const LogFont& font) = 0;
  // Fonts for this process only; false when the file holds no font or was not added.
  virtual bool addPrivateFont(const std::string& path) = 0;
  virtual bool removePrivateFont(const std::string& path) = 0;
  // Each face once, with the aliases the layer answers to.
  virtual std::vector<FontFamily> families() = 0;
};

// The family a face name stands for, after the aliases ("Arial" is Liberation Sans ...), and
// whether it reads bytes through the symbol encoding.
std::string resolveFaceAlias(std::string_view face, bool* symbol);

}  // namespace plat::ui::gfx
