// PresetItem: the base of the items kept in the presets file (envelopes, step envelopes).
#pragma once

#include <cstdint>

class VstXmlElement;
class VstXmlWriter;

class PresetItem {
 public:
  virtual ~PresetItem() = default;
  virtual const char* className() const = 0;
  // One child element of the item's XML form, in document order.
  virtual bool readElement(const VstXmlElement& element) = 0;
  virtual bool writeElements(VstXmlWriter& writer) const = 0;

  // Numbers in the XML form are "%lf"-style text in the C locale whatever the
  // user's locale, so files stay exchangeable.
  static void formatNumber(double value, char* out, int32_t size);
  static bool parseNumber(const char* text, double* value);
  static bool parseInteger(const char* text, int32_t* value);
};
