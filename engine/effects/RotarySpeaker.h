// The rotary speaker: a crossover splits the mono sum; the treble path is phase-modulated by
// allpass chains and Doppler-shifted by a short line that follow the treble rotor, the bass path
// is amplitude-modulated by the bass rotor.
#pragma once

#include "engine/effects/EffectKernels.h"
#include "engine/effects/InsertEffect.h"

class RotarySpeaker : public InsertEffect {
 public:
  RotarySpeaker();
  void setSampleRate(float rate) noexcept override;
  void setParameter(int32_t index, float x) noexcept override;
  void getParamDisplay(int32_t index, char* text) override;
  void process(StereoBuffer io, int32_t frames, double songPosition, uint8_t* slotFlag) noexcept override;

  float trebleAngle() const { return treble.angle; }
  float bassAngle() const { return bass.angle; }
  float trebleTarget() const { return treble.target; }
  float bassTarget() const { return bass.target; }
  int32_t lineLength() const { return line.length(); }
  float dopplerDepth() const { return depth; }

 private:
  struct Rotor {
    float angle = 0.0f;
    float speed = 0.0f;
    Relaxed<float> target{0.0f};
    Relaxed<float> acceleration{0.0f};
    // Accelerates toward the target, turns, and keeps the angle within one turn on both sides.
    float turn(float halfTurn);
  };
  struct Chain {
    float coefficient = 0.0f;
    float increment = 0.0f;
    float states[5] = {};
    float run(float in);
  };
  void setTargets();

  Rotor treble;  // one turn is 2 units
  Rotor bass;    // one turn is 4 units
  fx::StateVariable crossover;  // its states are the negated low-pass and band-pass parts
  fx::StateVariable tone;
  Relaxed<float> crossoverCoefficient{0.0f};
  Relaxed<float> toneCoefficient{0.0f};
  Chain chains[2];
  float bassGains[2] = {};
  float base = 0.0f;
  float range = 0.0f;
  fx::DelayLine<1, 2> line;
  int32_t write = 0;
  int32_t read = 0;
  float fraction = 0.0f;
  float depth = 0.0f;
  Relaxed<float> halfMix{0.25f};
  Relaxed<float> dirt{0.5f};
  Relaxed<float> width{0.0f};
  fx::ControlCounter counter;
  Relaxed<int32_t> startCountdown{2};
};
