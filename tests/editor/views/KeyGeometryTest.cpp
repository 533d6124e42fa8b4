// The key layout the keyboard and the keyzone map share: scales and scroll limits of the zoom
// positions, key edges, which key a point on a boundary belongs to in either row, and the
// velocity a press's height gives.
#include "editor/views/KeyGeometry.h"

#include <gtest/gtest.h>

namespace {

// The black keys of the middle bitmap set are 50 pixels high.
constexpr int32_t kLayoutBlackHeight = 50;
constexpr double kUpper = 10.0, kLower = 70.0;  // a point in each row

KeyGeometry at(double scrollX, double zoomX) {
  KeyGeometry g;
  g.apply(scrollX, zoomX);
  return g;
}

TEST(KeyboardViewGeometry, ZoomPicksTheScaleAndTheLastFirstKey) {
  struct Case {
    double scrollX, zoomX;
    double scale;
    int32_t firstKey;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.25, 0},          {0.0, 0.33332, 0.25, 0},  {0.0, 0.33333, 0.5, 0},
      {0.0, 0.666665, 0.5, 0},      {0.0, 0.666666, 1.0, 0},  {1.0, 1.0, 1.0, 101},
      {1.0, 0.5, 0.5, 75},          {1.0, 0.0, 0.25, 20},     {0.5, 1.0, 1.0, 64},
      {36.4 / 128.0, 1.0, 1.0, 36}, {-0.5, 1.0, 1.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scroll " << c.scrollX << " zoom " << c.zoomX);
    const KeyGeometry g = at(c.scrollX, c.zoomX);
    EXPECT_DOUBLE_EQ(g.scale, c.scale);
    EXPECT_DOUBLE_EQ(g.octaveWidth, c.scale * 280);
    EXPECT_EQ(g.firstKey, c.firstKey);
    EXPECT_DOUBLE_EQ(g.scroll, c.scrollX);
    EXPECT_DOUBLE_EQ(g.zoom, c.zoomX);
  }
  KeyGeometry continuous;
  continuous.apply(1.0, 0.8, true);
  EXPECT_DOUBLE_EQ(continuous.scale, 0.8);
  EXPECT_EQ(continuous.firstKey, 101);
}

TEST(KeyboardViewGeometry, KeyEdgesStartAtTheFirstKey) {
  KeyGeometry g = at(38.0 / 128.0, 1.0);  // D2
  ASSERT_EQ(g.firstKey, 38);
  EXPECT_DOUBLE_EQ(g.keyX(38), 0.0);
  EXPECT_DOUBLE_EQ(g.keyX(39), 26.0);
  EXPECT_DOUBLE_EQ(g.keyX(48), 240.0);  // the next C: 280 − 40
  EXPECT_DOUBLE_EQ(g.keyX(37), -14.0);
  EXPECT_DOUBLE_EQ(g.upperKeyX(40), 54.0);  // E starts at 94 in the upper row
  g.apply(0.0, 0.0);
  EXPECT_DOUBLE_EQ(g.keyX(14), 70.0 + 10.0);
}

TEST(KeyboardViewGeometry, PointsFindTheirKeys) {
  struct Case {
    const char* name;
    double x, y;
    int32_t key;
  };
  // First key C3 (60) at scale 1.
  const Case cases[] = {
      {"lower row, inside C", 5, kLower, 60},
      {"lower boundary C|D belongs to C", 40, kLower, 60},
      {"lower boundary D|E belongs to D", 80, kLower, 62},
      {"lower boundary E|F belongs to E", 120, kLower, 64},
      {"lower row under C# gives C", 30, kLower, 60},
      {"lower row under D# gives D", 70, kLower, 62},
      {"lower boundary at the octave belongs to B", 280, kLower, 59 + 12},
      {"lower row, next octave's D", 330, kLower, 74},
      {"lower row left of the view", -3, kLower, 59},
      {"upper boundary C|C# belongs to C#", 26, kUpper, 61},
      {"upper boundary C#|D belongs to D", 48, kUpper, 62},
      {"upper row just left of C#'s end", 47.9, kUpper, 61},
      {"upper boundary at B|C belongs to the next C", 280, kUpper, 72},
      {"upper row, B", 279, kUpper, 71},
      {"upper row far right is 127", 5000, kUpper, 127},
      {"lower row far right is 127", 5000, kLower, 127},
      {"a point at the black keys' edge is in the lower row", 30, kLayoutBlackHeight, 60},
  };
  const KeyGeometry g = at(60.0 / 128.0, 1.0);
  ASSERT_EQ(g.firstKey, 60);
  for (const Case& c : cases) EXPECT_EQ(g.keyAt(c.x, c.y, kLayoutBlackHeight), c.key) << c.name;

  // A first key that is not a C: F#3 at scale 0.5.
  const KeyGeometry h = at(66.0 / 128.0, 0.5);
  ASSERT_EQ(h.firstKey, 66);
  EXPECT_EQ(h.keyAt(0.5, kUpper, kLayoutBlackHeight), 66);
  EXPECT_EQ(h.keyAt(10.0, kUpper, kLayoutBlackHeight), 67);  // G starts at 165: 9.5 past F#'s 145 / 2
  EXPECT_EQ(h.keyAt(7.5, kLower, kLayoutBlackHeight), 67);  // G's white key starts at 7 (160/2 − 73)
  EXPECT_EQ(h.keyAt(7.0, kLower, kLayoutBlackHeight), 65);  // on G's edge: F#, whose white key is F
  EXPECT_EQ(h.keyAt(-1.0, kUpper, kLayoutBlackHeight), 65);
  EXPECT_EQ(h.keyAt(-200.0, kUpper, kLayoutBlackHeight), 49);
  EXPECT_EQ(h.keyAt(-800.0, kUpper, kLayoutBlackHeight), 0);  // left of note 0
}

TEST(KeyboardViewGeometry, TheLowerRowNeverGivesABlackKey) {
  for (double zoom : {0.0, 0.5, 1.0}) {
    for (double scroll : {0.0, 0.3, 37.0 / 128.0, 0.55}) {
      const KeyGeometry g = at(scroll, zoom);
      for (double x = 0.0; x < 1200.0; x += 0.5) {
        const int32_t key = g.keyAt(x, kLower, kLayoutBlackHeight);
        ASSERT_FALSE(KeyGeometry::isBlackKey(key)) << "x " << x << " scale " << g.scale << " first " << g.firstKey;
        ASSERT_GE(key, 0);
        ASSERT_LE(key, 127);
      }
    }
  }
}

TEST(KeyboardViewGeometry, VelocityGrowsDownToTenPixelsAboveTheBlackKeysEdge) {
  struct Case {
    int32_t y, blackHeight, velocity;
  };
  const Case cases[] = {
      {0, 50, 1},    {-4, 50, 1},   {20, 50, 63},  {39, 50, 123}, {40, 50, 127},
      {90, 50, 127}, {0, 10, 127},  {5, 10, 127},  {0, 0, 127},   {0, 11, 1},
      {1, 11, 127},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyGeometry::velocityAt(c.y, c.blackHeight), c.velocity) << "y " << c.y << " height " << c.blackHeight;
}

}  // namespace
