// The zone's parameter indexes against an independent model of names, units,
// storage forms, display texts and parsers.
#include <gtest/gtest.h>

#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/VoiceGroupRecord.h"
#include "platform/system/AudioBlockScope.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

// The integer mappings written out again, so the table is checked against them.
float N(int v, int lo, int hi) { return v < lo ? 0.0f : (v < hi ? float(v - lo) / float(hi - lo) : 1.0f); }
// Steps up to the next integer unless the product is within 0.00001 above a whole one. For 0.5 on
// 0..127 that is 63.5 and gives 64, while a float 1/3 on 0..9 gives 3.0000001 and stays 3. Without
// that margin a value read from N() and written back could move up a step. 1 and more give hi.
int I(float x, int lo, int hi) { return x >= 1.0f ? hi : lo + int(std::floor(double(x) * (hi - lo) + 0.99999)); }

// How a written value comes back when read, worked out by expectedRead(). Near passes the value
// through like Float but is compared with a tolerance; Unused drops it and reads 0.
enum class Kind { Float, Int, Bit, Nonzero, Near, RangeHigh, Unused };

// One entry stands for the indexes first to last, which share unit and kind. lo and hi count only
// for Int and RangeHigh, so the other kinds leave them at their defaults.
struct Range {
  int first, last;
  const char* name;  // "%d" counts from `number` at `first`
  int number;
  const char* unit;
  Kind kind;
  int lo = 0, hi = 1;
};

