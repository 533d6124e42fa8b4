// The editing state: current part, program and zone with the messages an editor gets, zone
// selection, and edits that reach many zones, absolutely or relative to a gesture's start.
#include <utility>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/dsp/MultiPointEnvelope.h"
#include "engine/dsp/StepEnvelope.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "plugin/InstrumentEditorInterface.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

struct RecordingEditor : InstrumentEditorInterface {
  void instrumentChanged(int32_t message) override { messages.push_back(message); }
  bool isBusy() override { return busy; }
  bool setBusy(bool on) override { return std::exchange(busy, on); }
  bool got(int32_t message) const {
    for (int32_t m : messages)
      if (m == message) return true;
    return false;
  }
  std::vector<int32_t> messages;
  bool busy = false;
};

struct SamplerInstrumentEdits : ::testing::Test {
  void SetUp() override {
    in = one.instrument;
    in->attachEditorInterface(&editor);
  }
  void TearDown() override { in->attachEditorInterface(nullptr); }
  Zone* addZone(int32_t program, float pan) {
    EXPECT_TRUE(in->importSample(tone, in->programAt(program), true));
    Zone* zone = in->programAt(program)->zoneAt(in->programAt(program)->getZoneCount() - 1);
    zone->setParameter(1, pan);
    return zone;
  }

  Instrument one;
  SamplerInstrument* in = nullptr;
  RecordingEditor editor;
  const VstPath tone{instrument_fixture::resource("varnix-tone.wav").c_str()};
};

TEST_F(SamplerInstrumentEdits, SelectingAPartMakesItsProgramAndZoneCurrent) {
  Zone* zone = addZone(7, 0.5f);
  zone->setSelected(true);
  in->setPartProgram(3, 7, false, false);
  editor.messages.clear();
  EXPECT_EQ(in->setCurrentPart(3), &editor);
  EXPECT_EQ(in->getCurrentPart(), 3);
  EXPECT_EQ(in->getCurrentProgram(), in->programAt(7));
  EXPECT_EQ(in->currentZone(), zone);
  EXPECT_TRUE(editor.got(InstrumentEditorInterface::kCurrentPartChanged));
  EXPECT_TRUE(editor.got(InstrumentEditorInterface::kPartProgramChanged));
  EXPECT_FALSE(editor.busy);
  EXPECT_EQ(in->setCurrentPart(3), nullptr);
  EXPECT_EQ(in->setCurrentPart(16), nullptr);

  // A zone of part 5's program made current while part 2 is current switches to part 5.
  Zone* other = addZone(5, 0.5f);
  in->setCurrentPart(2);
  editor.messages.clear();
  EXPECT_TRUE(in->makeZoneCurrent(other));
  EXPECT_EQ(in->getCurrentPart(), 5);
  EXPECT_TRUE(editor.got(InstrumentEditorInterface::kCurrentZoneChanged));
  EXPECT_FALSE(in->makeZoneCurrent(other));

  editor.messages.clear();
  EXPECT_TRUE(in->setZoneSelected(other, false, true));
  EXPECT_FALSE(in->setZoneSelected(other, false, true));
  EXPECT_EQ(editor.messages, (std::vector<int32_t>{InstrumentEditorInterface::kZoneSelectionChanged}));
  editor.messages.clear();
  one.host.dispatch(one.effect, effMainsChanged, 0, 0);
  one.host.dispatch(one.effect, effMainsChanged, 0, 1);
  EXPECT_EQ(editor.messages, (std::vector<int32_t>{InstrumentEditorInterface::kClearPressedKeys,
                                                   InstrumentEditorInterface::kClearPressedKeys}));
}

TEST_F(SamplerInstrumentEdits, EditsReachTheSelectedZonesAndTheCurrentOne) {
  Zone* current = addZone(0, 0.5f);
  Zone* selected = addZone(0, 0.2f);
  Zone* other = addZone(0, 0.3f);
  in->makeZoneCurrent(current);
  current->setSelected(false);
  selected->setSelected(true);
  other->setSelected(false);
  in->setCurrentZoneParameter(1, 0.9f, false);
  EXPECT_FLOAT_EQ(current->getParameter(1), 0.9f);
  EXPECT_FLOAT_EQ(selected->getParameter(1), 0.9f);
  EXPECT_FLOAT_EQ(other->getParameter(1), 0.3f);
  ASSERT_FALSE(one.host.automation.empty());
  EXPECT_EQ(one.host.automation.back().first, 128 + 1);
  EXPECT_FLOAT_EQ(one.host.automation.back().second, 0.9f);
  // A part's edit follows the same rule; without it every zone of the program is reached.
  in->setPartZoneParameter(0, 1, 0.4f, false);
  EXPECT_FLOAT_EQ(selected->getParameter(1), 0.4f);
  EXPECT_FLOAT_EQ(other->getParameter(1), 0.3f);
  in->setOption(SamplerInstrument::kEditSelectedZonesOnly, false);
  in->setPartZoneParameter(0, 1, 0.45f, false);
  EXPECT_FLOAT_EQ(other->getParameter(1), 0.45f);
  EXPECT_FLOAT_EQ(in->getCurrentZoneParameter(1), 0.45f);
}

