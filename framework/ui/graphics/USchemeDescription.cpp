// UScheme and skin descriptions: the scheme section of a description taking over a scheme.
#include "framework/ui/graphics/UScheme.h"

#include "framework/ui/graphics/ISkinLookup.h"

// The section holds colours, sizes and fonts in one list; applying it once hands each of them to
// the table it belongs to.
void UScheme::applyDescriptionScheme(const ISkinElement& schemeSection) { applyDescription(schemeSection); }