// Every index of the table; names with a number list their first number.
const std::vector<Range>& ranges() {
  // The gaps in this list, 170 to 193, 235 to 237 and 243 to 254, are the shaper triples that
  // addShaperRanges() fills in. Indexes 126 to 137 are named "not Used" but have kind Float and
  // still store what is written.
  static const std::vector<Range> table = {
      {0, 0, "Volume", 0, "Amount", Kind::Float},
      {1, 1, "Pan", 0, "Pan", Kind::Float},
      {2, 2, "DCA Amount", 0, "Amount", Kind::Float},
      {3, 3, "Velocity Amount", 0, "Amount", Kind::Float},
      {4, 4, "Spread", 0, "Amount", Kind::Float},
      {5, 5, "Output", 0, "Output", Kind::Int, 0, 17},  // 8 outputs + 9
      {6, 6, "DCA Bypass", 0, "State", Kind::Bit},
      {7, 7, "Cutoff", 0, "Amount", Kind::Float},
      {8, 8, "Resonance", 0, "Amount", Kind::Float},
      {9, 9, "DCF Amount", 0, "Amount", Kind::Float},
      {10, 10, "DCF Velocity", 0, "Amount", Kind::Float},
      {11, 11, "Filter Type", 0, "Type", Kind::Int, 0, 3},
      {12, 12, "Filter dB", 0, "Range", Kind::Nonzero},
      {13, 13, "DCF Bypass", 0, "State", Kind::Bit},
      {14, 14, "Fatness", 0, "Amount", Kind::Float},
      {15, 15, "Octave", 0, "Octave", Kind::Int, 0, 10},
      {16, 16, "Tune Coarse", 0, "Semi", Kind::Int, -11, 11},
      {17, 17, "Tune Fine", 0, "Cents", Kind::Float},
      {18, 18, "Glide", 0, "Amount", Kind::Float},
      {19, 19, "Root Key", 0, "Midi", Kind::Int, 0, 127},
      {20, 20, "Voice Group", 0, "Group", Kind::Int, 0, 15},
      {21, 21, "Voices", 0, "Voices", Kind::Int, 1, 128},
      {22, 22, "No Transpose", 0, "State", Kind::Bit},
      {23, 23, "Raw Play", 0, "State", Kind::Bit},
      {24, 24, "Lfo1 Frequency", 0, "Hertz", Kind::Float},
      {25, 25, "Lfo1 Delay", 0, "Amount", Kind::Float},
      {26, 26, "Lfo1 Sync", 0, "State", Kind::Nonzero},
      {27, 27, "Lfo1 Waveform", 0, "Index", Kind::Int, 0, 9},
      {28, 28, "Lfo2 Frequency", 0, "Hertz", Kind::Float},
      {29, 29, "Lfo2 Delay", 0, "Amount", Kind::Float},
      {30, 30, "Lfo2 Sync", 0, "State", Kind::Nonzero},
      {31, 31, "Lfo2 Waveform", 0, "Index", Kind::Int, 0, 9},
      {32, 43, "Mod Value%d", 1, "Amount", Kind::Float},
      {44, 55, "Mod Value%d Lo (offset)", 1, "Range Lo", Kind::Float},
      {56, 67, "Mod Value%d Hi (range)", 1, "Range Hi", Kind::Float},
      {68, 71, "Controller %d", 1, "Midi", Kind::Int, 0, 127},
      {72, 72, "Env1 Bypass", 0, "State", Kind::Bit},
      {73, 73, "Env2 Bypass", 0, "State", Kind::Bit},
      {74, 74, "Velocity Low", 0, "Midi", Kind::Int, 0, 127},
      {75, 75, "Velocity High", 0, "Midi", Kind::RangeHigh, 0, 127},
      {76, 76, "Note Low", 0, "Midi", Kind::Int, 0, 127},
      {77, 77, "Note High", 0, "Midi", Kind::Int, 0, 127},
      {78, 89, "Source%d", 1, "Source", Kind::Int, 0, 34},
      {90, 101, "Amount%d", 1, "Amount", Kind::Int, 0, 34},
      {102, 113, "Destination%d", 1, "Destination", Kind::Int, 0, 21},
      {114, 125, "Source Value%d", 1, "Source Value", Kind::Float},
      {126, 137, "not Used", 0, "", Kind::Float},
      {138, 138, "DCF Attack", 0, "Seconds", Kind::Near},
      {139, 139, "DCF Decay", 0, "Seconds", Kind::Near},
      {140, 145, "Env1 Duration%d", 3, "Seconds", Kind::Near},
      {146, 153, "Env1 Level%d", 1, "Level", Kind::Near},
      {154, 154, "DCA Attack", 0, "Seconds", Kind::Near},
      {155, 155, "DCA Decay", 0, "Seconds", Kind::Near},
      {156, 161, "Env2 Duration%d", 3, "Seconds", Kind::Near},
      {162, 169, "Env2 Level%d", 1, "Level", Kind::Near},
      {194, 201, "Env1 Curve%d", 1, "Amount", Kind::Float},
      {202, 209, "Env2 Curve%d", 1, "Amount", Kind::Float},
      {210, 210, "not Used", 0, "", Kind::Unused},
      {211, 211, "Filter Vendor", 0, "", Kind::Int, 0, 2},
      {212, 214, "Trig Lo %d", 1, "TrigCont Lo", Kind::Float},
      {215, 217, "Trig Hi %d", 1, "TrigCont Hi", Kind::Float},
      {218, 220, "Trig Cont%d", 1, "TrigCont Type", Kind::Int, 0, 123},
      {221, 224, "Trig Cond%d", 1, "TrigCondition", Kind::Int, 0, 7},
      {225, 225, "Trig Bool A", 0, "Bool", Kind::Int, 0, 2},
      {226, 226, "Trig Bool B", 0, "Bool", Kind::Int, 0, 2},
      {227, 227, "+36db", 0, " db", Kind::Float},
      {228, 228, "Key Off Decay", 0, " sec ", Kind::Float},
      {229, 229, "Voice Priority", 0, "Amount", Kind::Float},
      {230, 230, "Trig Bool C", 0, "Bool", Kind::Int, 0, 2},
      {231, 231, "Release Amount", 0, "Amount", Kind::Float},
      {232, 232, "Release Mode", 0, "", Kind::Int, 0, 5},
      {233, 233, "Ctrl in Release", 0, "State", Kind::Bit},
      {234, 234, "LFO Bypass", 0, "", Kind::Bit},
      {238, 238, "not Used", 0, "", Kind::Unused},
      {239, 239, "DCA Sustain", 0, "", Kind::Near},
      {240, 240, "DCA Release", 0, "", Kind::Near},
      {241, 241, "DCF Sustain", 0, "", Kind::Near},
      {242, 242, "DCF Release", 0, "", Kind::Near},
      {255, 255, "Trig Logic", 0, "", Kind::Int, 0, 4},
      {256, 256, "Mute", 0, "", Kind::Bit},
  };
  return table;
}

