// VstXmlElement: the view of one element handed to a preset item's reader.
#pragma once

#include <cstdint>

// The texts belong to the parser and are valid only during the reader's call.
class VstXmlElement {
 public:
  VstXmlElement(int32_t index, const char* name, int32_t attributeCount, const char* const* attributeNames,
                const char* const* attributeValues)
      : elementIndex(index), elementName(name), count(attributeCount), names(attributeNames), values(attributeValues) {}
  virtual ~VstXmlElement() = default;

  // Position among the elements read for the current item; 0 starts a new item.
  virtual int32_t index() const { return elementIndex; }
  virtual const char* name() const { return elementName; }
  virtual int32_t attributeCount() const { return count; }
  // Null for an index out of range.
  virtual const char* attributeName(int32_t i) const;
  virtual const char* attributeValue(int32_t i) const;

  // The value of the first attribute of that name (bytes compared), null when none.
  const char* getAttribute(const char* attribute) const;

 private:
  int32_t elementIndex;
  const char* elementName;
  int32_t count;
  const char* const* names;
  const char* const* values;
};
