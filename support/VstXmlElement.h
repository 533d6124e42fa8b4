// VstXmlElement: the view of one element handed to a preset item's reader.
// Stand-in until the support library's XML element view and preset store subsystem is built.
#pragma once

#include <cstdint>
#include <cstring>

class VstXmlElement {
 public:
  VstXmlElement(const char* elementName, int32_t siblingIndex, int32_t count, const char* const* attributeNames,
                const char* const* attributeValues)
      : name(elementName), index(siblingIndex), attributeCount(count), names(attributeNames), values(attributeValues) {}

  // 0 for the first child of its parent.
  int32_t getIndex() const { return index; }
  const char* getName() const { return name; }
  // The value text, or null when the attribute is absent.
  const char* getAttribute(const char* attribute) const {
    for (int32_t i = 0; i < attributeCount; ++i)
      if (std::strcmp(names[i], attribute) == 0) return values[i];
    return nullptr;
  }

 private:
  const char* name;
  int32_t index;
  int32_t attributeCount;
  const char* const* names;
  const char* const* values;
};
