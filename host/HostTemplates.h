// The host's own skin templates, which it holds as text (its Preferences, the popup preset
// browser): registered with the skin when the skin has none of that name, so that a skin may
// still give its own. The texts write attribute values in apostrophes, which become double
// quotes. User-interface thread only.
#pragma once

#include <string>

namespace host_templates {
// The text with every apostrophe a double quote.
std::string quoted(const char* text);
// True when the skin knows the template afterwards (it had it, or took the text's).
bool registerText(const char* templateName, const char* text);
}  // namespace host_templates
