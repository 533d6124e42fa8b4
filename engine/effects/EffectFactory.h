// createInsertEffect: every effect type by its numeric id, with its display name and category.
#pragma once

#include <cstdint>

class InsertEffect;

// With nameOut, reports the type (category first, then the name) and makes nothing; without,
// makes a new effect that the caller owns. Null with nothing written for an id that is no type.
InsertEffect* createInsertEffect(int32_t typeId, char* nameOut, int32_t* categoryOut);

// The highest id the factory is asked for.
constexpr int32_t kHighestEffectTypeId = 110;
