// The category pair of a program file known without reading the file: a layer above the model
// (the content archives' category index) answers first when it installs its lookup.
#pragma once

#include <cstdint>

class VstPath;

// True with the pair when the lookup knows the file; must be safe on any thread.
using ProgramCategoryLookup = bool (*)(const VstPath& path, int16_t& category, int16_t& subCategory);

// Null removes the lookup.
void setProgramCategoryLookup(ProgramCategoryLookup lookup);
// False when no lookup is installed or it does not know the file.
bool lookupProgramCategory(const VstPath& path, int16_t& category, int16_t& subCategory);