TEST_F(SamplerInstrumentEdits, ARelativeGestureMovesEachZoneFromItsStart) {
  Zone* current = addZone(0, 0.5f);
  Zone* lower = addZone(0, 0.2f);
  Zone* upper = addZone(0, 0.8f);
  in->makeZoneCurrent(current);
  for (Zone* z : {current, lower, upper}) z->setSelected(true);
  in->setRelativeEditing(true);
  in->beginEdit(1);
  in->setCurrentZoneParameter(1, 0.75f, false);
  // A quarter of the way towards 1 becomes that share of each zone's remaining way.
  EXPECT_FLOAT_EQ(current->getParameter(1), 0.75f);
  EXPECT_FLOAT_EQ(lower->getParameter(1), 0.6f);
  EXPECT_FLOAT_EQ(upper->getParameter(1), 0.9f);
  in->setCurrentZoneParameter(1, 0.25f, false);
  EXPECT_FLOAT_EQ(lower->getParameter(1), 0.1f);
  EXPECT_FLOAT_EQ(upper->getParameter(1), 0.4f);
  in->endEdit(1);
  in->setCurrentZoneParameter(1, 0.6f, false);
  EXPECT_FLOAT_EQ(lower->getParameter(1), 0.6f);
}

// Every road of a zone parameter into zones (the host's setParameter, the editor's edit of the
// current zone, a MIDI controller's edit of a part, a quick control's edit of its node) asks the
// zone's sounding voices for exactly what the parameter table's side-effect column names: new
// filter settings after Cutoff and Resonance, a new pitch after the tuning, nothing after the rest.
TEST_F(SamplerInstrumentEdits, EveryRoadOfAZoneParameterAsksTheVoicesForWhatTheTableNames) {
  const int32_t part = 2;
  const int32_t program = 4;
  Zone* zone = addZone(program, 0.5f);
  in->setPartProgram(part, program, false, false);
  in->setCurrentPart(part);
  ASSERT_EQ(in->currentZone(), zone);
  const std::set<int32_t> refilter{7, 8};
  const std::set<int32_t> retune{15, 16, 17, 22};
  struct Road {
    const char* name;
    std::function<void(int32_t, float)> write;
  };
  const Road roads[] = {
      {"host", [&](int32_t p, float v) { one.host.setParameter(one.effect, 128 + 237 * part + p, v); }},
      {"editor", [&](int32_t p, float v) { in->setCurrentZoneParameter(p, v, true); }},
      {"controller", [&](int32_t p, float v) { in->setPartZoneParameter(part, p, v, false); }},
      {"quick control", [&](int32_t p, float v) { in->setNodeZoneParameter(in->programAt(program), p, v, false); }},
  };
  for (const Road& road : roads) {
    for (int32_t p = 0; p < SamplerInstrument::kPartParameters; ++p) {
      SCOPED_TRACE(std::string(road.name) + " " + std::to_string(p));
      const uint32_t filterBefore = zone->filterEdits.load();
      const uint32_t pitchBefore = zone->pitchEdits.load();
      road.write(p, zone->getParameter(p) > 0.5f ? 0.25f : 0.75f);
      EXPECT_EQ(zone->filterEdits.load() - filterBefore, refilter.count(p) ? 1u : 0u);
      EXPECT_EQ(zone->pitchEdits.load() - pitchBefore, retune.count(p) ? 1u : 0u);
    }
  }
}

TEST_F(SamplerInstrumentEdits, EnvelopesAreCopiedIntoTheEditedZones) {
  Zone* chosen = addZone(7, 0.5f);
  Zone* other = addZone(7, 0.5f);
  chosen->setSelected(true);
  other->setSelected(false);
  in->setPartProgram(3, 7, false, false);
  in->setCurrentPart(3);
  ASSERT_TRUE(in->hasOption(SamplerInstrument::kEditSelectedZonesOnly));
  // A source whose point count and curves differ from the zones' own.
  MultiPointEnvelope source(Zone::kEnvelopePoints);
  source.copyFrom(chosen->ampEnvelope);
  source.insertPoint(1);
  for (int32_t i = 0; i < source.getCount(); ++i) source.setCurve(i, 0.25);
  const int32_t zoneCount = chosen->ampEnvelope.getCount();
  ASSERT_NE(source.getCount(), zoneCount);

  const double filterCurve = chosen->filterEnvelope.getPoint(0).curve;
  ASSERT_NE(filterCurve, 0.25);
  in->copyEnvelopeToZones(source, 0);
  EXPECT_EQ(chosen->ampEnvelope.getCount(), source.getCount());
  EXPECT_DOUBLE_EQ(chosen->ampEnvelope.getPoint(0).curve, 0.25);
  EXPECT_EQ(other->ampEnvelope.getCount(), zoneCount);
  EXPECT_DOUBLE_EQ(chosen->filterEnvelope.getPoint(0).curve, filterCurve);

  // Kind 3: only the curves of the filter envelope, where the point counts match.
  MultiPointEnvelope curves(Zone::kEnvelopePoints);
  curves.copyFrom(other->filterEnvelope);
  for (int32_t i = 0; i < curves.getCount(); ++i) curves.setCurve(i, -0.5);
  curves.setLevel(0, 0.125);
  in->setOption(SamplerInstrument::kEditSelectedZonesOnly, false);
  in->copyEnvelopeToZones(curves, 3);
  for (Zone* zone : {chosen, other}) {
    EXPECT_DOUBLE_EQ(zone->filterEnvelope.getPoint(0).curve, -0.5);
    EXPECT_NE(zone->filterEnvelope.getPoint(0).level, 0.125);
  }
  in->copyEnvelopeToZones(curves, 4);  // no such kind
  EXPECT_EQ(other->ampEnvelope.getCount(), zoneCount);

  StepEnvelope steps(Zone::kStepCount, 0);
  steps.setStepCount(5);
  in->copyStepEnvelopeToZones(steps);
  EXPECT_EQ(chosen->stepEnvelope.getStepCount(), 5);
  EXPECT_EQ(other->stepEnvelope.getStepCount(), 5);
}

}  // namespace
