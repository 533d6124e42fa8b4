/*
 * Renders one block of one voice in plain scalar code. render() first fixes what holds for the
 * whole call: pitch, gains, and the modulation and envelope buffers. On a voice's first call it
 * also seeds the levels and, for modulated frames, the filter controls. Each frame then runs in a
 * strict order: sources, rows, slewed gains, interpolation, drive, filter, buses and sends, and
 * last the advance of the read position. What carries over between calls lives in the voice, while
 * the modulation buffers belong to the engine, so voices of one engine must be rendered one after
 * another.
 */
#include "tests/engine/render/RenderReference.h"

#include <cstring>

#include "engine/dsp/PitchTables.h"
#include "engine/model/Zone.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/voice/EngineHost.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/SamplerVoice.h"
#include "platform/system/FloatMath.h"

namespace render_reference {

namespace {
// Marks each point where a double result is narrowed to float. Moving or merging these calls
// changes the low bits of the output.
float f32(double x) { return static_cast<float>(x); }
}  // namespace

// Lagrange interpolation with d measured from q0: two points for quality 0, four for 2, three
// otherwise. The third point is read even for quality 0, so three frames must be readable. At d =
// 0.5 the three-point weights are 0.375, 0.75 and -0.125, which sum to 1.
float interpolate(const float* q, int32_t stride, float d, int32_t quality, float ad) {
  const double q0 = q[0], q1 = q[stride], q2 = q[2 * stride];
  if (quality == 0) return f32(q0 + d * (q1 - q0) + ad);
  const float a = f32((d - 1.0) * 0.5);
  const float b = f32(d - 2.0);
  // The four nodes sit at 0, 1, 2 and 3, so c * e3, e * b, a * e and c * d are the cubic's weights
  // up to sign and the factor 0.5.
  if (quality == 2) {
    const double q3 = q[3 * stride];
    const float c = f32(a * double(b) * (1 / 3.0));
    const float e3 = f32(d - 3.0);
    const float e = f32(double(d) * e3);
    return f32(0.5 * q1 * e * b - q0 * c * e3 - q2 * a * e + q3 * c * d + ad);
  }
  return f32(d * (q2 * a - q1 * b) + b * q0 * a + ad);
}

// Moves state towards target and lands on it exactly once the gap is no wider than r. The step is
// d * r * (4.5 - 3.5 * d): from 0 to 0.5 with r = 0.01 it is 0.5 * 0.01 * 2.75 = 0.01375. That
// factor reaches zero near d = 1.2857, so wider gaps take a fixed step of 0.1.
float slew(float target, float state, float r) {
  const double t = target, s = state;
  if (t == s) return target;
  if (t > s + r) {
    const double d = t - s;
    if (d > 1.2857) return f32(s + 0.1);
    return f32(s + d * (r * (4.5 - 3.5 * d)));
  }
  if (t < s - r) {
    const double d = s - t;
    if (d > 1.2857) return f32(s - 0.1);
    return f32(s - d * (r * (4.5 - 3.5 * d)));
  }
  return target;
}

// Blends x with a table lookup and a leaky sum of past lookups, which the caller keeps per channel
// in feedback. With g = 0 the result is x, though feedback still advances. Inputs -1, 0 and 1 give
// indices 1, 2047 and 4093.
float drive(float x, const float* table, float g, float& feedback) {
  const float acc = f32(0.025 * g), dry = f32(1.0 - g), shape = f32((1.0 - g) + 0.5), wet = f32(0.5 * g);
  int32_t index = floorToInt(f32((x + 1.0) * 2046 + 1));
  // Only the low 12 bits count: beyond -1..1 the index wraps (NaN's INT32_MIN gives 0).
  index = int32_t(uint32_t(index) % 4096u);
  const float s = table[index];
  feedback = f32(s + 0.996 * feedback);
  return f32(wet * (acc * double(feedback) + shape * double(s)) + dry * double(x));
}

// ---- Every kind ------------------------------------------------------------------------

namespace {

// (2 x amount - 1) x source, summed into the destination as float; the zeroing first.
void rowsOnce(SamplerVoice& v) {
  // Zeroing in a separate pass lets several rows share a destination and add up. An amount of 0.5
  // cancels a row, 0 inverts its source and 1 passes it whole.
  for (int32_t j = 0; j < v.activeRowCount; ++j) *v.rowDestination[j] = 0;
  for (int32_t j = 0; j < v.activeRowCount; ++j)
    *v.rowDestination[j] = f32(*v.rowDestination[j] + (2.0 * *v.rowAmount[j] - 1) * *v.rowSource[j]);
}

// Pitch and the two levels are cleared even if no row writes them; other destinations change only
// through a row. Row 0 assigns instead of adding, so its destination needs no zeroing, and later
// rows that share it add on top.
void rowsPerFrame(SamplerVoice& v, int32_t n) {
  v.pitchModulation = 0;
  v.levelModulation = 0;
  v.levelModulation2 = 0;
  for (int32_t j = 1; j < n; ++j) *v.rowDestination[j] = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double value = (2.0 * *v.rowAmount[j] - 1) * *v.rowSource[j];
    *v.rowDestination[j] = j == 0 ? f32(value) : f32(*v.rowDestination[j] + value);
  }
}

void refreshValues(SamplerVoice& v) {
  const Zone& z = *v.zone;
  for (int32_t i = 0; i < v.valueSourceCount; ++i) {
    const int32_t m = v.valueSources[i];
    // Linear between the ends: lo 10, hi 20 and a value of 0.25 give 12.5.
    v.modValueSlot[m] = f32(z.modValueLo[m] + (double(z.modValueHi[m]) - z.modValueLo[m]) * z.modValue[m]);
  }
}

// NaN fails both comparisons and comes back unchanged.
double clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

double normalisedCutoff(const SamplerVoice& v) {
  return (v.env1Value * double(v.env1Depth) + v.cutoffMod + v.filterCutoff) * double(v.cutoffScale);
}

// The filter's controls; `first` computes the ladder's coefficients whatever changed.
void controls(SamplerVoice& v, FilterStage filter, bool first, bool group) {
  switch (filter) {
    case FilterStage::Svf:
      v.svfF = f32(clamp(normalisedCutoff(v), 0, 1.2f));
      // More resonance means a smaller svfQ, which scales both the input and the band-pass damping
      // in filterOne().
      v.svfQ = f32(clamp(1 - (double(v.resonanceMod) + v.filterResonance), 0, 1));
      break;
    case FilterStage::Ladder: {
      v.ladderCutoff = f32(clamp(normalisedCutoff(v), 0, 1));
      v.ladderResonance = f32(clamp(double(v.resonanceMod) + v.filterResonance, 0, 0.875));
      // Skips the coefficient work while neither control has moved. The first call must not skip,
      // as the stored last values may come from earlier use.
      if (!first && v.ladderCutoff == v.lastLadderCutoff && v.ladderResonance == v.lastLadderResonance) break;
      v.lastLadderCutoff = v.ladderCutoff;
      v.lastLadderResonance = v.ladderResonance;
      const double c = v.ladderCutoff, r = v.ladderResonance;
      const double sc = c * (1 / 1.38);
      // With c = r = 0.5 this gives 0.5 * (4.5 - 2.25) - 0.006, about 1.119. With no resonance the
      // fifth-power term makes k negative, hence the floor at zero.
      double k = r * (6.75 / (c + 1) - 2.25) - sc * sc * sc * sc * sc;
      if (k < 0) k = 0;
      const double pole = 1 - 1.4 * c;
      v.ladderFeedbackGain = f32(k);
      v.ladderPole = f32(pole);
      // The division by 1.3 offsets the 1 + 0.3 input weight of each ladder stage, so a stage
      // passes a constant signal at unity: for c = 0.5 the pole is 0.3 and the gain 0.7 / 1.3.
      v.ladderGain = f32((1 - pole) * (1 / 1.3));
      break;
    }
    case FilterStage::MultiMode: {
      const double x = normalisedCutoff(v);
      // The cube spreads the control towards low frequencies: x = 0.5 gives 2250. Unlike the other
      // two filters, x is not clamped here.
      const float hz = f32(x * x * x * 18000), q = f32(double(v.resonanceMod) + v.filterResonance);
      if (first) {
        // One object for one or two channels, one a channel above.
        const int32_t objects = v.channelCount > 2 ? v.channelCount : 1;
        for (int32_t c = 0; c < objects; ++c) {
          v.filters[c].setCutoff(hz);
          v.filters[c].setResonance(q);
          v.filters[c].reset();
        }
      } else if (v.channelCount <= 2 || group) {
        // Three and more channels: the group steps object 0 here and every object again in
        // its channel loop; the compact functions only there.
        v.filters[0].setCutoff(hz);
        v.filters[0].setResonance(q);
        v.filters[0].resetSmoothing();
      }
      break;
    }
    case FilterStage::None: break;
  }
}

float filterOne(SamplerVoice& v, FilterStage filter, int32_t c, float u) {
  if (filter == FilterStage::Svf) {
    StateVariableChannel& s = v.svf[c];
    // The order matters: the notch uses the previous frame's band pass, while the band and low
    // pass each build on the value just computed.
    s.notch = u - s.bandPass;
    s.highPass = v.svfQ * s.notch - s.lowPass;
    s.bandPass = s.bandPass + v.svfF * s.highPass;
    s.lowPass = s.lowPass + v.svfF * s.bandPass;
    const float taps[4] = {s.lowPass, s.highPass, s.bandPass, s.notch};
    // A tap outside 0..3 falls back to the low pass.
    return taps[v.filterTap[c] >= 0 && v.filterTap[c] < 4 ? v.filterTap[c] : 0];
  }
  if (filter == FilterStage::Ladder) {
    LadderChannelState& s = v.ladder[c];
    const float K = v.ladderFeedbackGain, pole = v.ladderPole, g = v.ladderGain;
    const float in = u - K * s.feedback;
    // The new stages are gathered apart because each one still needs its predecessor's old value.
    float next[4];
    next[0] = g * (in + 0.3f * s.previousInput) + pole * s.stage[0];
    for (int32_t j = 1; j < 4; ++j) next[j] = g * (next[j - 1] + 0.3f * s.stage[j - 1]) + pole * s.stage[j];
    // Taken before the stages are overwritten, so the feedback that the next frame subtracts is
    // the output from two frames earlier, limited to -1..1.
    float fb = s.stage[3];
    s.previousInput = in;
    for (int32_t j = 0; j < 4; ++j) s.stage[j] = next[j];
    if (fb > 1) fb = 1;
    else if (fb < -1) fb = -1;
    s.feedback = fb;
    return next[3];
  }
  return u;
}

}  // namespace

