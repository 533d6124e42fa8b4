// Note names, notes inside texts, and note frequencies.
#include "support/VstNoteHelpers.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {
// Converts between note numbers, names and frequencies. formatNoteName and parseNoteName handle a
// name on its own, findNoteInText searches longer text by trying noteAt on each candidate letter,
// and NoteFrequencyConverter relates numbers to Hz in equal steps. Names number octaves from -2,
// so note 0 is C-2 and note 60 is C3.
const char* const kNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
// a..g from C, for names typed by the user.
const int32_t kLetterFromC[7] = {-3, -1, 0, 2, 4, 5, 7};
// A..G within the octave, for names inside file names.
const int32_t kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};
// exp(12 * kSemitone) is 2, so twelve notes double the frequency.
constexpr float kSemitone = 0.057762265f;

bool isNoteLetter(char c) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower >= 'a' && lower <= 'g';
}
// Gives 0 to 6 just for a..g, so callers test isNoteLetter before indexing a table with it.
int32_t letterIndex(char c) { return std::tolower(static_cast<unsigned char>(c)) - 'a'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
const char* skipSpaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// The note named at `p` (a letter), or -1; the letter before it decides whether '_' counts
// as a space after it.
int32_t noteAt(const char* start, const char* p) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  int32_t semitone = kLetterSemitone[letterIndex(*p)];
  // Accepts "_C_3" but not "C_3"; testing p > start first avoids reading before the text.
  const bool underscored = p > start && p[-1] == '_' && p[1] == '_';
  ++p;
  bool sign = false;
  if (*p == '#') {
    if (letter != 'E' && letter != 'B') ++semitone;
    sign = true;
    ++p;
  } else if (*p == 'b') {
    if (letter != 'C' && letter != 'F') --semitone;
    sign = true;
    ++p;
  }
  if (!sign && (*p == ' ' || (underscored && *p == '_'))) ++p;
  int32_t index = -1;
  if (*p == '-') {
    if (p[1] == '1') index = 1;
    if (p[1] == '2') index = 0;
  } else if (*p >= '0' && *p <= '8') {
    // Octaves count from -2, so "A3" gives index 5 and 9 + 12 * 5 = 69.
    index = *p - '0' + 2;
  }
  if (index < 0) return -1;
  const int32_t note = semitone + 12 * index;
  // The top octave is incomplete: G8 is 127, and G#8 would be 128 and is refused.
  return note >= 0 && note <= 127 ? note : -1;
}
}  // namespace

void formatNoteName(int32_t note, char* out) {
  if (out == nullptr) return;
  if (note < 0) {
    std::snprintf(out, 8, "?");
    return;
  }
  // Notes beyond the MIDI range still fit: the octave is kept to two digits.
  const int octave = static_cast<int>(note > 127 ? 8 : note / 12 - 2);
  std::snprintf(out, 8, "%s%2d", kNames[note % 12], octave);
}

uint16_t parseNoteName(const char* text) {
  if (text == nullptr || *text == '\0') return kVstNoNote;
  const char* p = text;
  if (isDigit(*p)) {
    int32_t value = 0;
    int32_t digits = 0;
    for (; isDigit(*p); ++p, ++digits) {
      // A fourth digit refuses the text, so "0127" is no note, and value cannot overflow.
      if (digits == 3) return kVstNoNote;
      value = value * 10 + (*p - '0');
    }
    return value <= 127 ? static_cast<uint16_t>(value) : kVstNoNote;
  }
  int32_t value = -1 + 36;
  if (isNoteLetter(*p)) {
    const int32_t fromC = kLetterFromC[letterIndex(*p)];
    // Starts in octave 0, where C is 24. A and B are negative in the table and need 36 to land in
    // the same octave: A gives 33, and "A3" then adds 36 for 69.
    value = fromC >= 0 ? fromC + 24 : fromC + 36;
  }
  p = skipSpaces(p + 1);
  if (*p == '#') {
    ++value;
    p = skipSpaces(p + 1);
  } else if (*p == 'b') {
    --value;
    p = skipSpaces(p + 1);
  }
  if (*p == '-') {
    p = skipSpaces(p + 1);
    if (*p == '1') {
      value -= 12;
    } else if (*p == '2') {
      value -= 24;
      // Cb-2 comes to -1 and is held at 0, as G#8 is held at 127 below.
      if (value < 0) value = 0;
    } else {
      value = 0;
    }
  } else if (*p >= '0' && *p <= '8') {
    value += 12 * (*p - '0');
    if (value > 127) value = 127;
  }
  return static_cast<uint16_t>(value);
}

uint16_t findNoteInText(const char* text, bool numbersOnly) {
  if (text == nullptr || *text == '\0') return kVstNoNote;
  if (numbersOnly) {
    const char* p = text;
    while (*p != '\0' && !isDigit(*p)) ++p;
    int32_t value = 0;
    // Stopping once past 127 keeps a long run of digits from overflowing: "1024" ends at 1024 and
    // is refused. A value of 0 is refused too.
    for (; isDigit(*p) && value <= 127; ++p) value = value * 10 + (*p - '0');
    return value >= 1 && value <= 127 ? static_cast<uint16_t>(value) : kVstNoNote;
  }
  for (const char* p = text; *p != '\0'; ++p) {
    if (!isNoteLetter(*p)) continue;
    // A letter without a valid octave does not end the search: in "Bass C3" the B and the a fail
    // and C3 gives 60.
    const int32_t note = noteAt(text, p);
    if (note >= 0) return static_cast<uint16_t>(note);
  }
  return kVstNoNote;
}

// The base is the frequency of note 0, about 8.18 Hz, which puts note 57 at 220 Hz and note 69 at
// 440 Hz.
NoteFrequencyConverter::NoteFrequencyConverter()
    : baseFrequency(std::exp(3.0f * kSemitone) * 6.875f), referenceFrequency(220.0f), semitone(kSemitone) {}

void NoteFrequencyConverter::setReference(float frequency) {
  referenceFrequency = frequency;
  // A factor of 1/32 goes down five octaves and the exponent adds three semitones, so note 57
  // sounds at the given frequency.
  baseFrequency = frequency * 0.03125f * std::exp(3.0f * semitone);
}

float NoteFrequencyConverter::frequencyOf(int32_t note) const {
  return baseFrequency * std::exp(semitone * static_cast<float>(note));
}

int32_t NoteFrequencyConverter::noteOf(float frequency, float* deviation) const {
  if (!std::isfinite(frequency) || !(frequency >= baseFrequency - 1.0f) || !(baseFrequency > 0.0f)) return -1;
  const double octaves = std::log2(static_cast<double>(frequency) / baseFrequency);
  const double whole = std::floor(octaves);
  const int32_t g = static_cast<int32_t>(whole);
  // Counts quarter tones above the octave's C, so that (m + 1) / 2 rounds to the nearest note. For
  // 440 Hz, octaves is 5.75, g is 5 and m is 18, which gives 60 + 9 = 69.
  const int32_t m = static_cast<int32_t>(24.0 * (octaves - whole));
  const int32_t note = m == 23 ? 12 * (g + 1) : 12 * g + (m + 1) / 2;
  // Signed and in Hz: 445 Hz gives note 69 and about 5.
  if (deviation != nullptr) *deviation = frequency - frequencyOf(note);
  return note;
}
