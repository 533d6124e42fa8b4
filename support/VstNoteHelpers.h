// Note numbers as text and back, notes found in sample file names, and tuning.
#pragma once

#include <cstdint>

// The 16-bit "no note" of the functions that answer a note.
inline constexpr uint16_t kVstNoNote = 0xFFFF;

// Octaves are note / 12 - 2, so 60 is "C  3" and 0 "C -2"; a negative note writes "?".
// out holds at least 8 bytes.
void formatNoteName(int32_t note, char* out);
// A name such as "C3", "c#-1" or "Eb 2" (a lone letter names octave 0, octaves above 8 are
// not read), or a number of up to three digits; kVstNoNote when none can be read.
uint16_t parseNoteName(const char* text);
// The first note named inside a text such as "Piano C#2 soft" or "_C_3", or with numbersOnly
// the first run of digits when it is 1..127; kVstNoNote when there is none.
uint16_t findNoteInText(const char* text, bool numbersOnly);

// Note numbers and frequencies for a tuning whose note 57 sounds at the reference frequency.
class NoteFrequencyConverter {
 public:
  NoteFrequencyConverter();

  void setReference(float frequency);
  float frequencyOf(int32_t note) const;
  // The nearest note, or -1 below the lowest note's frequency less 1 Hz. The deviation, when
  // asked for, is the frequency less the note's own.
  int32_t noteOf(float frequency, float* deviation) const;
  void setBase(float frequency) { baseFrequency = frequency; }
  float base() const { return baseFrequency; }
  float reference() const { return referenceFrequency; }

 private:
  float baseFrequency;       // Hz of note 0
  float referenceFrequency;  // Hz of note 57
  float semitone;            // ln 2 / 12
};
