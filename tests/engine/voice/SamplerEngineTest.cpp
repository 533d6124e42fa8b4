// The engine's block loop: block sizes, the reduced-quality path, the silent block of a speed
// change, solo and mute, output routing and the renderer a voice chooses.
#include <gtest/gtest.h>

#include "tests/engine/voice/EngineFixtures.h"

using namespace engine_fixtures;

TEST(SamplerEngineBlocks, BlockSizeZeroIs1024AndANewSizeWaitsForResume) {
  EngineRig rig;
  rig.engine->suspend();
  rig.engine->setSampleRateAndBlockSize(48000.0, 0);
  EXPECT_EQ(rig.engine->blockSize, 1024);
  EXPECT_DOUBLE_EQ(rig.engine->sampleRate, 48000.0);
  ASSERT_NE(rig.engine->auxBuffers[0], nullptr);
  EXPECT_EQ(rig.engine->env2Idle[1023], 1.0f);
  // While running the buffers stay; the size asked for arrives with the next resume.
  rig.engine->resume();
  float* before = rig.engine->mainBuffer;
  rig.engine->setSampleRateAndBlockSize(44100.0, -5);
  EXPECT_EQ(rig.engine->mainBuffer, before);
  EXPECT_DOUBLE_EQ(rig.engine->sampleRate, 48000.0);
  rig.engine->suspend();
  rig.engine->resume();
  EXPECT_EQ(rig.engine->blockSize, 1024);
  EXPECT_DOUBLE_EQ(rig.engine->sampleRate, 44100.0);
}

// Quality 0.5 on 256 frames: one silent block while the speed changes, then 128 frames
// rendered and stretched over the 256.
TEST(SamplerEngineBlocks, HalfQualityRendersHalfTheFramesAndStretchesThem) {
  EngineRig rig;
  ASSERT_NE(rig.addZone(), nullptr);
  rig.bind();
  rig.engine->suspend();
  rig.engine->setQuality(0.5);
  rig.engine->resume();
  rig.noteOn(60);
  const int32_t callsBefore = renderLog().calls.load();
  rig.block(256);
  EXPECT_EQ(renderLog().calls.load(), callsBefore) << "the block of the speed change renders nothing";
  EXPECT_EQ(rig.peak(0, 256), 0.0f);
  rig.block(256);
  EXPECT_EQ(renderLog().lastFrames.load(), 128);
  const float* b = rig.engine->renderBuffers[0];
  const std::vector<float>& out = rig.buffers[0];
  EXPECT_GT(rig.peak(0, 256), 0.0f);
  for (int32_t j = 1; j < 127; ++j) {
    SCOPED_TRACE(j);
    EXPECT_FLOAT_EQ(out[2 * j], b[j]);
    EXPECT_FLOAT_EQ(out[2 * j + 1], b[j] + (b[j + 1] - b[j]) * 0.5f);
  }
  // Back to full quality: one more silent block, then whole blocks.
  rig.engine->setQuality(1.0);
  rig.block(256);
  EXPECT_EQ(rig.peak(0, 256), 0.0f);
  rig.block(256);
  EXPECT_EQ(renderLog().lastFrames.load(), 256);
}

TEST(SamplerEngineBlocks, ReducedPathOnlyWhenItLeavesMoreThanFourFramesEitherSide) {
  struct Case {
    double quality;
    int32_t frames, rendered;
  };
  for (const Case& c : {Case{0.96, 256, 256}, Case{0.5, 16, 8}, Case{0.5, 8, 8}, Case{0.01, 200, 10}}) {
    SCOPED_TRACE(testing::Message() << c.quality << " x " << c.frames);
    EngineRig rig;
    ASSERT_NE(rig.addZone(), nullptr);
    rig.bind();
    rig.engine->suspend();
    rig.engine->setQuality(c.quality);
    rig.engine->resume();
    rig.noteOn(60);
    rig.block(c.frames);
    rig.block(c.frames);
    EXPECT_EQ(renderLog().lastFrames.load(), c.rendered);
  }
}

