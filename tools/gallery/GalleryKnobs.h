// The knobs of the controls page: each kind at 0, 0.5 and 1.
#pragma once

#include <cstdint>

class UView;

// Adds nine knobs in a grid of three rows (pen, bitmap, film strip) and three columns (0, 0.5, 1)
// at (left, top) of the parent: 40-px knobs on a 50-px pitch, 150 × 150 in all. Bitmaps are made
// in code.
void addGalleryKnobs(UView& parent, int32_t left, int32_t top);