// The shaper triples: offset, range (stored floats) and curve function (0..9).
void addShaperRanges(std::vector<Range>& out) {
  const char* const sources[] = {"Note", "Note2", "Velo", "Velo2", "Pitch", "Pitch2", "Mod", "Mod2"};
  // Range keeps only a char pointer, so the built names need an owner that outlives the returned
  // list. Each call clears them, which ends the life of the names in a list from an earlier call.
  static std::vector<std::string> names;
  names.clear();
  // Thirteen triples make 39 names. Staying within the reserved 40 matters: a reallocation would
  // move the strings and leave the pointers already stored in out dangling.
  names.reserve(40);
  // One triple takes three indexes in a row: 170 is "Mod Offs Note", 171 "Mod Range Note" and 172
  // "Mod Func Note".
  const auto add = [&](int index, const std::string& label) {
    names.push_back("Mod Offs " + label);
    out.push_back({index, index, names.back().c_str(), 0, "Amount", Kind::Float});
    names.push_back("Mod Range " + label);
    out.push_back({index + 1, index + 1, names.back().c_str(), 0, "Amount", Kind::Float});
    names.push_back("Mod Func " + label);
    out.push_back({index + 2, index + 2, names.back().c_str(), 0, "Amount", Kind::Int, 0, 9});
  };
  // Eight triples from 170 end at 193, right before Env1 Curve1 at 194.
  for (int k = 0; k < 8; ++k) add(170 + 3 * k, sources[k]);
  add(235, "VelocityOff");
  for (int n = 0; n < 4; ++n) add(243 + 3 * n, "Ctrl" + std::to_string(n + 1));
}

std::vector<Range> allRanges() {
  // Works on a copy, so the shared table does not grow with each call.
  std::vector<Range> all = ranges();
  addShaperRanges(all);
  return all;
}

// A zone in which every index can hold a value: a manager with 8 outputs, a
// program with voice-group records, envelopes with 10 points (so the eight
// points the indexes reach are never the last two, which the envelope keeps
// for its release) and rows that read value sources.
class ParameterFixture : public ::testing::Test {
 protected:
  ParameterFixture() : program(new ProgramNode(&manager)) {
    manager.setOutputCount(8);
    manager.setBlockSize(512);
  }
  // The body runs before the members are destroyed, so the program goes while its manager still
  // exists.
  ~ParameterFixture() override { program->release(); }

  // The caller owns the returned reference and has to release it.
  Zone* makeZone() {
    Zone* zone = new Zone(&manager, 44100.0, 512);
    zone->parent = program;
    for (MultiPointEnvelope* env : {&zone->filterEnvelope, &zone->ampEnvelope}) {
      while (env->getCount() < 10) env->insertPoint(env->getCount() - 1);
    }
    // Sources 22 to 33 stand for the zone's twelve stored values, the source number less 22. A
    // row's Source Value parameter reads 0 and ignores writes unless the row uses such a source.
    // Amounts run the other way, so row 0 reaches value 0 through its source and value 11 through
    // its amount.
    for (int row = 0; row < 12; ++row) {
      zone->modSource[row] = uint8_t(22 + row);
      zone->modAmountSource[row] = uint8_t(33 - row);
    }
    return zone;
  }

  SampleManager manager;
  ProgramNode* program;
};

// The model's answer for a value written and read back. Int shows the snap to a step: 0.3137 on
// the range 0 to 3 gives 0.94, which steps up to 1 and reads as 1/3.
float expectedRead(const Range& r, float x) {
  switch (r.kind) {
    case Kind::Float:
    case Kind::Near: return x;
    case Kind::Int: return N(I(x, r.lo, r.hi), r.lo, r.hi);
    case Kind::RangeHigh: return N(std::max(I(x, r.lo, r.hi), 1), r.lo, r.hi);  // never below Velocity Low (1)
    case Kind::Bit: return x >= 0.5f ? 1.0f : 0.0f;
    case Kind::Nonzero: return x != 0.0f ? 1.0f : 0.0f;
    case Kind::Unused: return 0.0f;
  }
  // Reached only for a kind the switch does not handle; -1 matches no value the test writes, so
  // the comparison fails.
  return -1.0f;
}

