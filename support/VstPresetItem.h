// VstPresetItem: the interface of the items a preset store entry owns (envelopes, controller
// maps, effect settings), each reading and writing itself as flat XML elements.
#pragma once

#include <cstdint>

class VstXmlElement;
class VstXmlElementWriter;

class VstPresetItem {
 public:
  virtual ~VstPresetItem() = default;
  // The element name that holds the item's elements in the store file.
  virtual const char* tagName() const = 0;
  // One element of the item, in document order; index 0 starts the item afresh.
  virtual bool readElement(const VstXmlElement& element) = 0;
  virtual bool writeElements(VstXmlElementWriter& writer) const = 0;

  // Numbers in the XML form are "%lf"-style text in the C locale whatever the
  // user's locale, so files stay exchangeable.
  static void formatNumber(double value, char* out, int32_t size);
  static bool parseNumber(const char* text, double* value);
  static bool parseInteger(const char* text, int32_t* value);
};
