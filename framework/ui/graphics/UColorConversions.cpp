// UColor's colour-space conversions: HSV, HLS (the Foley and van Dam formulation) and lightness
// scaling, all on 8-bit components; every floating-point result truncates toward zero.
#include <algorithm>

#include "framework/ui/graphics/UColor.h"

namespace {

// Converts the high bytes of the channels to and from HSV and HLS with every component scaled to
// 0-255, and scales lightness by a round trip through HLS. The setters write channels through
// channelOf, which keeps the low byte of a value and clears the channel's fraction. Since each
// step truncates, a colour that is read and set back may come out slightly darker or shifted.
int32_t truncated(double value) { return static_cast<int32_t>(value); }
uint16_t channelOf(int32_t value) { return static_cast<uint16_t>((value & 0xFF) << 8); }

// Gives one channel for an angle in degrees: it climbs from m1 to m2 over the first 60, holds m2
// until 180, falls back by 240 and stays at m1. setHls passes angles from -120 to 480, so a single
// wrap is enough.
double hue(double m1, double m2, double h) {
  if (h < 0) h += 360;
  if (h > 360) h -= 360;
  if (h < 60) return m1 + (m2 - m1) * h / 60;
  if (h < 180) return m2;
  if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
  return m1;
}

}  // namespace

void UColor::setHsv(int32_t h, int32_t s, int32_t v) {
  if (s == 0) {
    red = green = blue = channelOf(v);
    return;
  }
  // Dividing by 256 keeps h 255 in sector 5. With h 43, s 255 and v 200, f is about 1.008, so
  // sector 1 gives red 198, green 200 and blue 0.
  const double f = h * 6 / 256.0;  // the sector never reaches 6
  const int32_t sector = truncated(f);
  const double r = f - sector;
  const int32_t p = truncated(v * (1 - s / 255.0));
  const int32_t q = truncated(v * (1 - s * r / 255.0));
  const int32_t t = truncated(v * (1 - s * (1 - r) / 255.0));
  int32_t rgb[3];
  switch (sector) {
    case 0: rgb[0] = v, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = v, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = v, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = v; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = v; break;
    default: rgb[0] = v, rgb[1] = p, rgb[2] = q; break;
  }
  red = channelOf(rgb[0]);
  green = channelOf(rgb[1]);
  blue = channelOf(rgb[2]);
}

void UColor::getHsv(int32_t& h, int32_t& s, int32_t& v) const {
  const int32_t r = red >> 8, g = green >> 8, b = blue >> 8;
  const int32_t max = std::max({r, g, b});
  const int32_t min = std::min({r, g, b});
  v = max;
  h = s = 0;
  if (max == 0) return;
  s = (max - min) * 255 / max;
  // Zero exactly when all channels are equal; leaving here avoids dividing by a zero d below.
  if (s == 0) return;
  const double d = max - min;
  const double rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
  double h6 = r == max ? bc - gc : g == max ? 2 + rc - bc : 4 + gc - rc;
  // Magenta gives -1 here, wraps to 5 and ends as hue 212.
  if (h6 < 0) h6 += 6;
  h = truncated(h6 / 6 * 255);
}

void UColor::setHls(int32_t h, int32_t l, int32_t s) {
  const double lightness = l / 255.0;
  const double saturation = s / 255.0;
  if (saturation == 0) {
    red = green = blue = channelOf(truncated(lightness * 255));
    return;
  }
  // m2 is the highest channel and m1 the lowest. For h 0, l 51, s 255 they are 0.4 and 0, which
  // gives red 102 and no green or blue.
  const double m2 = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const double m1 = 2 * lightness - m2;
  const double angle = h / 255.0 * 360;
  red = channelOf(truncated(hue(m1, m2, angle + 120) * 255));
  green = channelOf(truncated(hue(m1, m2, angle) * 255));
  blue = channelOf(truncated(hue(m1, m2, angle - 120) * 255));
}

void UColor::getHls(int32_t& h, int32_t& l, int32_t& s) const {
  const double r = (red >> 8) / 255.0, g = (green >> 8) / 255.0, b = (blue >> 8) / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double lightness = (max + min) / 2;
  double angle = 0, saturation = 0;
  // Greys skip this and keep hue and saturation 0, as d would be zero.
  if (max != min) {
    const double d = max - min;
    saturation = lightness <= 0.5 ? d / (max + min) : d / (2 - max - min);
    angle = r == max ? (g - b) / d : g == max ? (b - r) / d + 2 : (r - g) / d + 4;
    angle /= 6;
    if (angle < 0) angle += 1;
  }
  h = truncated(angle * 255);
  l = truncated(lightness * 255);
  s = truncated(saturation * 255);
}

void UColor::scaleLightness(float factor) {
  int32_t h = 0, l = 0, s = 0;
  getHls(h, l, s);
  int32_t lightness = l == 0 && factor > 1 ? truncated((factor - 1.0) * 255) : truncated(factor * static_cast<double>(l));
  // Lightness 200 at factor 2 gives 400, which channelOf would wrap without this cap.
  lightness = std::min(lightness, 255);
  setHls(h, lightness, s);
}
