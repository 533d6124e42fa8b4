// VstPresetItem: the interface of the items a preset store entry owns (envelopes, controller
// maps, effect settings, quick controls, trigger and modulation setups), each reading and writing
// itself as flat XML elements.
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
  // A float as "%f" writes it; false, and the value kept, when the text is none or its number
  // lies beyond the float range.
  static bool parseFloat(const char* text, float* value);
  // The element's attribute of that name read into the field; false, and the field kept, when
  // the attribute is absent or holds no number.
  static bool readAttribute(const VstXmlElement& element, const char* name, int32_t* field);
  static bool readAttribute(const VstXmlElement& element, const char* name, float* field);
};

// The attributes of one element on their way to the writer: integers as "%d", floats as "%f" in
// the C locale, texts as they are (the writer escapes them).
class VstPresetAttributes {
 public:
  static constexpr int32_t kMaxAttributes = 16;

  VstPresetAttributes& add(const char* name, int32_t value);
  VstPresetAttributes& add(const char* name, float value);
  // The text is not copied: it must live until the element is written.
  VstPresetAttributes& addText(const char* name, const char* text);
  bool write(VstXmlElementWriter& writer, const char* element) const;
  int32_t count() const { return used; }

 private:
  char* nextNumber(const char* name);

  const char* names[kMaxAttributes] = {};
  const char* values[kMaxAttributes] = {};
  // Room for the longest "%f" of a float (FLT_MAX has 39 digits before the point).
  char numbers[kMaxAttributes][64] = {};
  int32_t used = 0;
  bool overflow = false;
};
