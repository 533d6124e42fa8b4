// XML escaping of plain texts.
#include "support/VstXmlText.h"

// Appends byte by byte without clearing the target, so multi-byte UTF-8 characters pass unchanged
// and & becomes five characters.
void appendXmlEscaped(std::string& text, const char* value) {
  for (const char* c = value; *c != 0; ++c) {
    switch (*c) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '>': text += "&gt;"; break;
      case '"': text += "&quot;"; break;
      case '\'': text += "&apos;"; break;
      default: text += *c;
    }
  }
}
