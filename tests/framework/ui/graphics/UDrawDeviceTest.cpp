// The draw device's shared operations on the recording device: text placed in a rectangle by its
// flags, one character, whole bitmaps, and the calls that draw nothing.
#include "framework/ui/graphics/UDrawDevice.h"

#include <gtest/gtest.h>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UPolygon.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// The tests call the draw device's general operations on a device that records each drawing as a
// line of text, and compare those lines. Text is 10 pixels a character with fixed ascent and
// descent, so positions can be worked out by hand. State such as pen, brush, font colour and clip
// stays in the device; the colours show up in the recorded lines.
class UDrawDeviceTest : public GraphicsTest {};

// The low four bits of the flags place the text across (1 left, 2 right) and the next four down (1
// top, 2 bottom); other values centre it. For "abc" centred in 100 by 20, x is (100 - 30) / 2 = 35
// and the baseline is 11 + (20 - 3 - 11) / 2 = 14.
TEST_F(UDrawDeviceTest, TextInARectangleIsPlacedByItsFlags) {
  struct Case {
    const char* text;  // 10 pixels a character
    URectCoords rect;
    int32_t flags;
    int32_t margin;
    UPointCoords origin;
  };
  // Metrics: ascent 11, descent 3.
  const Case cases[] = {
      {"abc", {0, 0, 100, 20}, 0x12, 4, {65, 8}},     // right: 100 - 30 - 4 - 1; top: 0 + 11 - 3
      {"abc", {0, 0, 100, 20}, 0x00, 4, {35, 14}},    // centred both ways, the margin ignored
      {"abc", {0, 0, 100, 20}, 0x21, 4, {4, 20}},     // left by the margin, the baseline on the bottom
      {"abc", {10, 30, 60, 50}, 0x11, 2, {12, 38}},
      {"abcdefghijklm", {0, 0, 99, 20}, 0x03, 0, {-15, 14}},  // -31 / 2 truncates towards zero
      {"ab", {0, 0, 100, 9}, 0xF5, 0, {40, 9}},      // unknown values centre: 11 + (9 - 3 - 11) / 2, truncated
      {"ab", {0, 0, 100, 20}, 0x102, 1, {78, 14}},   // bits above 7 are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
    // A new device for each case keeps the count of one call and the index 0 below valid.
    RecordingDrawDevice device;
    device.drawTextInRect(c.text, c.rect, c.flags, c.margin);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0], "drawString '" + std::string(c.text) + "' " + text(c.origin) + " black");
  }
}

TEST_F(UDrawDeviceTest, NullTextsBitmapsAndAlphaZeroDrawAndMeasureNothing) {
  RecordingDrawDevice device;
  UBitmap* bitmap = new UBitmap(20, 10);
  const URectCoords r{0, 0, 20, 10};
  device.drawTextInRect(nullptr, r, 0, 0);
  device.drawString(nullptr, UPointCoords{1, 1});
  EXPECT_EQ(device.getTextWidth(nullptr), 0);
  device.drawBitmapAt(nullptr, UPointCoords{1, 1}, 4);
  device.drawBitmap(nullptr, r, r, 4);
  // The bitmap here is a real one, so the alpha of 0 is the sole reason for drawing nothing.
  device.drawBitmapBlended(bitmap, r, r, 0, 6);
  device.drawBitmapBlended(nullptr, r, r, 255, 6);
  EXPECT_TRUE(device.calls.empty());
  // A null text must be turned away before it is measured, not just before it is drawn.
  EXPECT_EQ(device.measurements, 0);
  bitmap->release();
}

TEST_F(UDrawDeviceTest, CharactersAndWholeBitmapsGoThroughTheGeneralOperations) {
  RecordingDrawDevice device;
  device.getFont().setColor(UColor::named(UColor::kRed));
  device.drawChar('x', UPointCoords{3, 4});
  UBitmap* bitmap = new UBitmap(20, 10);
  device.drawBitmapAt(bitmap, UPointCoords{5, 6}, UDrawDevice::kBitmapModeNormal);
  device.drawBitmapBlended(bitmap, URectCoords{0, 0, 2, 2}, URectCoords{1, 1, 3, 3}, 128, 6);
  // The whole bitmap is the source, and the target is its size moved to the point: 5 + 20 = 25 and
  // 6 + 10 = 16. The character arrives as a text of length one in the font's colour.
  EXPECT_EQ(device.calls, (std::vector<std::string>{"drawString 'x' 3 4 red", "drawBitmap 0 0 20 10 -> 5 6 25 16 mode 4",
                                                    "drawBitmapBlended 0 0 2 2 -> 1 1 3 3 alpha 128 mode 6"}));
  bitmap->release();
}

TEST_F(UDrawDeviceTest, TheRecordingDeviceKeepsStateAndRecordsColours) {
  RecordingDrawDevice device;
  device.setPenColor(UColor::kBlue);
  device.moveTo(UPointCoords{1, 2});
  device.lineTo(UPointCoords{5, 2});
  // The move is relative to the end of the last line: (5, 2) plus (0, 3) starts the next line at
  // (5, 5).
  device.moveBy(UPointCoords{0, 3});
  device.lineTo(UPointCoords{5, 9});
  device.setBrushColor(UColor::kYellow);
  device.fillRect(URectCoords{0, 0, 4, 4});
  UPolygon triangle;
  triangle.setStartPoint(UPointCoords{0, 0});
  triangle.addPoint(UPointCoords{4, 0});
  triangle.addPoint(UPointCoords{2, 3});
  device.fillPolygon(triangle);
  int32_t segments[] = {0, 0, 1, 1, 2, 2, 3, 3};
  // The count is that of the numbers, not of points or segments: 8 numbers are two segments.
  device.drawLineSegments(segments, 8);
  device.setClipRect(URectCoords{1, 1, 9, 9});
  URect clip;
  device.getClipRect(clip);
  EXPECT_TRUE(clip.isEqual(URectCoords{1, 1, 9, 9}));
  EXPECT_EQ(device.calls, (std::vector<std::string>{"lineTo 1 2 5 2 pen blue", "lineTo 5 5 5 9 pen blue",
                                                    "fillRect 0 0 4 4 brush yellow",
                                                    "fillPolygon 0 0 4 0 2 3 brush yellow",
                                                    "drawLineSegments 0 0 1 1 2 2 3 3 pen blue"}));
  EXPECT_EQ(device.getPen().getWidth(), 1);
  EXPECT_EQ(device.getBrush().getPattern(), 1);
  URect extent;
  device.getTextExtent("abcd", extent);
  // Four characters of 10 give the width 40; ascent 11 and descent 3 give the height 14.
  EXPECT_TRUE(extent.isEqual(URectCoords{0, 0, 40, 14}));
}

}  // namespace
}  // namespace graphics_test