TEST_F(ParameterFixture, EveryIndexHasItsNameUnitAndWriteReadForm) {
  // Marks the indexes the model reaches, so that a parameter without an entry shows up at the end.
  // An entry at or past kParameterCount would write outside this vector.
  std::vector<bool> covered(Zone::kParameterCount, false);
  for (const Range& r : allRanges()) {
    for (int index = r.first; index <= r.last; ++index) {
      SCOPED_TRACE(index);
      covered[index] = true;
      char expectedName[64];
      // Numbers count on from the entry's first: index 142 lies in the entry that starts at 140
      // with 3, so it is "Env1 Duration5". A name without %d leaves the extra argument unread.
      std::snprintf(expectedName, sizeof expectedName, r.name, r.number + index - r.first);
      char name[Zone::kParameterTextSize], unit[Zone::kParameterTextSize];
      Zone::getParameterName(index, name);
      Zone::getParameterUnit(index, unit);
      EXPECT_STREQ(name, expectedName);
      EXPECT_STREQ(unit, r.unit);
      // The range ends and a value that is no integer step of any range.
      for (float x : {0.0f, 0.3137f, 1.0f}) {
        // A new zone for each value, because some writes are limited by others: Velocity High
        // cannot go below Velocity Low.
        Zone* zone = makeZone();
        float read = 0.0f;
        {
          // Hosts write and read parameters on the audio thread.
          plat::sys::AudioBlockScope block;
          // Only the write and the read stand inside the audio scope; building and releasing the
          // zone stay outside.
          zone->setParameter(index, x);
          read = zone->getParameter(index);
        }
        if (r.kind == Kind::Near) {
          EXPECT_NEAR(read, expectedRead(r, x), 1e-5) << "x=" << x;
        } else {
          EXPECT_FLOAT_EQ(read, expectedRead(r, x)) << "x=" << x;
        }
        zone->release();
      }
    }
  }
  for (int index = 0; index < Zone::kParameterCount; ++index) EXPECT_TRUE(covered[index]) << index;
}

// The table's side-effect column, which every road of a parameter into a zone reads: what a
// write changes beyond its own field, parameter by parameter, and nothing for the rest; and the
// zone switches under which a parameter has nothing to act on, which the quick controls grey by.
TEST_F(ParameterFixture, EachParameterNamesWhatElseItsWriteChanges) {
  struct Case {
    std::vector<int32_t> indexes;
    uint32_t effects;
  };
  const Case cases[] = {
      {{2, 227}, Zone::kDerivesOutputGain},
      {{6, 13, 23, 72, 73, 211}, Zone::kDerivesRenderFlags},
      {{7, 8}, Zone::kRefiltersVoices},
      {{15, 16, 17, 22}, Zone::kRetunesVoices},
      {{74, 75, 76, 77}, Zone::kRemapsProgram},
  };
  // Indexes that no case lists keep 0, so an effect added to any other parameter fails the test
  // too.
  std::vector<uint32_t> expected(Zone::kParameterCount, 0);
  for (const Case& c : cases)
    for (int32_t index : c.indexes) expected[index] |= c.effects;
  for (int32_t index = 0; index < Zone::kParameterCount; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Zone::parameterEffects(index), expected[index]);
  }
  // 210 lies inside the table but is unused; the others lie outside it.
  for (int32_t index : {-1, 210, 257, 1000}) EXPECT_EQ(Zone::parameterEffects(index), 0u) << index;

  // The switches that leave a parameter nothing to act on: the filter's settings and its
  // envelope's in a zone that plays raw or bypasses its filter, the amplifier envelope's in a
  // zone that bypasses its amplifier.
  const uint32_t filterOut = Zone::kRawPlay | Zone::kDcfBypass;
  // Case is used again, now with zone switches in effects. The filter entries carry two bits,
  // since raw play and the filter bypass each leave them idle.
  const Case idle[] = {{{7, 8, 138, 139, 241, 242}, filterOut}, {{154, 155, 239, 240}, Zone::kDcaBypass}};
  std::vector<uint32_t> idleUnder(Zone::kParameterCount, 0);
  for (const Case& c : idle)
    for (int32_t index : c.indexes) idleUnder[index] = c.effects;
  // Runs one past each end of the table; the condition keeps idleUnder from being read there.
  for (int32_t index = -1; index <= Zone::kParameterCount; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Zone::parameterIdleUnder(index), index >= 0 && index < Zone::kParameterCount ? idleUnder[index] : 0u);
  }

  // How a relative gesture moves each zone: the level by its ratio, the tuning and the trigger
  // ranges by the difference, the envelope settings the quick controls edit not at all, the
  // rest in proportion.
  std::vector<Zone::RelativeMove> moves(Zone::kParameterCount, Zone::kMoveInProportion);
  moves[0] = Zone::kMoveByRatio;
  for (int32_t index : {15, 16, 17, 212, 213, 214, 215, 216, 217}) moves[index] = Zone::kMoveByDifference;
  for (int32_t index : {138, 139, 154, 155, 239, 240, 241, 242}) moves[index] = Zone::kMoveAbsolute;
  for (int32_t index = 0; index < Zone::kParameterCount; ++index)
    EXPECT_EQ(Zone::parameterRelativeMove(index), moves[index]) << index;

  // The zone's own derived values follow the write itself.
  Zone* zone = makeZone();
  zone->setParameter(2, 0.25f);
  const double quieter = zone->outputGain;
  zone->setParameter(2, 1.0f);
  EXPECT_GT(zone->outputGain, quieter);
  zone->release();
}

