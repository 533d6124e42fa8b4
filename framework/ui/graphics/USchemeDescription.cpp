// UScheme and skin descriptions: the scheme section of a description taking over a scheme.
// Stand-in until the skins and UI description subsystem is built.
#include "framework/ui/graphics/UScheme.h"

void UScheme::applyDescriptionScheme(UIDescription* description) {
  if (description != nullptr) ++descriptionSchemes;
}
