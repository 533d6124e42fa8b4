// The "Language" preference: the translator's declared languages as a choice list on the page
// "General". The start-up initializer "UTranslator" adds it when the preference manager exists.
#pragma once

#include <cstdint>

class UValue;

// The value's tag that the language callback answers to.
inline constexpr int32_t kLanguagePreferenceTag = 1000;

// False when there is no manager or the preference could not be added.
bool addLanguagePreference();
// Direction 0 shows the language in use, 1 chooses the value's language for the next start.
void linkLanguagePreference(UValue* value, int32_t direction);