TEST(SamplerEngineSolo, SoloAndMuteFollowTheToggleRules) {
  EngineRig rig;
  SamplerEngine& e = *rig.engine;
  auto mutedParts = [&] {
    int32_t n = 0;
    for (int32_t p = 0; p < 16; ++p) n += e.getPart(p)->isMuted() ? 1 : 0;
    return n;
  };
  e.toggleSolo(3, false);
  EXPECT_EQ(mutedParts(), 15);
  EXPECT_TRUE(e.isSolo(3));
  EXPECT_FALSE(e.isSolo(4));
  // The only unmuted part toggled again unmutes all 16.
  e.toggleSolo(3, false);
  EXPECT_EQ(mutedParts(), 0);
  // A muted part among others: unmuted, and exclusive mutes the rest.
  e.setPartMuted(7, true);
  e.setPartMuted(5, true);
  e.toggleSolo(5, true);
  EXPECT_EQ(mutedParts(), 15);
  EXPECT_TRUE(e.isSolo(5));
  // An unmuted part while some others are muted is muted itself.
  e.toggleSolo(3, false);
  EXPECT_FALSE(e.getPart(3)->isMuted());
  e.setPartMuted(6, false);
  e.toggleSolo(6, false);
  EXPECT_TRUE(e.getPart(6)->isMuted());
  e.toggleSolo(16, false);
  EXPECT_FALSE(e.isSolo(-1));
}

TEST(SamplerEngineSolo, AMutedPartIgnoresNotesAndItsNoteOffs) {
  EngineRig rig;
  ASSERT_NE(rig.addZone(), nullptr);
  rig.bind();
  rig.engine->setPartMuted(0, true);
  rig.noteOn(60);
  EXPECT_EQ(rig.playing(), 0);
  rig.engine->setPartMuted(0, false);
  rig.block(64);
  rig.noteOn(60);
  EXPECT_EQ(rig.playing(), 1);
  // Muting queues an all-notes-off that the next block carries out.
  rig.engine->setPartMuted(0, true);
  EXPECT_EQ(rig.sounding(), 1);
  rig.block(64);
  EXPECT_EQ(rig.sounding(), 0);
}

TEST(SamplerEngineRouting, OutputBusesFollowTheZonePartAndMonoOutputs) {
  struct Case {
    int32_t zoneOutput, overridePart, overrideOutput, mono, channels, bus0, bus1, bus2;
  };
  const Case cases[] = {
      {0, -1, -1, -1, 1, 0, 1, 0},  // main pair
      {2, -1, -1, -1, 1, 2, 3, 2},  // a named stereo pair
      {5, -1, -1, -1, 1, 1, 2, 1},  // wrapped by the output count
      {3, -1, -1, 3, 1, 3, 3, 3},   // a mono output carries both sides
      {-1, -1, -1, -1, 1, 0, 1, 0},  // effect routing without racks: the main pair
      {0, 0, 2, -1, 1, 2, 3, 2},    // the part's own output wins
      {1, -1, -1, -1, 4, 1, 2, 3},  // more than two channels take consecutive outputs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zone output " << c.zoneOutput << ", channels " << c.channels);
    EngineRig rig(8, 4);
    rig.instrument.monoOutput = c.mono;
    rig.instrument.overriddenPart = c.overridePart;
    rig.instrument.overrideOutput = c.overrideOutput;
    Zone* zone = rig.addZone(0, 127, 4000, c.channels);
    ASSERT_NE(zone, nullptr);
    zone->output = c.zoneOutput;
    rig.bind();
    rig.noteOn(60);
    SamplerVoice* voice = rig.newest();
    ASSERT_EQ(voice->state, VoiceBase::kPlaying);
    EXPECT_EQ(voice->outputBus[0], c.bus0);
    EXPECT_EQ(voice->outputBus[1], c.bus1);
    EXPECT_EQ(voice->outputBus[2], c.bus2);
  }
}

