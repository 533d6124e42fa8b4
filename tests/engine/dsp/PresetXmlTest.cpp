// The preset file forms of the envelopes and step envelopes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "engine/dsp/MultiPointEnvelope.h"
#include "engine/dsp/StepEnvelope.h"
#include "tests/common/OutsideTools.h"
#include "tests/support/PresetItemText.h"

using namespace preset_text;

// Checks how envelopes are turned into preset elements and read back. An envelope writes its
// elements through a text writer; the text is compared literally or parsed and fed to a fresh
// envelope, whose getters must then match. Further cases feed hand-written elements with values
// out of range, attributes left out or too many steps, and repeat a round trip under a comma
// locale.
TEST(PresetXml, MultiPointEnvelopeWritesItsElements) {
  MultiPointEnvelope e;
  e.setLoop(true);
  e.setTriplet(true);
  TextWriter writer("  ");
  ASSERT_TRUE(e.writeElements(writer.writer));
  EXPECT_EQ(writer.getText(),
            "  <MpPoint duration=\"0.000000\" level=\"0.000000\" bend=\"-0.500000\"/>\n"
            "  <MpPoint duration=\"0.250000\" level=\"1.000000\" bend=\"-0.500000\"/>\n"
            "  <Sustain duration=\"0.000500\" level=\"1.000000\" bend=\"0.000000\"/>\n"
            "  <MpPoint duration=\"0.000000\" level=\"0.000000\" bend=\"0.500000\"/>\n"
            "  <Params mode=\"synctloop\" loopS=\"1\" loopE=\"2\"/>\n");
}

// The edited values are binary fractions that six decimals hold exactly, so the round trip can be
// compared with EXPECT_EQ.
TEST(PresetXml, MultiPointEnvelopeRoundTripsAndClamps) {
  MultiPointEnvelope e;
  e.insertPoint(1);
  e.setDuration(1, 0.125);
  e.setLevel(1, 0.75);
  e.setCurve(1, 0.25);
  e.setSync(true);
  e.update();
  TextWriter writer;
  e.writeElements(writer.writer);
  MultiPointEnvelope r;
  ASSERT_TRUE(feed(r, parse(writer.getText())));
  r.update();
  ASSERT_EQ(r.getCount(), e.getCount());
  for (int i = 0; i < e.getCount(); ++i) {
    EXPECT_EQ(r.getPoint(i).duration, e.getPoint(i).duration) << i;
    EXPECT_EQ(r.getPoint(i).level, e.getPoint(i).level) << i;
    EXPECT_EQ(r.getPoint(i).curve, e.getPoint(i).curve) << i;
  }
  EXPECT_EQ(r.getSustainIndex(), e.getSustainIndex());
  EXPECT_EQ(r.getLoopStart(), e.getLoopStart());
  EXPECT_EQ(r.getLoopEnd(), e.getLoopEnd());
  EXPECT_EQ(r.getFlags(), e.getFlags());

  MultiPointEnvelope c;
  // Values outside the range are limited, not refused: duration 7 becomes 1, level -2 becomes 0
  // and bend 3 becomes 1. The Sustain element's place in the sequence, second here, sets the
  // sustain index to 1.
  feed(c, parse("<MpPoint duration=\"7\" level=\"-2\" bend=\"3\"/><Sustain level=\"0.5\"/>"
                "<MpPoint/><Params loopS=\"2\"/>"));
  EXPECT_EQ(c.getPoint(0).duration, 1.0);
  EXPECT_EQ(c.getPoint(0).level, 0.0);
  EXPECT_EQ(c.getPoint(0).curve, 1.0);
  EXPECT_EQ(c.getSustainIndex(), 1);
  EXPECT_EQ(c.getLoopStart(), 2);
  EXPECT_EQ(c.getLoopEnd(), 2);  // loopS alone leaves loopE where the point inserts moved it
}

TEST(PresetXml, StepEnvelopeRoundTripsAndRefusesStepsBeyond32) {
  StepEnvelope e(3, StepEnvelope::kFlagAbsolute | StepEnvelope::kFlagTriplet | StepEnvelope::kFlagSync);
  *e.getLevel(0) = 0.25;
  *e.getLevel(2) = 1.0;
  e.setDenominator(8);
  e.setFrequency(0.5);
  TextWriter writer;
  e.writeElements(writer.writer);
  EXPECT_EQ(writer.getText(),
            "<Step level=\"0.250000\"/>\n<Step level=\"0.500000\"/>\n<Step level=\"1.000000\"/>\n"
            "<Params mode=\"abssynct\" frequency=\"0.500000\" denom=\"8\"/>\n");
  StepEnvelope r;
  ASSERT_TRUE(feed(r, parse(writer.getText())));
  // A new envelope starts with 16 steps, so a count of 3 shows that the elements read replace the
  // defaults instead of adding to them.
  EXPECT_EQ(r.getStepCount(), 3);
  EXPECT_EQ(*r.getLevel(0), 0.25);
  EXPECT_EQ(*r.getLevel(2), 1.0);
  EXPECT_EQ(r.getFlags(), e.getFlags());
  EXPECT_EQ(r.getDenominator(), 8);
  EXPECT_EQ(r.getFrequency(), 0.5);

  std::string many;
  for (int i = 0; i < 33; ++i) many += "<Step/>";
  StepEnvelope m;
  // The 33rd step makes the feed fail, yet the 32 before it stay in the envelope. A step without a
  // level gets 0.5.
  EXPECT_FALSE(feed(m, parse(many)));
  EXPECT_EQ(m.getStepCount(), 32);
  EXPECT_EQ(*m.getLevel(31), 0.5);
}

TEST(PresetXml, NumbersIgnoreTheUserLocale) {
  // A locale with a decimal comma must not change the text or its reading.
  VARNIX_REQUIRE_COMMA_LOCALE();
  StepEnvelope e(2, 0);
  *e.getLevel(0) = 0.5;
  e.setFrequency(0.75);
  TextWriter writer;
  e.writeElements(writer.writer);
  EXPECT_NE(writer.getText().find("frequency=\"0.750000\""), std::string::npos);
  StepEnvelope r;
  feed(r, parse(writer.getText()));
  // A reader that followed the locale would stop at the point and give 0 instead of 0.75.
  EXPECT_EQ(r.getFrequency(), 0.75);
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one.
  std::setlocale(LC_NUMERIC, "C");
}
