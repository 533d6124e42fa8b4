// The scheme's element drawing on the recording device: dispatch, the bar, checks and the
// frame recipes of the default and the system scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/graphics/UScheme.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

class SchemeDrawingTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    UScheme::prepareProcessSchemes();
  }
  static int64_t count(const std::vector<std::string>& calls, const std::string& part) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.find(part) != std::string::npos; });
  }
};

TEST_F(SchemeDrawingTest, ElementDispatch) {
  UScheme scheme;
  const URectCoords r{0, 0, 40, 20};
  RecordingDrawDevice device;
  EXPECT_TRUE(scheme.drawElement(device, r, 18, nullptr));
  EXPECT_TRUE(device.calls.empty());
  scheme.drawElement(device, r, -1, nullptr);
  scheme.drawElement(device, r, -2, nullptr);
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_EQ(device.calls[0].rfind("fillRect 0 0 40 20", 0), 0u);
  EXPECT_EQ(device.calls[1].rfind("frameRect 0 0 40 20", 0), 0u);
  // Every kind 0-17 draws something, and the data field (7) fills before its frame.
  for (int32_t kind = 0; kind <= 17; ++kind) {
    RecordingDrawDevice each;
    EXPECT_TRUE(scheme.drawElement(each, r, kind, "Title"));
    EXPECT_FALSE(each.calls.empty()) << kind;
  }
  RecordingDrawDevice field;
  scheme.setColor(UScheme::kDataFieldBack, UColor(0x102030u));
  scheme.drawElement(field, r, 7, nullptr);
  ASSERT_FALSE(field.calls.empty());
  EXPECT_NE(field.calls[0].find("fillRect 0 0 40 20 brush #102030"), std::string::npos) << field.calls[0];
  EXPECT_EQ(count(field.calls, "lineTo"), 8);
  // No control library has filled the creator table here.
  EXPECT_EQ(scheme.createControl(0, r, 0, nullptr, "OK"), nullptr);
}

TEST_F(SchemeDrawingTest, BarBoundaryAndFills) {
  UScheme scheme;
  scheme.setColor(UScheme::kDataFieldBack, UColor(0x102030u));
  scheme.setColor(UScheme::kWindowBack, UColor(0x405060u));
  const UBrush bar(UColor(0x708090u));
  const UFont font;
  struct Case {
    float fraction;
    URectCoords rect;
    std::vector<std::string> fills;
  };
  const std::vector<Case> cases = {
      {0.0f, {0, 0, 100, 10}, {"fillRect 0 0 100 10 brush #102030"}},
      {-1.0f, {0, 0, 100, 10}, {"fillRect 0 0 100 10 brush #405060"}},
      {0.5f, {10, 0, 110, 10}, {"fillRect 60 0 110 10 brush #102030", "fillRect 10 0 60 10 brush #708090"}},
      // Above 1 the bar stays inside the rectangle.
      {2.0f, {10, 0, 110, 10}, {"fillRect 10 0 110 10 brush #708090"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    RecordingDrawDevice device;
    scheme.drawBar(device, c.rect, c.fraction, "50%", bar, font);
    std::vector<std::string> fills;
    for (const std::string& call : device.calls)
      if (call.rfind("fillRect", 0) == 0) fills.push_back(call);
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(count(device.calls, "drawString"), c.fraction < 0 ? 0 : 1);
  }
}

TEST_F(SchemeDrawingTest, CheckInTheCentredEvenSquare) {
  UScheme scheme;
  RecordingDrawDevice device;
  scheme.drawCheck(device, URectCoords{0, 0, 9, 15}, UColor(0xFF0000u));
  std::vector<std::string> lines;
  for (const std::string& call : device.calls)
    if (call.rfind("lineTo", 0) == 0) lines.push_back(call.substr(0, call.find(" pen")));
  EXPECT_EQ(lines, (std::vector<std::string>{"lineTo 0 3 8 11", "lineTo 8 3 0 11"}));
  EXPECT_EQ(device.pen.getWidth(), 2);
}

TEST_F(SchemeDrawingTest, SystemSchemeFramesInWindowBack) {
  USystemScheme scheme;
  scheme.setColor(UScheme::kWindowBack, UColor(0x123456u));
  scheme.setColor(UScheme::kFrameBottom, UColor(0x654321u));
  RecordingDrawDevice device;
  scheme.drawFrame(device, URectCoords{0, 0, 30, 30}, false);
  // The outer TL and the inner BR polylines: two segments each.
  EXPECT_EQ(count(device.calls, "#123456"), 4);
  EXPECT_EQ(count(device.calls, "#654321"), 0);

  UScheme plain;
  plain.setColor(UScheme::kFrameBottom, UColor(0x654321u));
  RecordingDrawDevice other;
  plain.drawFrame(other, URectCoords{0, 0, 30, 30}, true);
  EXPECT_EQ(count(other.calls, "#654321"), 6);
}

}  // namespace
}  // namespace graphics_test