TEST(SamplerEngineRouting, RendererChoiceFollowsRawPlayFilterAndRows) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  const RenderTable& table = testRenderTable();
  auto chosen = [&] {
    rig.bind();
    rig.noteOn(60);
    RenderFunction f = rig.newest()->renderer;
    rig.engine->suspend();
    rig.engine->stopAllVoices();
    rig.engine->resume();
    return f;
  };
  // A default zone: multi-mode filter on, no rows.
  EXPECT_EQ(chosen(), table.special[RenderTable::kCompactMultiMode]);
  // Without the filter and with no rows, the group's first member.
  zone->zoneFlags |= Zone::kDcfBypass;
  zone->computeRenderFlags();
  EXPECT_EQ(chosen(), groupRenderer());
  // One level row of two value sources: the one-row special.
  zone->setRow(0, 22, 0.5f, 23, 0.5f, 3);
  ASSERT_EQ(zone->activeRowCount, 1);
  EXPECT_EQ(chosen(), table.special[RenderTable::kOneRow]);
  // A second row: back to the group.
  zone->setRow(1, 22, 0.5f, 23, 0.5f, 4);
  EXPECT_EQ(chosen(), groupRenderer());
  // Raw play wins over rows and filter.
  zone->setRawPlay(true);
  EXPECT_EQ(chosen(), table.special[RenderTable::kRaw]);
}

// A zone routed to the effects plays into its part's buffers; the pass adds them to the
// output once per program, however many parts play it, and feeds the global effects.
TEST(SamplerEngineEffects, PartRacksRunOncePerProgramAndFeedTheGlobalEffects) {
  std::vector<float> direct;
  for (const bool routed : {false, true}) {
    SCOPED_TRACE(routed);
    EngineRig rig;
    rig.instrument.effectsOn = true;
    Zone* zone = rig.addZone();
    ASSERT_NE(zone, nullptr);
    EffectRack* insert = rig.program->getEffectRack(true, true);
    EffectRack* send = rig.program->getSendRack(true);
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(send, nullptr);
    if (routed) {
      zone->output = -1;
      insert->setSendLevel(1, 0.5f);  // mixing to the global effects routes the part through the rack
    }
    rig.bind();
    rig.engine->bindPart(1, rig.program, true);
    rig.block(16);
    EXPECT_EQ(rig.engine->programOwnerPart[1].load(), 0);
    rig.noteOn(60);
    if (routed) {
      EXPECT_EQ(rig.newest()->outLeft, rig.engine->partFxBuffers[0]);
    }
    rig.block(256);
    if (!routed) {
      direct = rig.buffers[0];
      continue;
    }
    // The part's signal is added once, and its half-level send reaches the output through the
    // master rack's empty slot 1, which passes it on unprocessed.
    float worst = 0.0f;
    for (int32_t i = 0; i < 256; ++i) worst = std::max(worst, std::fabs(rig.buffers[0][i] - 1.5f * direct[i]));
    EXPECT_LT(worst, 1e-6f);
    EXPECT_GT(rig.peak(0, 256), 0.0f);
    for (int32_t i = 0; i < 256; ++i) {
      ASSERT_FLOAT_EQ(rig.engine->auxBuffers[2][i], rig.engine->partFxBuffers[0][i] * 0.5f);
      ASSERT_EQ(rig.engine->auxBuffers[0][i], 0.0f);
    }
  }
}

// A request from the user-interface thread waits for the next block, or for the suspend that
// ends the blocks; while suspended it is carried out at once.
TEST(SamplerEngineRequests, CarriedOutAtTheNextBlockOrAtTheSuspend) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  zone->keyVoiceLimit = 9;
  rig.bind();
  rig.noteOn(60);
  rig.engine->requestAllNotesOff();
  EXPECT_EQ(rig.sounding(), 1);
  rig.block(32);
  EXPECT_EQ(rig.sounding(), 0);
  rig.noteOn(62);
  rig.engine->requestAllNotesOff();
  rig.engine->suspend();
  EXPECT_EQ(rig.sounding(), 0);
  rig.engine->resume();
  rig.noteOn(64);
  rig.engine->suspend();
  rig.engine->stopAllVoices();
  EXPECT_EQ(rig.engine->activeCount, 0);
  EXPECT_EQ(zone->keyVoiceCounts[64], 0);
}

