// The crossfade envelope: its level table (the default ramp, fades without ramps, the bounds of
// a table from crossed or unsorted points), the fades' curvature, point moves with and without
// push, and its element and binary forms.
#include "engine/model/XFadeEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "support/VstMemoryStream.h"
#include "tests/support/PresetItemText.h"

namespace {

struct Shape {
  uint8_t x[4];
  uint16_t y[4];
};

XFadeEnvelope envelopeOf(const Shape& shape, float curveIn = 0.0f, float curveOut = 0.0f) {
  XFadeEnvelope e;
  for (int32_t i = 0; i < 4; ++i) {
    e.x[i] = shape.x[i];
    e.y[i] = shape.y[i];
  }
  e.curveIn = curveIn;
  e.curveOut = curveOut;
  return e;
}

// The table in a block of exactly 128 entries, so a write past it shows under the address checker.
std::unique_ptr<uint16_t[]> tableOf(const XFadeEnvelope& e) {
  std::unique_ptr<uint16_t[]> table(new uint16_t[128]);
  std::fill(table.get(), table.get() + 128, uint16_t{7});
  e.levelTable(table.get());
  return table;
}

int32_t straight(int32_t j, int32_t steps, int32_t from, int32_t to) {
  return static_cast<int32_t>(std::floor((to - from) * static_cast<double>(j) / steps + from + 0.5));
}

void expectPoints(const XFadeEnvelope& e, const Shape& want) {
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e.x[i], want.x[i]) << "point " << i;
    EXPECT_EQ(e.y[i], want.y[i]) << "point " << i;
  }
}

TEST(XFadeEnvelopeTable, TheDefaultIsAStraightRampFullAtEntry126) {
  const XFadeEnvelope e;
  EXPECT_EQ(e.pointCount, 4);
  const auto table = tableOf(e);
  for (int32_t j = 0; j <= 126; ++j) EXPECT_EQ(table[j], straight(j, 126, 0, 65535)) << j;
  EXPECT_EQ(table[127], 65535);
}

TEST(XFadeEnvelopeTable, FadesOfNoOrOneEntryAndThePlateau) {
  // No fade-in: the plateau starts at x0 at once.
  auto t = tableOf(envelopeOf({{20, 20, 60, 100}, {1000, 50000, 50000, 2000}}));
  EXPECT_EQ(t[19], 1000);
  EXPECT_EQ(t[20], 50000);
  EXPECT_EQ(t[60], 50000);
  for (int32_t j = 0; j < 40; ++j) EXPECT_EQ(t[60 + j], straight(j, 39, 50000, 2000)) << j;
  EXPECT_EQ(t[100], 2000);
  EXPECT_EQ(t[127], 2000);

  // x2 + 1 = x3: only entry x3 takes y3 after the plateau.
  t = tableOf(envelopeOf({{0, 10, 60, 61}, {0, 40000, 40000, 1000}}));
  for (int32_t j = 0; j < 10; ++j) EXPECT_EQ(t[j], straight(j, 9, 0, 40000)) << j;
  EXPECT_EQ(t[10], 40000);
  EXPECT_EQ(t[60], 40000);
  EXPECT_EQ(t[61], 1000);
  EXPECT_EQ(t[127], 1000);
}

TEST(XFadeEnvelopeCurve, CurvaturesBendTheFadesAsPowersOfT) {
  // curveIn 0.1 gives t^1.4 on a rising fade-in; curveOut -0.1 gives 1 - (1 - t)^1.4 of the way
  // from y2 to y3 on a falling fade-out.
  const XFadeEnvelope e = envelopeOf({{0, 64, 64, 127}, {0, 65535, 65535, 0}}, 0.1f, -0.1f);
  for (const double t : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
    SCOPED_TRACE(t);
    const double in = std::pow(t, 1.4);
    const double out = 1.0 - std::pow(1.0 - t, 1.4);
    EXPECT_NEAR(e.evaluate(true, static_cast<float>(t)), std::floor(65535.0 * in + 0.5), 1.0);
    EXPECT_NEAR(e.evaluate(false, static_cast<float>(t)), std::floor(-65535.0 * out + 65535.0 + 0.5), 1.0);
  }
  // The fade-in bends below the straight line and the table takes it.
  const auto t = tableOf(e);
  EXPECT_NEAR(t[32], std::floor(65535.0 * std::pow(32.0 / 63.0, 1.4) + 0.5), 1.0);
  EXPECT_LT(t[32], straight(32, 63, 0, 65535) - 5000);
  // A curvature a damaged record made NaN counts as straight.
  const XFadeEnvelope damaged = envelopeOf({{0, 127, 127, 127}, {0, 65535, 65535, 65535}}, std::nanf(""));
  EXPECT_EQ(damaged.evaluate(true, 0.5f), 32768);
}

TEST(XFadeEnvelopePoints, PushMovesNeighboursAlongAndTheMovedPointsShareThePlateau) {
  XFadeEnvelope e = envelopeOf({{0, 30, 60, 90}, {0, 50000, 50000, 0}});
  e.setPoint(1, 100, 40000, true);
  expectPoints(e, {{0, 100, 100, 100}, {0, 40000, 40000, 0}});
  e.setPoint(2, 20, 30000, true);  // pulls point 1 back; point 0 stays left of it
  expectPoints(e, {{0, 20, 20, 100}, {0, 30000, 30000, 0}});
  e.setPoint(3, 300, -1, true);  // kept on the axis; a negative level leaves the level
  expectPoints(e, {{0, 20, 20, 127}, {0, 30000, 30000, 0}});
  e.setPoint(0, 127, 70000, true);
  expectPoints(e, {{127, 127, 127, 127}, {65535, 30000, 30000, 0}});
  e.setPoint(4, 10, 10, true);  // no such point
  e.setPoint(-1, 10, 10, true);
  EXPECT_EQ(e.x[0], 127);
}

