#include "tests/engine/render/RenderReference.h"

#include <cstring>

#include "engine/dsp/PitchTables.h"
#include "engine/model/Zone.h"
#include "engine/voice/EngineHost.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/SamplerVoice.h"
#include "platform/system/FloatMath.h"

namespace render_reference {

namespace {
float f32(double x) { return static_cast<float>(x); }
}  // namespace

float interpolate(const float* q, int32_t stride, float d, int32_t quality, float ad) {
  const double q0 = q[0], q1 = q[stride], q2 = q[2 * stride];
  if (quality == 0) return f32(q0 + d * (q1 - q0) + ad);
  const float a = f32((d - 1.0) * 0.5);
  const float b = f32(d - 2.0);
  if (quality == 2) {
    const double q3 = q[3 * stride];
    const float c = f32(a * double(b) * (1 / 3.0));
    const float e3 = f32(d - 3.0);
    const float e = f32(double(d) * e3);
    return f32(0.5 * q1 * e * b - q0 * c * e3 - q2 * a * e + q3 * c * d + ad);
  }
  return f32(d * (q2 * a - q1 * b) + b * q0 * a + ad);
}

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

float drive(float x, const float* table, float g, float& feedback) {
  const float acc = f32(0.025 * g), dry = f32(1.0 - g), shape = f32((1.0 - g) + 0.5), wet = f32(0.5 * g);
  int32_t index = floorToInt(f32((x + 1.0) * 2046 + 1));
  index = index < 0 ? 0 : index % 4096;
  const float s = table[index];
  feedback = f32(s + 0.996 * feedback);
  return f32(wet * (acc * double(feedback) + shape * double(s)) + dry * double(x));
}

void renderGroupPlain(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  SamplerEngine& e = *v.engine;
  const Zone& z = *v.zone;
  const int32_t flags = v.getFlags();
  const int32_t channels = v.channelCount;
  const bool multi = channels > 2;
  const bool driveOn = z.fatness > 0.001f && !(z.zoneFlags & Zone::kDcfBypass) && z.fatnessTable;
  v.basePitch = f32(v.pitchOctaves + e.masterPitch);
  v.rateScale = f32(e.stepScale * z.rateRatio);
  float step = f32(pitchToRatio(v.basePitch) * double(v.rateScale));
  if (step != step) step = 1.0f;
  if (step > 128.0f) step = 128.0f;
  v.frameStep = step;
  v.env1Value = 0.0f;
  v.ampEnvelopeValue = 1.0f;
  const double rate = e.sampleRate * e.speed;
  const double tempo = v.tempo();

  // The call's source rows, each a full run of frames.
  float* noise = e.modBuffer;
  float* lfo1 = e.modBuffer + frames;
  float* lfo2 = e.modBuffer + 2 * frames;
  const bool hasNoise = v.modFlags & 0x4, hasLfo1 = v.modFlags & 0x1, hasLfo2 = v.modFlags & 0x2;
  const bool hasStep = v.modFlags & 0x80;
  if (hasNoise) v.noise.fill(noise, frames);
  if (hasLfo1) {
    if (z.lfo1Sync == 0) v.lfo1.setFreeRate(z.lfo1Frequency * e.stepScale * 30);
    else v.lfo1.setRate(1 - z.lfo1Frequency, tempo, rate);
    v.lfo1.fill(lfo1, frames);
  }
  if (hasLfo2) {
    if (z.lfo2Sync == 0) v.lfo2.setFreeRate(z.lfo2Frequency * e.stepScale * 10);
    else v.lfo2.setRate(1 - z.lfo2Frequency, tempo, rate);
    v.lfo2.fill(lfo2, frames);
  }
  if (hasStep) {
    v.stepEnvelope.setTempo(tempo);
    v.stepEnvelope.setSampleRate(rate);
    v.stepEnvelope.process(e.stepBuffer, frames);
  }
  const float* env1 = e.env1Idle;
  if (flags & SamplerVoice::kFilterEnvelope) {
    v.filterEnvelope.tempo = tempo;
    v.filterEnvelope.sampleRate = rate;
    v.filterEnvelope.process(e.env1Buffer, frames);
    env1 = e.env1Buffer;
  }
  const float* amp = e.env2Idle;
  if (flags & SamplerVoice::kAmpEnvelope) {
    v.ampEnvelope.tempo = tempo;
    v.ampEnvelope.sampleRate = rate;
    v.ampEnvelope.process(e.env2Buffer, frames);
    amp = e.env2Buffer;
  }

  const double vel = v.velocity;
  const double level =
      z.outputGain * e.host->masterVolume() * v.zoneGain * v.levelScale * (1 - (1 - vel * vel) * z.velocityAmount);
  v.blockGainLeft = f32(level * v.filterGainLeft * (1 - z.pan));
  v.blockGainRight = f32(f32(level) * double(v.filterGainRight) * z.pan);
  if (v.firstCall) {
    v.levelModulation = v.levelModulation2 = 0;
    v.levelLeft = f32(1.0 * 1.0 * (1 - v.panModulation) * v.blockGainLeft);
    v.levelRight = f32(1.0 * 1.0 * (1 + double(v.panModulation)) * v.blockGainRight);
  }

  const int32_t guard = e.guardFrames;
  float p = v.readPosition;
  float peak = 0.0f;
  for (int32_t i = 0; i < frames; ++i) {
    if (p >= 128.0f) {
      v.streamFrame += 128;
      for (int32_t j = 0; j < guard * channels; ++j) v.sampleBuffer[j] = v.sampleBuffer[128 * channels + j];
      v.readStream(v.sampleBuffer + guard * channels, v.streamFrame, 128);
      p = p - 128.0f;
    }
    const int32_t k = floorToInt(p);
    if (hasNoise) v.noiseValue = noise[i];
    v.lfo1Value = hasLfo1 ? lfo1[i] : 0.0f;
    v.lfo2Value = hasLfo2 ? lfo2[i] : 0.0f;
    v.env1Value = env1[i];
    v.ampEnvelopeValue = amp[i];
    if (hasStep) v.stepEnvelopeValue = e.stepBuffer[i];
    v.pitchModulation = 0;
    v.levelModulation = 0;
    v.levelModulation2 = 0;
    if (v.pitchGlideStep != 0) {
      if (v.pitchGlideDistance > v.pitchGlideValue) v.pitchGlideValue = f32(v.pitchGlideValue + double(v.pitchGlideStep));
      v.pitchModulation = f32(v.pitchModulation + double(v.pitchGlideSign) * v.pitchGlideValue);
    }
    const double m = double(f32(1.0 + v.levelModulation)) * f32(1.0 + v.levelModulation2);
    v.levelLeft = slew(f32(m * (1 - v.panModulation) * v.blockGainLeft), v.levelLeft, v.smoothCoeff);
    if (!multi) v.levelRight = slew(f32(m * (1 + double(v.panModulation)) * v.blockGainRight), v.levelRight, v.smoothCoeff);
    const float gainLeft = v.levelLeft * v.ampEnvelopeValue;
    const float gainRight = v.levelRight * v.ampEnvelopeValue;
    const float d = p - float(k);
    float y[8] = {};
    for (int32_t c = 0; c < channels; ++c) {
      y[c] = interpolate(v.sampleBuffer + k * channels + c, channels, d, e.quality, v.antiDenormal);
      if (driveOn) y[c] = drive(y[c], z.fatnessTable, z.fatness, v.fatnessState[c]);
    }
    float oL, oR;
    if (multi) {
      // One level for every channel; channels 0 and 1 feed the sends.
      v.sampleOut = y[channels - 1];
      for (int32_t c = 0; c < channels; ++c) {
        const float x = y[c] * gainLeft;
        if (x > peak) peak = x;
        buses[c][i] += x;
        y[c] = x;
      }
      oL = y[0];
      oR = y[1];
    } else {
      v.sampleOut = y[0];
      oL = y[0] * gainLeft;
      oR = y[channels - 1] * gainRight;
      if (oL > peak) peak = oL;
      if (oR > peak) peak = oR;
      buses[0][i] += oL;
      buses[1][i] += oR;
    }
    if ((v.modFlags & SamplerVoice::kRenderSends) && z.sendLevels) {
      for (int32_t s = 0; s < 4; ++s) {
        v.sendChannels[2 * s][v.blockOffset + i] += z.sendLevels[s] * oL;
        v.sendChannels[2 * s + 1][v.blockOffset + i] += z.sendLevels[s] * oR;
      }
    }
    float adv = v.frameStep;
    if (v.modFlags & 0x8) {
      adv = f32(pitchToRatio(f32(v.pitchModulation + double(v.basePitch))) * double(v.rateScale));
      if (adv != adv) adv = 1.0f;
      if (adv > 128.0f) adv = 128.0f;
    }
    p = p + adv;
  }
  v.readPosition = p;
  v.level = peak;
  if (v.streamAtEnd() || v.ampEnvelope.isIdle()) v.finish();
}

}  // namespace render_reference
