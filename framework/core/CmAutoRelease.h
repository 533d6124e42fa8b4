// CmAutoRelease: the scoped holder of one counted reference, under the name that drawing code
// uses for a reference it keeps for the length of one operation (released also while an
// exception passes). The same holder as CmRef.
#pragma once

#include "framework/core/CmObject.h"

template <class T>
using CmAutoRelease = CmRef<T>;
