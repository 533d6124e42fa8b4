// AudioEffect: the host's callbacks into the plug-in object, the base dispatcher and the text helpers.
#include "plugin/AudioEffect.h"

#include <cmath>
#include <cstring>

#include "platform/system/AudioBlockScope.h"
#include "platform/system/FloatMath.h"
#include "plugin/HostText.h"

namespace {
// Connects the host's plain C record to a C++ plug-in object and holds the basic opcode switch and
// the text helpers. The constructor fills the record with static entries and the object's own
// address. Each entry gets the object back from the record, gives up on null, and forwards to a
// virtual operation, the audio entries inside scope guards. Calls the other way go through
// callHost, which passes the same record. The number helpers end in bounded copies that need one
// byte more than the given length.
AudioEffect* objectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }
}  // namespace

// Writes exactly maxLen + 1 bytes whatever the source holds, since the rest is zero-filled: "ab"
// with maxLen 4 copies two bytes and clears three. A null source gives an empty text, and a
// negative maxLen counts as 0, which still writes one terminator.
char* vst_strncpy(char* dst, const char* src, int32_t maxLen) {
  if (maxLen < 0) maxLen = 0;
  size_t n = src ? strnlen(src, static_cast<size_t>(maxLen)) : 0;
  if (n) std::memcpy(dst, src, n);
  std::memset(dst + n, 0, static_cast<size_t>(maxLen) - n + 1);
  return dst;
}

// Appends into the room left: with maxLen 8, "12345" plus "6789" has room for 3 and becomes
// "12345678". dst[maxLen] is written even for a short text, so the destination must hold maxLen +
// 1 bytes.
char* vst_strncat(char* dst, const char* src, int32_t maxLen) {
  if (maxLen < 0) maxLen = 0;
  size_t have = strnlen(dst, static_cast<size_t>(maxLen));
  size_t room = static_cast<size_t>(maxLen) - have;
  size_t n = src ? strnlen(src, room) : 0;
  if (n) std::memcpy(dst + have, src, n);
  dst[have + n] = 0;
  dst[maxLen] = 0;
  return dst;
}

AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  // The record has no initializer in the class, so it is cleared before any field is set; fields
  // not assigned below, such as initialDelay, then read as zero.
  std::memset(&cEffect, 0, sizeof(cEffect));
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEffClass;
  cEffect.process = processClass;
  cEffect.setParameter = setParameterClass;
  cEffect.getParameter = getParameterClass;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  // Only single-precision replacing is announced, because every derived class must implement it.
  // The double entry is hooked up below but stays unannounced until canDoubleReplacing(true).
  cEffect.flags = effFlagsCanReplacing;
  cEffect.ioRatio = 1.0f;
  // Here this is an AudioEffect*, the same type objectOf casts back to. Storing a derived pointer
  // could break that cast under multiple inheritance.
  cEffect.object = this;
  cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processClassReplacing;
  cEffect.processDoubleReplacing = processClassDoubleReplacing;
}

// The editor goes while the derived plug-in part is already destroyed, so an editor destructor
// must not rely on derived members or overrides.
AudioEffect::~AudioEffect() { delete editor; }

void AudioEffect::setEditor(AEffEditor* newEditor) {
  // Setting the current editor again must not delete it, or the pointer stored next would dangle.
  if (editor != newEditor) delete editor;
  editor = newEditor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

intptr_t AudioEffect::dispatchEffClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                       float opt) {
  AudioEffect* effect = objectOf(e);
  if (!effect) return 0;
  // close() has to run through the dispatcher while the object is whole. The delete also destroys
  // the AEffect record, which is a member, so nothing may be read from either afterwards and a
  // constant is returned.
  if (opcode == effClose) {
    effect->dispatcher(opcode, index, value, ptr, opt);
    delete effect;
    return 1;
  }
  return effect->dispatcher(opcode, index, value, ptr, opt);
}