void render(SamplerVoice& v, float* const* buses, int32_t frames, const Renderer& r) noexcept {
  SamplerEngine& e = *v.engine;
  const Zone& z = *v.zone;
  const int32_t flags = v.getFlags();
  const bool group = r.frame == Frame::Group, compact = r.frame == Frame::Compact;
  const bool modulated = group || compact;
  const bool plain = !modulated;
  const int32_t channels = v.channelCount;
  const bool multi = channels > 2;
  const int32_t rows = v.activeRowCount;
  const bool first = v.firstCall;
  const bool driveOn = group && z.fatness > 0.001f && !(z.zoneFlags & Zone::kDcfBypass) && z.fatnessTable;

  // Pitch: the stream's loop pitch, then for raw and one-row voices the wheel at a sixth of an
  // octave, the note, the engine's offset.
  double pitch = SampleStreamHandle::pitchOffset(v.streamHandle);
  // Only raw and one-row voices add the wheel here; the modulated frames leave it out of the base
  // pitch.
  if (plain) pitch = pitch + v.pitchBend * double(f32(1.0 / 6));
  v.basePitch = f32((pitch + v.pitchOctaves) + e.masterPitch);
  v.rateScale = f32(e.stepScale * z.rateRatio);
  float step = f32(pitchToRatio(v.basePitch) * double(v.rateScale));
  if (step != step) step = 1.0f;
  // The cap lets one refill a frame suffice: a position below 128 plus at most 128 stays below
  // 256, and the refill takes 128 off.
  if (step > 128.0f) step = 128.0f;
  v.frameStep = step;
  if (r.filter != FilterStage::None) {
    v.cutoffScale = f32(e.inverseSpeed);
    v.env1Depth = f32(2.0 * z.dcfAmount - 1);
  }
  if (group) {
    // Presets for rows that run before the frame loop, such as those of a deferred release. The
    // loop overwrites both values on every frame.
    v.env1Value = 0.0f;
    v.ampEnvelopeValue = 1.0f;
  }
  const double rate = e.sampleRate * e.speed;
  const double tempo = v.tempo();

  // Three runs of `frames` floats lie end to end in modBuffer, so it must hold at least three
  // times the call's length.
  float* noise = e.modBuffer;
  float* lfo1 = e.modBuffer + frames;
  float* lfo2 = e.modBuffer + 2 * frames;
  const bool hasNoise = group && (v.modFlags & 0x4);
  const bool hasLfo1 = (group || (compact && rows > 0)) && (v.modFlags & 0x1);
  const bool hasLfo2 = group && (v.modFlags & 0x2);
  const bool hasStep = (group || (compact && rows > 0)) && (v.modFlags & 0x80);
  if (hasNoise) v.noise.fill(noise, frames);
  if (hasLfo2) {
    if (z.lfo2Sync == 0) v.lfo2.setFreeRate(z.lfo2Frequency * e.stepScale * 10);
    else v.lfo2.setRate(1 - z.lfo2Frequency, tempo, rate);
    v.lfo2.fill(lfo2, frames);
  }
  if (hasLfo1) {
    if (z.lfo1Sync == 0) v.lfo1.setFreeRate(z.lfo1Frequency * e.stepScale * 30);
    else v.lfo1.setRate(1 - z.lfo1Frequency, tempo, rate);
    v.lfo1.fill(lfo1, frames);
  }
  if (hasStep) {
    v.stepEnvelope.setTempo(tempo);
    v.stepEnvelope.setSampleRate(rate);
    v.stepEnvelope.process(e.stepBuffer, frames);
  }
  const bool hasEnv1 = modulated && (flags & SamplerVoice::kFilterEnvelope);
  const float* env1 = e.env1Idle;
  if (hasEnv1) {
    v.filterEnvelope.tempo = tempo;
    v.filterEnvelope.sampleRate = rate;
    v.filterEnvelope.process(e.env1Buffer, frames);
    env1 = e.env1Buffer;
  }
  const float* amp = e.env2Idle;
  if (flags & SamplerVoice::kAmpEnvelope) {
    v.ampEnvelope.tempo = tempo;
    v.ampEnvelope.sampleRate = rate;
    if (flags & SamplerVoice::kDeferredRelease) {
      v.clearFlags(SamplerVoice::kDeferredRelease);
      if (!(flags & SamplerVoice::kStopRequested)) {
        if (modulated && (v.modFlags & 0x200)) {
          // The rows run here only to get the release scale, which has to be set before release().
          // No frame's sources have been loaded yet, so they read what the voice already holds.
          rowsOnce(v);
          v.ampEnvelope.setReleaseScale(v.releaseScaleModulation);
        }
        v.ampEnvelope.release(false);
      }
      double t = v.ampEnvelope.remainingTime();
      if (t > e.smoothTime) t = e.smoothTime;
      // The slew step for the rest of the release is one over the time in frames: 0.01 s at 50000
      // Hz gives 0.002. The cap by smoothTime keeps a long release from slowing the slew.
      v.smoothCoeff = f32(1 / (t * e.sampleRate));
    }
    // A modulated voice's first call waits, because the rows must set the attack and release
    // scales before the envelope runs. The buffer is filled in the first-call branch below.
    if (plain || !first) v.ampEnvelope.process(e.env2Buffer, frames);
    amp = e.env2Buffer;
  }

  const double vel = v.velocity;
  // Velocity acts by its square, weighted by velocityAmount: at 0.5 with full amount the factor is
  // 0.25, with amount 0 it is 1.
  const double level =
      z.outputGain * e.host->masterVolume() * v.zoneGain * v.levelScale * (1 - (1 - vel * vel) * z.velocityAmount);
  v.blockGainLeft = f32(level * v.filterGainLeft * (1 - z.pan));
  // The right side rounds the level to float before multiplying and the left does not, so the two
  // can differ in their last bits even at centre pan.
  v.blockGainRight = f32(f32(level) * double(v.filterGainRight) * z.pan);
  if (group || r.frame == Frame::OneRow || (compact && rows > 0)) refreshValues(v);

  // Loads frame i's modulation into the voice. The group gets 0 for an LFO that is not running,
  // while an unused noise or step value keeps what it held.
  auto sources = [&](int32_t i) {
    if (hasNoise) v.noiseValue = noise[i];
    if (group) v.lfo2Value = hasLfo2 ? lfo2[i] : 0.0f;
    if (group || (compact && rows > 0)) v.lfo1Value = hasLfo1 ? lfo1[i] : 0.0f;
    if (group || hasEnv1) v.env1Value = env1[i];
    if (hasStep) v.stepEnvelopeValue = e.stepBuffer[i];
  };
  auto product = [&]() {
    if (!modulated && r.frame != Frame::OneRow) return 1.0;
    return double(f32(1.0 + v.levelModulation)) * f32(1.0 + v.levelModulation2);
  };
  const double noPan = 0.0;
  // Null for raw and one-row voices, which have no pan modulation; the first-call code
  // dereferences it only in its modulated branch.
  const float* pan = modulated ? &v.panModulation : nullptr;

  if (first) {
    if (plain) {
      // Starting at the block gain avoids a slew from an earlier level. A one-row voice still
      // slews from here to the level its row asks for.
      v.levelLeft = v.blockGainLeft;
      v.levelRight = v.blockGainRight;
    } else {
      if (frames > 0) sources(0);
      v.levelModulation = v.levelModulation2 = 0;
      // Rows run twice on a first call: once to obtain the envelope scales, then again after the
      // envelope's first value is known, so that rows reading it start correctly. A voice already
      // releasing is not restarted.
      rowsOnce(v);
      if (flags & SamplerVoice::kAmpEnvelope) {
        if (v.modFlags & 0x100) v.ampEnvelope.setAttackScale(v.attackScaleModulation);
        if (v.modFlags & 0x200) v.ampEnvelope.setReleaseScale(v.releaseScaleModulation);
        if (v.ampEnvelope.getState() != MultiPointEnvelopeGenerator::Releasing) v.ampEnvelope.start(0);
        v.ampEnvelope.process(e.env2Buffer, frames);
        if (frames > 0) v.ampEnvelopeValue = e.env2Buffer[0];
        rowsOnce(v);
      }
      if (r.filter != FilterStage::None) v.meterCounter = 0;
      const double m = product();
      v.levelLeft = f32(m * (1 - double(*pan)) * v.blockGainLeft);
      v.levelRight = f32(m * (1 + double(*pan)) * v.blockGainRight);
      controls(v, r.filter, true, group);
    }
  }

  const bool sends = r.sends == Sends::Always || (r.sends == Sends::ByFlag && (v.modFlags & 0x800));
  const int32_t guard = e.guardFrames;
  float p = v.readPosition;
  float peak = 0.0f;
  for (int32_t i = 0; i < frames; ++i) {
    if (p >= 128.0f) {
      v.streamFrame += 128;
      // The guard frames after the 128 move to the front, and the next 128 are read in behind
      // them. Four-point reading at k = 127 reaches frame 130, so the guard must be at least 3
      // frames.
      for (int32_t j = 0; j < guard * channels; ++j) v.sampleBuffer[j] = v.sampleBuffer[128 * channels + j];
      v.readStream(v.sampleBuffer + guard * channels, v.streamFrame, 128);
      p = p - 128.0f;
    }
    const int32_t k = floorToInt(p);
    // Sources and the envelope value must be in place before the rows read them. sampleOut is
    // written later in the frame, so a row reading it gets the previous frame's sample.
    if (modulated) sources(i);
    const float envelope = amp[i];
    if (r.frame != Frame::Raw) v.ampEnvelopeValue = envelope;
    if (modulated) {
      rowsPerFrame(v, rows);
    } else if (r.frame == Frame::OneRow) {
      v.levelModulation = 0;
      v.levelModulation2 = 0;
      *v.rowDestination[0] = f32((2.0 * *v.rowAmount[0] - 1) * *v.rowSource[0]);
    }
    if (group && v.pitchGlideStep != 0) {
      // The value grows until it reaches or passes the distance, then holds: with distance 1 and
      // step 0.4 it stops at about 1.2. It is added after the rows because they rewrite
      // pitchModulation.
      if (v.pitchGlideDistance > v.pitchGlideValue) v.pitchGlideValue = f32(v.pitchGlideValue + double(v.pitchGlideStep));
      v.pitchModulation = f32(v.pitchModulation + double(v.pitchGlideSign) * v.pitchGlideValue);
    }
    const double m = product();
    const double pm = pan ? double(*pan) : noPan;
    v.levelLeft = slew(f32(m * (1 - pm) * v.blockGainLeft), v.levelLeft, v.smoothCoeff);
    if (!multi) v.levelRight = slew(f32(m * (1 + pm) * v.blockGainRight), v.levelRight, v.smoothCoeff);
    // The envelope multiplies the slewed level, so smoothing never blunts an attack or release.
    const float gainLeft = v.levelLeft * envelope;
    const float gainRight = v.levelRight * envelope;
    if (r.filter != FilterStage::None) {
      const int32_t c = v.meterCounter;
      v.meterCounter = c + 1;
      // Counting from 0, controls step on frames 32, 65 and so on, every 33 frames. The counter is
      // 0 after this block only on such a frame, which `stepped` relies on.
      if (c > 31) {
        v.meterCounter = 0;
        controls(v, r.filter, false, group);
      }
    }
    const float d = p - float(k);
    // Eight slots, so a voice may have at most eight channels.
    float y[8] = {};
    const bool stepped = r.filter != FilterStage::None && v.meterCounter == 0;
    for (int32_t c = 0; c < channels; ++c) {
      y[c] = interpolate(v.sampleBuffer + k * channels + c, channels, d, e.quality, v.antiDenormal);
      if (driveOn) y[c] = drive(y[c], z.fatnessTable, z.fatness, v.fatnessState[c]);
      if (r.filter == FilterStage::MultiMode && multi) {
        // A frame that stepped the controls hands them to each channel's object first.
        if (stepped) {
          const double x = normalisedCutoff(v);
          v.filters[c].setCutoff(f32(x * x * x * 18000));
          v.filters[c].setResonance(f32(double(v.resonanceMod) + v.filterResonance));
          v.filters[c].resetSmoothing();
        }
        v.filters[c].processMono(y[c]);
      } else {
        // Returns the sample untouched for no filter and for the multi-mode filter of one or two
        // channels, which runs after this loop on object 0.
        y[c] = filterOne(v, r.filter, c, y[c]);
      }
    }
    if (r.filter == FilterStage::MultiMode && !multi) {
      if (channels == 1) v.filters[0].processMono(y[0]);
      else v.filters[0].processStereo(y[0], y[1]);
    }
    float oL, oR;
    if (multi) {
      // One level for every channel; channels 0 and 1 feed the sends; the group keeps the last
      // channel as the sample source.
      if (group) v.sampleOut = y[channels - 1];
      for (int32_t c = 0; c < channels; ++c) {
        const float x = y[c] * gainLeft;
        if (x > peak) peak = x;
        buses[c][i] += x;
        y[c] = x;
      }
      oL = y[0];
      oR = y[1];
    } else {
      // Kept before the gains for rows to read on the next frame; the compact ladder with one
      // channel stores it scaled by twice the level product instead.
      if (modulated) v.sampleOut = (compact && r.filter == FilterStage::Ladder && channels == 1) ? f32(2 * m * y[0]) : y[0];
      oL = y[0] * gainLeft;
      // With one channel this is y[0] again, so both sides carry the same sample under their own
      // gains.
      oR = y[channels - 1] * gainRight;
      if (oL > peak) peak = oL;
      if (oR > peak) peak = oR;
      buses[0][i] += oL;
      buses[1][i] += oR;
    }
    if (sends && z.sendLevels) {
      for (int32_t s = 0; s < 4; ++s) {
        // Sends take the signal after gain and envelope, and are indexed from blockOffset, whereas
        // the buses are written from the start of their pointers.
        v.sendChannels[2 * s][v.blockOffset + i] += z.sendLevels[s] * oL;
        v.sendChannels[2 * s + 1][v.blockOffset + i] += z.sendLevels[s] * oR;
      }
    }
    float adv = v.frameStep;
    if (modulated && (v.modFlags & 0x8)) {
      // Modulation is added in the pitch domain before conversion to a ratio, then gets the same
      // NaN and 128 limits as the block's step, which the refill depends on.
      adv = f32(pitchToRatio(f32(v.pitchModulation + double(v.basePitch))) * double(v.rateScale));
      if (adv != adv) adv = 1.0f;
      if (adv > 128.0f) adv = 128.0f;
    }
    p = p + adv;
  }
  v.readPosition = p;
  v.level = peak;
  // Checked once after the whole block, so the frames already rendered stay in the buses when the
  // voice finishes.
  if (v.streamAtEnd() || v.ampEnvelope.isIdle()) v.finish();
}

void renderGroupPlain(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  render(v, buses, frames, {Frame::Group, FilterStage::None, Sends::ByFlag});
}

}  // namespace render_reference