// A host automating tuning and cutoff on a program of many zones asks for a retune per zone
// on the audio thread itself: a thousand of them return at once and the next block applies them.
TEST(SamplerEngineRequests, ZoneEditsFromInsideABlockNeverWaitAndRetuneTheVoices) {
  EngineRig rig;
  Zone* zone = rig.addZone();
  ASSERT_NE(zone, nullptr);
  zone->filterVendor = 0;
  zone->cutoff = 1.0f;
  zone->computeRenderFlags();
  rig.bind();
  rig.noteOn(60);
  rig.block(64);
  SamplerVoice* voice = rig.newest();
  ASSERT_EQ(voice->state, VoiceBase::kPlaying);
  EXPECT_FLOAT_EQ(voice->pitchOctaves, 0.0f);
  EXPECT_FLOAT_EQ(voice->filterCutoff, 1.0f);
  {
    plat::sys::AudioBlockScope block;
    zone->tuneCoarse = 12;
    zone->cutoff = 0.5f;
    for (int32_t i = 0; i < 500; ++i) {
      rig.engine->retuneVoicesOfZone(zone);
      rig.engine->refilterVoicesOfZone(zone);
    }
  }
  rig.block(64);
  EXPECT_FLOAT_EQ(voice->pitchOctaves, 1.0f);
  EXPECT_LT(voice->filterCutoff, 0.1f);
  // A voice that starts after the edit computes from the zone and has nothing left to take up.
  rig.noteOn(62);
  rig.block(64);
  EXPECT_FLOAT_EQ(rig.newest()->pitchOctaves, static_cast<float>(14.0 / 12.0));
  EXPECT_EQ(rig.newest()->seenPitchEdits, zone->pitchEdits.load());
}

TEST(SamplerVoiceFilter, CutoffResonanceCompensationAndTapsFromTheZone) {
  struct Case {
    int32_t vendor;
    float db;
    int32_t type;
    float cutoff, resonance, dcfVelocity;
    int32_t velocity;
    float wantCutoff, wantResonance, wantComp;
    int8_t wantTap;
  };
  const double scale = 8.1757982601 * 1.570796327 / 44100.0;
  const float svfHalf = static_cast<float>(SamplerEngine::pitchToRatio(static_cast<float>(7.8 * 0.5 + 23.0 / 6.0)) * scale);
  const double r = ((0.7 - 0.66) * 3.0) * 0.04075 + 0.66;
  const Case cases[] = {
      {1, 0.0f, 0, 0.8f, 0.0f, 0.2f, 127, 0.8f, 0.0f, 1.0f, SamplerVoice::kTapNone},
      {1, 0.0f, 0, 0.8f, 0.0f, 0.2f, 64, static_cast<float>(0.8 - 0.5 * 0.2 / 0.8), 0.0f, 1.0f, SamplerVoice::kTapNone},
      {0, 0.0f, 0, 1.0f, 0.0f, 0.0f, 127, 1.0f, 0.0f, 1.0f, SamplerVoice::kTapLow},
      {0, 0.0f, 1, 0.5f, 0.7f, 0.0f, 127, svfHalf, static_cast<float>(2.0 * r * r), static_cast<float>(8.0 * 0.7 * 0.7 * 0.7),
       SamplerVoice::kTapHigh},
      {0, 0.0f, 3, 0.5f, 0.7f, 0.0f, 127, svfHalf, static_cast<float>(2.0 * r * r), 1.0f, SamplerVoice::kTapNotch},
      {0, 0.6f, 0, 0.5f, 0.7f, 0.0f, 127, svfHalf, 0.7f, 1.0f, SamplerVoice::kTapLadder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << " type " << c.type << " velocity " << c.velocity);
    EngineRig rig;
    Zone* zone = rig.addZone();
    ASSERT_NE(zone, nullptr);
    zone->filterVendor = c.vendor;
    zone->filterDb = c.db;
    zone->filterType = c.type;
    zone->cutoff = c.cutoff;
    zone->resonance = c.resonance;
    zone->dcfVelocity = c.dcfVelocity;
    zone->computeRenderFlags();
    rig.bind();
    rig.noteOn(60, c.velocity);
    SamplerVoice* voice = rig.newest();
    ASSERT_EQ(voice->state, VoiceBase::kPlaying);
    EXPECT_FLOAT_EQ(voice->filterCutoff, c.wantCutoff);
    EXPECT_FLOAT_EQ(voice->filterResonance, c.wantResonance);
    EXPECT_FLOAT_EQ(voice->filterComp, c.wantComp);
    EXPECT_EQ(voice->filterTap[0], c.wantTap);
    EXPECT_FLOAT_EQ(voice->filterGainLeft, static_cast<float>(c.wantComp * voice->leftGain));
  }
}