TEST_F(ParameterFixture, IndexesOutsideTheTableAreHarmless) {
  Zone* zone = makeZone();
  for (int index : {-1, 210, 238, 257, 1000}) {
    // The text starts as "x" and then goes from "not Used" to empty, so a call that leaves the
    // buffer alone is noticed for name and unit.
    char text[Zone::kParameterTextSize] = "x";
    zone->setParameter(index, 0.7f);
    EXPECT_EQ(zone->getParameter(index), 0.0f);
    Zone::getParameterName(index, text);
    EXPECT_STREQ(text, "not Used");
    Zone::getParameterUnit(index, text);
    EXPECT_STREQ(text, "");
    zone->getParameterDisplay(index, text);
    EXPECT_STREQ(text, "");
  }
  zone->release();
}

struct DisplayCase {
  int index;
  float x;
  const char* text;
};

// Writes each value through the parameter and reads the text back, so the snap to integer steps is
// part of what is checked: 0.5 on Velocity Low is 63.5, stored and shown as 64. The same step on
// Note Low is key 64, shown as "E  3", since 64 is 5 * 12 + 4 and octaves count from -2.
TEST_F(ParameterFixture, DisplayTexts) {
  // Volume is shown as 20 * log10(2x), so 0.5 is 0 dB and 1 is 6.0 dB. Envelope levels are cubed:
  // 0.5 shows 0.125 at index 146 and -18.1 dB at 241. Output takes 10 off its step, so 0 to 17
  // reads -10 to 7, and lists such as Source count from 1, so its last step 34 reads 35.
  const DisplayCase cases[] = {
      {0, 0.5f, "0.0dB"},        {0, 0.0f, "-oodB"},        {0, 1.0f, "6.0dB"},
      {1, 0.5f, "<C>"},          {1, 0.0f, "L 64"},         {1, 1.0f, "R 64"},
      {2, 0.25f, "25%"},         {3, 1.0f, "100%"},         {4, 0.0f, "0%"},
      {5, 0.0f, "-10"},          {5, 1.0f, "7"},            {6, 1.0f, "ON"},
      {6, 0.0f, "OFF"},          {7, 0.5f, "50"},           {8, 1.0f, "100"},
      {9, 0.0f, "-100%"},        {9, 0.5f, "0%"},           {10, 0.1f, "10%"},
      {11, 0.0f, "1"},           {11, 1.0f, "4"},           {12, 0.0f, "12 dB"},
      {12, 0.3f, "24 dB"},       {14, 0.3f, "30"},          {15, 0.0f, "-5"},
      {15, 1.0f, "5"},           {16, 0.0f, "-11"},         {17, 1.0f, "100"},
      {18, 1.0f, "3.00s"},       {19, 0.0f, "C -2"},        {19, 1.0f, "G  8"},
      {20, 0.0f, "1"},           {20, 1.0f, "16"},          {21, 1.0f, "128"},
      {24, 1.0f, "30.00Hz"},     {24, 0.1f, "3.00Hz"},      {28, 1.0f, "10.00Hz"},
      {25, 0.0f, "-3.00s"},      {29, 1.0f, "3.00s"},       {26, 0.0f, "OFF"},
      {26, 0.2f, "ON"},          {27, 0.0f, "Sine"},        {27, 1.0f, "Log Neg"},
      {31, 1.0f / 3.0f, "Sawtooth"}, {32, 0.75f, "50.0"},  {32, 0.0f, "-100.0"},
      {44, 0.5f, "50"},          {56, 1.0f, "100"},         {68, 1.0f, "127"},
      {74, 0.5f, "64"},          {76, 0.5f, "E  3"},        {78, 0.0f, "1"},
      {78, 1.0f, "35"},          {102, 1.0f, "22"},         {114, 0.5f, "50"},
      {114, 0.123f, "12.3"},     {114, 1.0f, "100"},        {126, 0.0f, "-100"},
      {126, 0.75f, "50"},        {138, 1.0f, "10.00s"},     {138, 0.5f, "1.00s"},
      {146, 0.5f, "0.125"},      {194, -0.5f, "-0.50"},     {211, 0.0f, "Varnix"},
      {211, 0.5f, "Waldorf"},    {211, 1.0f, "Off"},        {212, 1.0f, "127"},
      {215, 0.5f, "64"},         {218, 1.0f, "123"},        {221, 1.0f, "7"},
      {225, 0.5f, "OR "},        {230, 1.0f, "AND NOT"},    {227, 0.0f, "-oodB"},
      {227, 1.0f, "36.3dB"},     {228, 0.5f, "5.00s"},      {229, 0.5f, "500"},
      {231, 0.5f, "50"},         {232, 1.0f, "5"},          {234, 1.0f, "ON"},
      {170, 0.0f, "-100"},       {171, 0.5f, "50"},         {172, 1.0f, "Sine Complex"},
      {237, 1.0f / 3.0f, "Sine"}, {243, 1.0f, "100"},      {245, 0.5f, "Pulse"},
      {239, 1.0f, "0.0dB"},      {239, 0.0f, "-oodB"},      {240, 0.5f, "1.00s"},
      {241, 0.5f, "-18.1dB"},    {242, 1.0f, "10.00s"},     {255, 1.0f, "4"},
      {256, 1.0f, "Muted"},      {256, 0.5f, "Unmuted"},
  };
  for (const DisplayCase& c : cases) {
    Zone* zone = makeZone();
    zone->setParameter(c.index, c.x);
    char text[Zone::kParameterTextSize];
    zone->getParameterDisplay(c.index, text);
    EXPECT_STREQ(text, c.text) << "index " << c.index << " x " << c.x;
    zone->release();
  }
}

