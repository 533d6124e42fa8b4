// Note names as the editor shows them and their parser.
// Stand-in until the support library's note, pitch and timing helpers subsystem is built.
#include "support/NoteNames.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {
const char* const kNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B "};
const int32_t kLetterSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // a..g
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

int32_t parseNoteName(const char* text) {
  if (text == nullptr) return -1;
  while (*text == ' ' || *text == '\t') ++text;
  if (std::isdigit(static_cast<unsigned char>(*text))) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return value <= 127 ? static_cast<int32_t>(value) : -1;
  }
  const int letter = std::tolower(static_cast<unsigned char>(*text));
  if (letter < 'a' || letter > 'g') return -1;
  int32_t semitone = kLetterSemitones[letter - 'a'];
  ++text;
  if (*text == '#') {
    ++semitone;
    ++text;
  } else if (*text == 'b') {
    --semitone;
    ++text;
  }
  while (*text == ' ') ++text;
  char* end = nullptr;
  const long octave = std::strtol(text, &end, 10);
  if (end == text || octave < -2 || octave > 8) return -1;
  const long note = (octave + 2) * 12 + semitone;
  return note >= 0 && note <= 127 ? static_cast<int32_t>(note) : -1;
}