// Hosts call the parameter entries on the audio thread too, so they keep its rules wherever they are called.
float AudioEffect::getParameterClass(AEffect* e, int32_t index) noexcept {
  AudioEffect* effect = objectOf(e);
  plat::sys::AudioBlockScope block;
  // Negative indexes stop here, but the index is not compared with numParams; an override has to
  // handle its own upper bound.
  return effect && index >= 0 ? effect->getParameter(index) : 0.0f;
}

void AudioEffect::setParameterClass(AEffect* e, int32_t index, float value) noexcept {
  AudioEffect* effect = objectOf(e);
  plat::sys::AudioBlockScope block;
  if (effect && index >= 0) effect->setParameter(index, value);
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames) noexcept {
  AudioEffect* effect = objectOf(e);
  if (!effect) return;
  // Both scope objects last until process returns and are released in reverse order, the block
  // first.
  ScopedDenormalGuard denormals;
  plat::sys::AudioBlockScope block;
  effect->process(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames) noexcept {
  AudioEffect* effect = objectOf(e);
  if (!effect) return;
  ScopedDenormalGuard denormals;
  plat::sys::AudioBlockScope block;
  effect->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int32_t sampleFrames) noexcept {
  AudioEffect* effect = objectOf(e);
  if (!effect) return;
  ScopedDenormalGuard denormals;
  plat::sys::AudioBlockScope block;
  effect->processDoubleReplacing(inputs, outputs, sampleFrames);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      // The range is checked on the full intptr_t before narrowing, so a huge value cannot wrap
      // into a valid program number.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (ptr) {
        // The host's text is cut to the program-name limit before the object sees it.
        char name[kVstMaxProgNameLen];
        // vst_strncpy writes one byte beyond the length it is given, so the limit minus one fills
        // the array exactly.
        vst_strncpy(name, static_cast<const char*>(ptr), kVstMaxProgNameLen - 1);
        setProgramName(name);
      }
      return 0;
    case effGetProgramName:
      if (ptr) {
        HostText text(ptr, kVstMaxProgNameLen);
        getProgramName(text.buffer());
      }
      return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
      if (ptr && index >= 0) {
        HostText text(ptr, kVstMaxParamStrLen);
        if (opcode == effGetParamLabel)
          getParameterLabel(index, text.buffer());
        else if (opcode == effGetParamDisplay)
          getParameterDisplay(index, text.buffer());
        else
          getParameterName(index, text.buffer());
      }
      return 0;
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<int32_t>(value));
      return 0;
    case effMainsChanged:
      if (value == 0)
        suspend();
      else
        resume();
      return 0;
    case effEditGetRect:
      // ptr must be checked here because the base getRect writes through it unconditionally.
      return editor && ptr ? (editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0) : 0;
    case effEditOpen:
      return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effIdentify:
      return vstFourCC('N', 'v', 'E', 'f');
    case effGetChunk:
      // A nonzero index asks for the current program alone, zero for the whole bank.
      return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
      return 0;
  }
}

