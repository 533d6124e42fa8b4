// The process-wide skin lookup seam.
#include "framework/ui/graphics/ISkinLookup.h"

#include <utility>

namespace {
ISkinLookup* installed = nullptr;
}  // namespace

ISkinLookup* ISkinLookup::get() { return installed; }

ISkinLookup* ISkinLookup::install(ISkinLookup* lookup) { return std::exchange(installed, lookup); }