TEST_F(ParameterFixture, PitchRowAmountShowsSemitones) {
  Zone* zone = makeZone();
  // Destination 5 is pitch, and it changes the scale of the row's amount: 0.75 is 50 percent
  // otherwise and half of 12 semitones here.
  zone->setRowDestination(0, 5);
  zone->setParameter(126, 0.75f);
  char text[Zone::kParameterTextSize];
  zone->getParameterDisplay(126, text);
  EXPECT_STREQ(text, "6.0");
  zone->release();
}

TEST_F(ParameterFixture, SyncedLfoShowsNoteValues) {
  Zone* zone = makeZone();
  // With sync on, the frequency parameter stands for a note length, so the same 1.0 that shows
  // 30.00Hz when free shows "1".
  zone->setParameter(26, 1.0f);
  char text[Zone::kParameterTextSize];
  for (const auto& [x, name] : std::vector<std::pair<float, const char*>>{{0.0f, "1/32"}, {0.6f, "1/4"}, {1.0f, "1"}}) {
    zone->setParameter(24, x);
    zone->getParameterDisplay(24, text);
    EXPECT_STREQ(text, name) << x;
  }
  zone->release();
}

// When ok is false, value is not looked at; the test then checks that the output was left alone.
struct ParseCase {
  int index;
  const char* text;
  bool ok;
  float value;
};