TEST(XFadeEnvelopePoints, WithoutPushTheOrderBreaksAndTheTableFollowsTheStoredPositions) {
  XFadeEnvelope e = envelopeOf({{0, 30, 60, 90}, {0, 50000, 50000, 10000}});
  e.setPoint(1, 100, -1, false);
  expectPoints(e, {{0, 100, 60, 90}, {0, 50000, 50000, 10000}});
  const auto t = tableOf(e);
  for (int32_t j = 0; j < 60; ++j) EXPECT_EQ(t[j], straight(j, 99, 0, 50000)) << j;
  for (int32_t j = 0; j < 30; ++j) EXPECT_EQ(t[60 + j], straight(j, 29, 50000, 10000)) << j;
  for (int32_t j = 90; j < 128; ++j) EXPECT_EQ(t[j], 10000) << j;
}

TEST(XFadeEnvelopeForms, TheElementFormWritesIdxFirstAndReadsPointsIntoOrder) {
  const XFadeEnvelope e = envelopeOf({{5, 20, 70, 127}, {100, 60000, 60000, 0}}, 0.25f, -0.5f);
  const std::string text = preset_text::textOf(e);
  EXPECT_EQ(text,
            "<XFadeEnvelope idx=\"0\" x0=\"5\" y0=\"100\" x1=\"20\" y1=\"60000\" x2=\"70\" y2=\"60000\" x3=\"127\" "
            "y3=\"0\" curveIn=\"0.250000\" curveOut=\"-0.500000\"/>\n");
  preset_text::TextWriter named;
  ASSERT_TRUE(e.writeElement(named.writer, "XFade", 11));
  EXPECT_EQ(named.getText().rfind("<XFade idx=\"11\" x0=\"5\"", 0), 0u);

  // Points read in the order 90, 10, 50, 20 are put in order, each level with its point; the
  // attributes that are absent keep their values.
  XFadeEnvelope read;
  EXPECT_TRUE(preset_text::feedOne(read, 0, "XFadeEnvelope",
                                   {{"x0", "90"}, {"y0", "900"}, {"x1", "10"}, {"y1", "100"}, {"x2", "50"},
                                    {"y2", "500"}, {"x3", "20"}, {"y3", "200"}, {"curveIn", "0.5"}}));
  expectPoints(read, {{10, 20, 50, 90}, {100, 200, 500, 900}});
  EXPECT_EQ(read.curveIn, 0.5f);
  EXPECT_EQ(read.curveOut, 0.0f);

  // Positions and levels are their low bits; a table of points beyond the axis stays in bounds.
  XFadeEnvelope wide;
  preset_text::feedOne(wide, 0, "XFadeEnvelope",
                       {{"x0", "200"}, {"x1", "511"}, {"x2", "250"}, {"x3", "230"}, {"y0", "65537"}, {"y1", "3"}});
  expectPoints(wide, {{200, 230, 250, 255}, {1, 65535, 0, 3}});
  const auto t = tableOf(wide);
  for (int32_t j = 0; j < 128; ++j) EXPECT_EQ(t[j], 1) << j;
}

TEST(XFadeEnvelopeForms, TheBinaryFormIs24BytesInTheStreamsOrderAndRoundTripsWithTheElementForm) {
  const XFadeEnvelope e = envelopeOf({{3, 40, 90, 120}, {0x1234, 65535, 60000, 7}}, 0.75f, -0.25f);
  for (const int16_t order : {int16_t{0}, int16_t{1}}) {
    SCOPED_TRACE(order);
    VstMemoryStream stream;
    stream.setByteOrder(order);
    ASSERT_TRUE(e.writeBinary(stream));
    ASSERT_EQ(stream.dataSize(), 4 + 4 * 3 + 8);
    const uint8_t* bytes = stream.data();
    const uint8_t one[4] = {0, 0, 0, 1};
    const uint8_t first[3] = {3, static_cast<uint8_t>(order ? 0x12 : 0x34), static_cast<uint8_t>(order ? 0x34 : 0x12)};
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(bytes[k], one[order ? k : 3 - k]) << k;
    EXPECT_EQ(std::memcmp(bytes + 4, first, 3), 0);

    stream.rewind();
    XFadeEnvelope binary;
    ASSERT_TRUE(binary.readBinary(stream));
    XFadeEnvelope element;
    ASSERT_TRUE(preset_text::feed(element, preset_text::parse(preset_text::textOf(binary))));
    expectPoints(element, {{3, 40, 90, 120}, {0x1234, 65535, 60000, 7}});
    EXPECT_EQ(element.curveIn, 0.75f);
    EXPECT_EQ(element.curveOut, -0.25f);
  }

  // Unsorted points come out in order; a short record leaves the envelope as it was.
  VstMemoryStream stream;
  ASSERT_TRUE(envelopeOf({{90, 10, 50, 20}, {9, 1, 5, 2}}).writeBinary(stream));
  stream.rewind();
  XFadeEnvelope read;
  ASSERT_TRUE(read.readBinary(stream));
  expectPoints(read, {{10, 20, 50, 90}, {1, 2, 5, 9}});
  VstMemoryStream cut;
  cut.writeFully(stream.data(), 20);
  cut.rewind();
  XFadeEnvelope kept;
  EXPECT_FALSE(kept.readBinary(cut));
  expectPoints(kept, {{0, 0, 0, 127}, {0, 0, 0, 65535}});
}

}  // namespace
