// The effect factory: one row per type, in id order.
#include "engine/effects/EffectFactory.h"

#include <cstring>
#include <new>

#include "engine/effects/AmpSimulator.h"
#include "engine/effects/CrossModulation.h"
#include "engine/effects/Delays.h"
#include "engine/effects/Dynamics.h"
#include "engine/effects/Enhancer.h"
#include "engine/effects/Equalisers.h"
#include "engine/effects/Modulation.h"
#include "engine/effects/Reverbs.h"
#include "engine/effects/RotarySpeaker.h"
#include "engine/effects/StereoImage.h"
#include "engine/effects/SweptFilters.h"
#include "engine/effects/TapeDelay.h"
#include "engine/effects/Waveshapers.h"

namespace {

// Turns a numeric effect id into a new effect object, or into its name and category.
// createInsertEffect searches the table for the id and either copies the row's texts and numbers
// out or calls the row's make pointer. Each pointer is an instantiation of one template, so
// classes of different types fit in one table.
struct EffectType {
  int32_t id;
  const char* name;
  int32_t category;
  InsertEffect* (*make)();
};

template <typename T>
InsertEffect* make() {
  // A failed allocation gives null instead of an exception, so the caller has to check the result
  // even for an id that exists.
  return new (std::nothrow) T();
}

// Ids have gaps (13 is followed by 20), so they are compared, not used as indices. Keep them
// unique, since the first match wins, and raise kHighestEffectTypeId when adding one above 110.
constexpr EffectType kTypes[] = {
    {1, "Hall Reverb", 0, make<HallReverb>},
    {5, "Non-Linear Reverb", 0, make<NonLinearReverb>},
    {6, "Early Reflections", 0, make<EarlyReflections>},
    {10, "Delay", 1, make<DelayEffect>},
    {11, "Stereo Delay", 1, make<StereoDelay>},
    {12, "Long Delay", 1, make<LongDelay>},
    {13, "Tape Delay", 1, make<TapeDelay>},
    {20, "Chorus", 3, make<Chorus>},
    {23, "Ensemble", 3, make<Ensemble>},
    {30, "Flanger", 3, make<Flanger>},
    {40, "Phaser", 3, make<Phaser>},
    {50, "Pan / Tremolo", 3, make<PanTremolo>},
    {51, "Stereo Width", 3, make<StereoWidth>},
    {55, "Rotary Speaker", 1, make<RotarySpeaker>},
    {71, "Wah Pedal", 2, make<WahPedal>},
    {72, "TalkBox", 2, make<TalkBox>},
    {80, "Shelf EQ", 2, make<ShelfEq>},
    {81, "Parametric EQ", 2, make<ParametricEq>},
    {85, "Enhancer", 5, make<Enhancer>},
    {90, "Limiter", 5, make<Limiter>},
    {91, "Compressor", 5, make<Compressor>},
    {92, "Multiband", 5, make<MultibandCompressor>},
    {95, "Gate", 5, make<Gate>},
    {100, "Distortion", 4, make<Distortion>},
    {101, "Overdrive", 4, make<Overdrive>},
    {102, "Bit Reduction", 4, make<BitReduction>},
    {103, "Amp Simulator", 4, make<AmpSimulator>},
    {110, "Modulate L/R", 4, make<ModulateLR>},
};

}  // namespace

InsertEffect* createInsertEffect(int32_t typeId, char* nameOut, int32_t* categoryOut) {
  for (const EffectType& type : kTypes) {
    if (type.id != typeId) continue;
    if (categoryOut) *categoryOut = type.category;
    if (nameOut) {
      // Copies the terminator too and checks no size: the longest names here have 17 characters
      // and need 18 bytes.
      std::memcpy(nameOut, type.name, std::strlen(type.name) + 1);
      // Null is also the result of a successful name query; only the written name tells it from an
      // unknown id.
      return nullptr;
    }
    return type.make();
  }
  return nullptr;
}
