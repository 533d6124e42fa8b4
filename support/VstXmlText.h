// Texts placed in XML attribute values and content: the five markup characters as the standard
// entities, everything else as it stands.
#pragma once

#include <string>

void appendXmlEscaped(std::string& text, const char* value);