// Changes the plug-in's own value first, then reports it so the host can record the move.
void AudioEffect::setParameterAutomated(int32_t index, float value) {
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

int32_t AudioEffect::getMasterVersion() {
  intptr_t version = callHost(audioMasterVersion);
  // A 0, from a missing host or one that gives no version, is taken as version 1.
  return version ? static_cast<int32_t>(version) : 1;
}

int32_t AudioEffect::getCurrentUniqueId() { return static_cast<int32_t>(callHost(audioMasterCurrentId)); }

intptr_t AudioEffect::masterIdle() { return callHost(audioMasterIdle); }

bool AudioEffect::isInputConnected(int32_t input) {
  // The host answers 0 for a connected pin. callHost also gives 0 without a host, so audioMaster
  // is tested first; the last argument is 0 for inputs and 1 for outputs.
  return audioMaster && callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffect::isOutputConnected(int32_t output) {
  return audioMaster && callHost(audioMasterPinConnected, output, 1) == 0;
}

// Takes a linear gain: 10 becomes 20 dB and prints as "20.00000". Zero and below have no logarithm
// and print as minus infinity.
void AudioEffect::dB2string(float value, char* text, int32_t maxLen) {
  if (value <= 0.0f)
    vst_strncpy(text, "-oo", maxLen);
  else
    float2string(static_cast<float>(20.0 * std::log10(value)), text, maxLen);
}

// Takes a period in samples: 100 at a rate of 44100 gives "441.0000". A zero period shows 0 rather
// than dividing by zero.
void AudioEffect::Hz2string(float samples, char* text, int32_t maxLen) {
  float rate = getSampleRate();
  float2string(samples == 0.0f ? 0.0f : rate / samples, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, int32_t maxLen) {
  float2string(static_cast<float>(samples * 1000.0 / getSampleRate()), text, maxLen);
}

// Fills eight characters, counting sign and point, and cuts the fraction instead of rounding. For
// -12.5 the sign, point and two digits use 4, so 0.5 is scaled by 10^4 to 5000 and the text is
// "-12.5000".
void AudioEffect::float2string(float value, char* text, int32_t maxLen) {
  constexpr int32_t kCharacters = 8;
  double v = value;
  bool negative = v < 0.0;
  int32_t used = 0;
  if (negative) {
    v = -v;
    ++used;
    // The sign takes a place, so the negative limit is one digit shorter than the positive one.
    if (v > 9999999.0) {
      vst_strncpy(text, "Huge!", maxLen);
      return;
    }
  } else if (v > 99999999.0) {
    vst_strncpy(text, "Huge!", maxLen);
    return;
  }

  // Digits come out lowest first, so the text is built backwards from the end of the buffer and s
  // + 1 is its start.
  char digits[32];
  char* s = digits + 31;
  *s-- = 0;
  *s-- = '.';
  ++used;
  double integer = std::floor(v);
  // Every digit of the integer part is written, even past eight characters:
  // cutting the leading digits would show a different number.
  do {
    *s-- = static_cast<char>('0' + static_cast<int>(std::fmod(integer, 10.0)));
    integer = std::floor(integer / 10.0);
    ++used;
  } while (integer >= 1.0);
  if (negative) *s-- = '-';
  vst_strncpy(text, s + 1, maxLen);
  // No room for a fraction: 1234567 stays "1234567." with its point.
  if (used >= kCharacters) return;

  s = digits + 31;
  *s-- = 0;
  double fraction = std::fmod(v, 1.0) * std::pow(10.0, kCharacters - used);
  fraction = std::floor(fraction);
  while (used < kCharacters) {
    // Once the scaled fraction is used up, the places left are its leading zeros: 1.0625 scales to
    // 62500, and a sixth digit '0' gives "1.062500".
    if (fraction <= 0.0) {
      *s-- = '0';
    } else {
      *s-- = static_cast<char>('0' + static_cast<int>(std::fmod(fraction, 10.0)));
      fraction = std::floor(fraction / 10.0);
    }
    ++used;
  }
  vst_strncat(text, s + 1, maxLen);
}

void AudioEffect::int2string(int32_t value, char* text, int32_t maxLen) {
  // Magnitudes of nine digits do not fit the eight characters, whatever the sign.
  if (value >= 100000000 || value <= -100000000) {
    vst_strncpy(text, "Huge!", maxLen);
    return;
  }
  char out[16];
  int32_t pos = 0;
  if (value < 0) {
    out[pos++] = '-';
    // Cannot overflow, since the range check above has already turned away the smallest int32_t.
    value = -value;
  }
  bool started = false;
  for (int32_t divisor = 100000000; divisor >= 1; divisor /= 10) {
    int32_t digit = value / divisor;
    value -= digit * divisor;
    if (started || digit) {
      started = true;
      out[pos++] = static_cast<char>('0' + digit);
    }
  }
  out[pos] = 0;
  vst_strncpy(text, out, maxLen);
}
