// CColorRGBA: the four-byte colour of the instrument's own views (red, green, blue, alpha; 255
// is opaque) and the colours they name. A framework colour comes in opaque; the alpha goes out
// as the opacity of the brush that takes it.
#pragma once

#include <cstdint>

class UColor;

struct CColorRGBA {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;

  constexpr bool operator==(const CColorRGBA& other) const = default;
};

// The framework colour's red, green and blue with alpha 255.
CColorRGBA makeColorRGBA(const UColor& color);
// Red, green and blue as a framework colour; the alpha stays with the caller.
UColor toFrameworkColor(const CColorRGBA& color);

inline constexpr CColorRGBA colorTransparentWhite{255, 255, 255, 0};
inline constexpr CColorRGBA colorBlack{0, 0, 0, 255};
inline constexpr CColorRGBA colorWhite{255, 255, 255, 255};
inline constexpr CColorRGBA colorGrey{127, 127, 127, 255};
inline constexpr CColorRGBA colorRed{255, 0, 0, 255};
inline constexpr CColorRGBA colorGreen{0, 255, 0, 255};
inline constexpr CColorRGBA colorBlue{0, 0, 255, 255};
inline constexpr CColorRGBA colorYellow{255, 255, 0, 255};
inline constexpr CColorRGBA colorMagenta{255, 0, 255, 255};
inline constexpr CColorRGBA colorCyan{0, 255, 255, 255};
inline constexpr CColorRGBA colorGrey235{235, 235, 235, 255};
inline constexpr CColorRGBA colorGrey222{222, 222, 222, 255};
inline constexpr CColorRGBA colorGrey200{200, 200, 200, 255};
inline constexpr CColorRGBA colorGrey180{180, 180, 180, 255};
inline constexpr CColorRGBA colorGrey160{160, 160, 160, 255};
inline constexpr CColorRGBA colorGrey140{140, 140, 140, 255};
inline constexpr CColorRGBA colorGrey120{120, 120, 120, 255};
inline constexpr CColorRGBA colorGrey110{110, 110, 110, 255};
inline constexpr CColorRGBA colorGrey80{80, 80, 80, 255};
inline constexpr CColorRGBA colorOrange{255, 165, 0, 255};
inline constexpr CColorRGBA colorBrown{159, 103, 0, 255};
inline constexpr CColorRGBA colorLightRed{255, 125, 125, 255};
inline constexpr CColorRGBA colorDarkRed{90, 0, 0, 255};
inline constexpr CColorRGBA colorLightGreen{140, 255, 140, 255};
inline constexpr CColorRGBA colorDarkGreen{0, 90, 0, 255};
inline constexpr CColorRGBA colorLightBlue{153, 193, 255, 255};
inline constexpr CColorRGBA colorDarkBlue{0, 0, 90, 255};
inline constexpr CColorRGBA colorLightMagenta{255, 163, 255, 255};
inline constexpr CColorRGBA colorDarkMagenta{112, 0, 112, 255};
inline constexpr CColorRGBA colorLightYellow{255, 255, 200, 255};
inline constexpr CColorRGBA colorDarkYellow{100, 100, 0, 255};
inline constexpr CColorRGBA colorLightOrange{255, 213, 100, 255};
inline constexpr CColorRGBA colorSand{255, 204, 102, 255};
