// VstXmlElement and VstXmlElementWriter: the element view and the element line writer.
#include "support/VstXmlElement.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "support/VstFileStream.h"
#include "support/VstXmlElementWriter.h"
#include "support/VstXmlText.h"

const char* VstXmlElement::attributeName(int32_t i) const { return i >= 0 && i < count ? names[i] : nullptr; }

const char* VstXmlElement::attributeValue(int32_t i) const { return i >= 0 && i < count ? values[i] : nullptr; }

const char* VstXmlElement::getAttribute(const char* attribute) const {
  if (attribute == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (names[i] != nullptr && std::strcmp(names[i], attribute) == 0) return values[i];
  return nullptr;
}

VstXmlElementWriter::VstXmlElementWriter(VstFileStream* target, const char* indentText) : stream(target) {
  std::snprintf(indent, sizeof indent, "%s", indentText != nullptr ? indentText : "");
}

namespace {
// Appends a formatted piece to the line; false when the line would pass the limit.
template <typename... Args>
bool appendPiece(char* line, int32_t& used, const char* format, Args... args) {
  char piece[VstXmlElementWriter::kLineLimit + 1];
  const int written = std::snprintf(piece, sizeof piece, format, args...);
  if (written < 0 || written > VstXmlElementWriter::kLineLimit) return false;
  if (used + written > VstXmlElementWriter::kLineLimit) return false;
  std::memcpy(line + used, piece, static_cast<size_t>(written) + 1);
  used += written;
  return true;
}
}  // namespace

bool VstXmlElementWriter::writeElement(const char* name, int32_t count, const char* const* names,
                                       const char* const* values) {
  if (stream == nullptr || name == nullptr || count < 0) return false;
  // A cut line would leave the file unreadable from there on, so a line that does not fit is
  // refused whole.
  char line[kLineLimit + 1];
  int32_t used = 0;
  line[0] = '\0';
  if (!appendPiece(line, used, "%s<%s", indent, name)) return false;
  std::string value;
  for (int32_t i = 0; i < count; ++i) {
    const char* attribute = names[i] != nullptr ? names[i] : "";
    value.clear();
    appendXmlEscaped(value, values[i] != nullptr ? values[i] : "");
    if (!appendPiece(line, used, " %s=\"%s\"", attribute, value.c_str())) return false;
  }
  if (!appendPiece(line, used, "%s", "/>\n")) return false;
  return stream->writeText(line, false) == used;
}
