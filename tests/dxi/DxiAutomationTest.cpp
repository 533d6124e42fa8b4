// Media parameters: envelopes and their curves, set values, flushing, change times, infos and
// the capture protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/com/ComServer.h"
#include "tests/dxi/DxiFixture.h"

namespace dxi_test {
namespace {

// Drives the automation interface of a filter built around a fake instrument, and checks the
// values that reach both GetParam and the instrument. A test adds envelope segments with times in
// 100 ns units, then evaluates them at a frame counted at 44100 a second. Evaluation is explicit:
// GetParam reports the last applied or set value, so a segment shows only after applyAt has run.
// Flushes, captures and SetParam are then layered on top to see which source wins.
constexpr REFERENCE_TIME kSecond = 10000000;

// GoogleTest builds a new fixture for each test, so segments, captures and set values don't carry
// over from one test to the next.
struct Automation : ::testing::Test {
  Rig rig;
  DxiAutomation* params = nullptr;
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the bodies can use params without
    // a null check.
    ASSERT_TRUE(rig.filter);
    params = rig.filter->automation();
  }
  // The value at time `t` as the filter applies it at that frame (44100 a second).
  float at(double seconds, uint32_t index = 0) {
    // The product is cut to a whole frame: 0.25 s becomes frame 11025. The index plays no part
    // here; it only picks the value read back below.
    params->applyAt(static_cast<int64_t>(seconds * 44100.0));
    float v = -1.0f;
    EXPECT_EQ(params->GetParam(index, &v), S_OK);
    return v;
  }
  // The assertion returns from this helper only, so the calling test goes on after a failed add.
  // The segment is a local copy whose address is good just for the call.
  void add(MP_ENVELOPE_SEGMENT s, uint32_t index = 0) { ASSERT_EQ(params->AddEnvelope(index, 1, &s), S_OK); }
};

TEST_F(Automation, ALinearSegmentRampsAndHoldsItsEnd) {
  add({0, kSecond, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
  EXPECT_NEAR(at(0.25), 0.25f, 1e-4);
  EXPECT_NEAR(rig.instrument->values[0], 0.25f, 1e-4);
  EXPECT_FLOAT_EQ(at(1.0), 1.0f);
  EXPECT_FLOAT_EQ(at(3.0), 1.0f);
}

TEST_F(Automation, CurvesAtTheMiddleOfTheSegment) {
  // Expected values halfway from 0.2 to 0.9: the square curve gives 0.2 + 0.7 * 0.25 = 0.375 and
  // the inverse square 0.9 - 0.175 = 0.725. Linear and sine both pass through 0.55, and the
  // unknown curve number 99 is expected there too.
  struct Case {
    int32_t curve;
    float expected;
  } cases[] = {{MP_CURVE_JUMP, 0.2f},
               {MP_CURVE_LINEAR, 0.55f},
               {MP_CURVE_SQUARE, 0.2f + 0.7f * 0.25f},
               {MP_CURVE_INVSQUARE, 0.9f - 0.7f * 0.25f},
               {MP_CURVE_SINE, 0.55f},
               {99, 0.55f}};
  for (const Case& c : cases) {
    // The segment of the previous case covers the same second, so it has to go before the next one
    // is added.
    ASSERT_EQ(params->FlushEnvelope(0, 0, 100 * kSecond), S_OK);
    add({0, kSecond, 0.2f, 0.9f, c.curve, 0});
    EXPECT_NEAR(at(0.5), c.expected, 1e-4) << c.curve;
  }
  ASSERT_EQ(params->FlushEnvelope(0, 0, 100 * kSecond), S_OK);
  add({0, kSecond, 0.2f, 0.9f, MP_CURVE_SINE, 0});
  // The middle can't tell sine from linear, but the quarter can: sin(-pi/4) is about -0.707, which
  // gives 0.2 + 0.7 * 0.146 = 0.303, where a linear ramp would give 0.375.
  EXPECT_NEAR(at(0.25), 0.2f + 0.7f * (std::sin(M_PI * -0.25) + 1.0) / 2.0, 1e-4);
}

TEST_F(Automation, AJumpHoldsItsStartInsideAndItsEndAfter) {
  add({0, kSecond, 0.2f, 0.9f, MP_CURVE_JUMP, 0});
  EXPECT_FLOAT_EQ(at(0.5), 0.2f);
  EXPECT_FLOAT_EQ(at(1.5), 0.9f);
}

TEST_F(Automation, ASegmentWithoutLengthTakesItsEnd) {
  // Start and end coincide, so there is no span to interpolate over; the end value 0.6 is expected
  // at that very instant.
  add({kSecond, kSecond, 0.2f, 0.6f, MP_CURVE_LINEAR, 0});
  EXPECT_FLOAT_EQ(at(1.0), 0.6f);
}

TEST_F(Automation, SetParamWithoutSegmentsStays) {
  ASSERT_EQ(params->SetParam(1, 0.7f), S_OK);
  EXPECT_FLOAT_EQ(rig.instrument->values[1], 0.7f);
  // Evaluating a parameter that has no segments must not send its value to the instrument again,
  // so the number of recorded sets stays the same across the evaluation.
  const size_t sets = rig.instrument->parameterSets.size();
  EXPECT_FLOAT_EQ(at(2.0, 1), 0.7f);
  EXPECT_EQ(rig.instrument->parameterSets.size(), sets);
  EXPECT_EQ(params->SetParam(4, 0.1f), E_INVALIDARG);
  // The index is judged before the pointer: a bad index with a null pointer reports the index,
  // while a good index with a null pointer gives E_POINTER.
  EXPECT_EQ(params->GetParam(4, nullptr), E_INVALIDARG);
  EXPECT_EQ(params->GetParam(0, nullptr), E_POINTER);
}

TEST_F(Automation, SetParamInsideASegmentHoldsUntilTheNextEvaluation) {
  add({0, 2 * kSecond, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
  at(0.5);
  // The ramp stood at 0.25 after the evaluation at 0.5 s. The set value replaces it until the
  // evaluation at 1.0 s puts the ramp's 0.5 back.
  ASSERT_EQ(params->SetParam(0, 0.9f), S_OK);
  float v = 0.0f;
  params->GetParam(0, &v);
  EXPECT_FLOAT_EQ(v, 0.9f);
  EXPECT_NEAR(at(1.0), 0.5f, 1e-4);
}

TEST_F(Automation, FlushingEverySegmentHoldsTheCurrentValue) {
  add({0, 2 * kSecond, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
  EXPECT_NEAR(at(1.0), 0.5f, 1e-4);
  ASSERT_EQ(params->FlushEnvelope(0, 0, 2 * kSecond), S_OK);
  // The ramp would have reached 0.75 here; with its segment flushed, the 0.5 from the last
  // evaluation stays.
  EXPECT_NEAR(at(1.5), 0.5f, 1e-4);
  EXPECT_EQ(params->FlushEnvelope(0, 5, 4), E_INVALIDARG);
  EXPECT_EQ(params->FlushEnvelope(7, 0, 4), E_INVALIDARG);
}

TEST_F(Automation, AllParamsAndDuplicates) {
  const MP_ENVELOPE_SEGMENT s{0, kSecond, 0.0f, 1.0f, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(params->AddEnvelope(DWORD_ALLPARAMS, 1, &s), S_OK);
  ASSERT_EQ(params->AddEnvelope(2, 1, &s), S_OK);
  // Frame 22050 is 0.5 s, the middle of the ramp, and one call brings all four parameters to 0.5.
  params->applyAt(22050);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_NEAR(rig.instrument->values[k], 0.5f, 1e-4) << k;
  // Parameter 2 holds the segment once: its edges give one change time each.
  ASSERT_EQ(params->FlushEnvelope(DWORD_ALLPARAMS, 0, 0), S_OK);
  EXPECT_EQ(params->AddEnvelope(9, 1, &s), E_INVALIDARG);
  // With a count of zero the null array is accepted; with a count of one it is refused.
  EXPECT_EQ(params->AddEnvelope(0, 0, nullptr), S_OK);
  EXPECT_EQ(params->AddEnvelope(0, 1, nullptr), E_POINTER);
}

TEST_F(Automation, AddingTheSameSegmentTwiceKeepsOne) {
  const MP_ENVELOPE_SEGMENT s{kSecond, 2 * kSecond, 0.0f, 1.0f, MP_CURVE_LINEAR, 0};
  const MP_ENVELOPE_SEGMENT twice[] = {s, s};
  ASSERT_EQ(params->AddEnvelope(0, 2, twice), S_OK);
  // A flush that leaves exactly one segment untouched would keep a second copy too.
  ASSERT_EQ(params->FlushEnvelope(0, 0, kSecond), S_OK);
  EXPECT_NEAR(at(1.5), 0.5f, 1e-4);
  // This range matches the segment exactly and removes it. No grid point is left either, so the
  // search over the whole window returns -1.
  ASSERT_EQ(params->FlushEnvelope(0, kSecond, 2 * kSecond), S_OK);
  EXPECT_EQ(params->nextChangeTime(0, 0, 1 << 30), -1);
}

TEST_F(Automation, ChangeTimesAreTheGridAndTheSegmentEdges) {
  // The start is cut to 22675 units, which is 99.997 frames, and is still expected as frame 100.
  // The added unit puts the end just past frame 3000, which is expected as 3000.
  add({100 * kSecond / 44100, 3000 * kSecond / 44100 + 1, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
  std::vector<int64_t> times;
  // The search includes its starting frame, so each step asks from t + 1; asking from t would
  // return the same time forever. A negative result ends the walk.
  for (int64_t t = params->nextChangeTime(0, 0, 1024); t >= 0; t = params->nextChangeTime(t + 1, 0, 1024))
    times.push_back(t);
  EXPECT_EQ(times, (std::vector<int64_t>{0, 100, 882}));
  times.clear();
  for (int64_t t = params->nextChangeTime(2048, 2048, 3072); t >= 0; t = params->nextChangeTime(t + 1, 2048, 3072))
    times.push_back(t);
  // The grid has a step of 882 frames, or 20 ms: 1764 falls between the two windows and 2646 is
  // the third multiple. The window starts at 2048, but the grid still counts from frame 0.
  EXPECT_EQ(times, (std::vector<int64_t>{2646, 3000}));
}

TEST_F(Automation, TimeFormatsAndInfos) {
  EXPECT_EQ(params->SetTimeFormat(GUID_TIME_REFERENCE, 0), S_OK);
  EXPECT_EQ(params->SetTimeFormat(IID_IUnknown, 0), E_INVALIDARG);
  GUID format{};
  EXPECT_EQ(params->GetSupportedTimeFormat(1, &format), E_INVALIDARG);
  EXPECT_EQ(params->GetSupportedTimeFormat(0, &format), S_OK);
  EXPECT_TRUE(isEqualGUID(format, GUID_TIME_REFERENCE));
  uint32_t count = 0;
  EXPECT_EQ(params->GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 4u);
  MP_PARAMINFO info{};
  EXPECT_EQ(params->GetParamInfo(4, &info), E_INVALIDARG);
  ASSERT_EQ(params->GetParamInfo(0, &info), S_OK);
  EXPECT_EQ(std::u16string(info.szLabel), u"(001)Param0");
  EXPECT_EQ(std::u16string(info.szUnitText), u"dB");
  EXPECT_EQ(info.mopCaps, 31u);
  EXPECT_FLOAT_EQ(info.mpdNeutralValue, 0.5f);
  char16_t* text = nullptr;
  ASSERT_EQ(params->GetParamText(2, &text), S_OK);
  const char16_t expected[] = u"Param2\0dB\0";
  // The text is a list of strings: Param2 and its null take 7 units, dB and its null 3, and the
  // closing null makes 11. The length is passed because a plain conversion would stop at the first
  // null.
  EXPECT_EQ(std::u16string(text, 11), std::u16string(expected, 11));
  // The caller owns the returned text and frees it with the COM task allocator.
  CoTaskMemFree(text);
  EXPECT_EQ(params->GetParamText(2, nullptr), E_POINTER);
}

// A host UI callback that counts what it is told.
struct HostCallback final : IMediaParamsUICallback {
  int begins = 0, changes = 0, ends = 0;
  HRESULT queryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
  // The reference counts are fixed because the object lives on the test's stack and must not be
  // deleted by a release.
  uint32_t addRef() override { return 2; }
  uint32_t release() override { return 1; }
  HRESULT ParamsBeginCapture(const uint32_t*, uint32_t) override { return ++begins, S_OK; }
  HRESULT ParamsChanged(const uint32_t*, uint32_t, const float*) override { return ++changes, S_OK; }
  HRESULT ParamsEndCapture(const uint32_t*, uint32_t) override { return ++ends, S_OK; }
};

TEST_F(Automation, CapturedParametersHoldTheirSetValue) {
  HostCallback host;
  ASSERT_EQ(params->SetUICallback(&host), S_OK);
  // Parameter 77 does not exist, yet beginning and ending the capture with it in the list still
  // succeeds.
  const uint32_t indices[] = {0, 77};
  ASSERT_EQ(params->ParamsBeginCapture(indices, 2), S_OK);
  EXPECT_TRUE(params->isCaptured(0));
  add({0, kSecond, 0.0f, 1.0f, MP_CURVE_LINEAR, 0});
  const float v = 0.3f;
  ASSERT_EQ(params->ParamsChanged(indices, 1, &v), S_OK);
  // The ramp would give 0.5 here, but a captured parameter keeps the 0.3 it was set to. Once the
  // capture ends, the next evaluation follows the ramp again.
  EXPECT_FLOAT_EQ(at(0.5), 0.3f);
  ASSERT_EQ(params->ParamsEndCapture(indices, 2), S_OK);
  EXPECT_NEAR(at(0.75), 0.75f, 1e-4);
  EXPECT_EQ(host.begins, 1);
  EXPECT_EQ(host.changes, 1);
  EXPECT_EQ(host.ends, 1);
  // The callback is a local of this test while the rig belongs to the fixture and outlives it, so
  // the filter has to let go of the pointer first.
  params->SetUICallback(nullptr);
}

}  // namespace
}  // namespace dxi_test
