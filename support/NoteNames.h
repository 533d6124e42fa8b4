// Note names as the editor shows them ("C#3") and their parser.
// Stand-in until the support library's note, pitch and timing helpers subsystem is built.
#pragma once

#include <cstdint>

// "%s%2d" of the note's name and octave note / 12 - 2; "?" for a negative note. out holds 8 bytes.
void formatNoteName(int32_t note, char* out);
// A name as formatNoteName writes it (any case, '#' or 'b', octaves down to -2)
// or a number 0..127; -1 for anything else.
int32_t parseNoteName(const char* text);
