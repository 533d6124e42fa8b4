// VstXmlWriter: writes empty elements, one a line, for the presets file.
// Stand-in until the support library's XML element writer and preset store subsystem is built.
#pragma once

#include <cstdint>
#include <string>

class VstXmlWriter {
 public:
  explicit VstXmlWriter(std::string indentText = std::string()) : indent(std::move(indentText)) {}

  // Values are written as given, not escaped.
  bool writeElement(const char* name, int32_t count, const char* const* names, const char* const* values) {
    text += indent;
    text += '<';
    text += name;
    for (int32_t i = 0; i < count; ++i) {
      text += ' ';
      text += names[i];
      text += "=\"";
      text += values[i];
      text += '"';
    }
    text += "/>\n";
    return true;
  }

  const std::string& getText() const { return text; }

 private:
  std::string indent;
  std::string text;
};