TEST(ZoneParameterParse, TypedTextBecomesNormalisedValues) {
  // Parsing undoes the display scale: -32 on Pan is (-32 + 64) / 128, or 0.25, and -60 dB on an
  // envelope level is 0.001, whose cube root is 0.1. Notes are (octave + 2) * 12 plus the tone, so
  // "a#4" is 82 and "H2" is 59. Glide stops at 1 for "9", but a row amount of "300" becomes 2.0.
  const ParseCase cases[] = {
      {0, "0", true, 0.5f},          {0, "6.0206", true, 1.0f},   {0, "20", true, 1.0f},
      {0, "-oo", false, 0},          {1, "0", true, 0.5f},        {1, "-32", true, 0.25f},
      {1, "64", true, 1.0f},         {1, "L 20", false, 0},       {2, "25", true, 0.25f},
      {231, "150", true, 1.0f},      {9, "0", true, 0.5f},        {17, "-100", true, 0.0f},
      {15, "0", true, 0.5f},         {16, "11", true, 1.0f},      {21, "1", true, 0.0f},
      {74, "127", true, 1.0f},       {75, "x", false, 0},         {44, "50", true, 0.5f},
      {20, "1", true, 0.0f},         {20, "16", true, 1.0f},      {18, "1.5", true, 0.5f},
      {18, "9", true, 1.0f},         {24, "15", true, 0.5f},      {28, "5", true, 0.5f},
      {25, "0", true, 0.5f},         {29, "-6", true, 0.0f},      {228, "5", true, 0.5f},
      {19, "C 3", true, N(60, 0, 127)}, {76, "a#4", true, N(82, 0, 127)}, {77, "60", true, N(60, 0, 127)},
      {19, "H2", true, N(59, 0, 127)}, {32, "50", true, 0.75f},     {32, "300", true, 2.0f},
      {146, "0", true, 1.0f},        {162, "-60", true, 0.1f},    {239, "-30", true, std::sqrt(0.1f)},
      {138, "1", true, 0.5f},        {156, "10", true, 1.0f},     {240, "1", true, 0.5f},
      {7, "  42", true, 0.42f},      {7, "", false, 0},           {11, "2", false, 0},
      {210, "1", false, 0},          {256, "1", false, 0},        {-1, "1", false, 0},
  };
  for (const ParseCase& c : cases) {
    // -7 is no expected result, so a failed parse that touches the output is noticed.
    float out = -7.0f;
    EXPECT_EQ(Zone::parseParameterText(c.index, c.text, &out), c.ok) << c.index << " '" << c.text << "'";
    if (c.ok) {
      EXPECT_NEAR(out, c.value, 2e-6) << c.index << " '" << c.text << "'";
    } else {
      EXPECT_EQ(out, -7.0f) << c.index << " '" << c.text << "'";
    }
  }
}

TEST(ZoneParameterParse, NullTextFailsAndLeavesOutAlone) {
  float out = 0.25f;
  // Index 0 does accept typed numbers, so the refusal comes from the null pointer.
  EXPECT_FALSE(Zone::parseParameterText(0, nullptr, &out));
  EXPECT_EQ(out, 0.25f);
}

TEST(ZoneParameterParse, DecimalPointIsIndependentOfTheUserLocale) {
  VARNIX_REQUIRE_COMMA_LOCALE();
  char check[16];
  // Written by the C library, so it follows the locale and shows a comma if the locale took hold.
  std::snprintf(check, sizeof check, "%.1f", 0.5);
  float out = 0.0f;
  const bool parsed = Zone::parseParameterText(18, "1.5", &out);
  Zone* zone = new Zone;
  zone->setParameter(18, 1.0f);
  char text[Zone::kParameterTextSize];
  zone->getParameterDisplay(18, text);
  zone->release();
  // The locale belongs to the whole process. It is put back before the first ASSERT, which leaves
  // the test on failure and would pass the comma locale on to later tests; for that reason the
  // results are gathered above.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_STREQ(check, "0,5");  // the locale was really in force
  EXPECT_TRUE(parsed);
  EXPECT_FLOAT_EQ(out, 0.5f);
  EXPECT_STREQ(text, "3.00s");
}

}  // namespace
