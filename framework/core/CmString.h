// CmString: a text value as an object, compared, ordered and hashed by its
// text, for containers, hash keys and object-valued attributes.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class CmContainer;

class CmString : public CmObject {
  CM_DECLARE_CLASS(CmString, CmObject)

 public:
  CmString() = default;
  explicit CmString(const char* text, int32_t count = -1) : fText(text, count) {}
  CmString(int32_t count, char character) : fText(count, character) {}
  explicit CmString(const CmStr& text, int32_t count = -1) : fText(text, count) {}
  explicit CmString(const CmStrRange& range) : fText(range) {}
  CmString(const CmString& other) : CmObject(other), fText(other.fText) {}
  ~CmString() override = default;

  CmString& operator=(const CmString& other) { return assign(&other); }
  // The whole text of the value; a self-assignment changes nothing.
  CmString& operator=(const CmStr& text) {
    fText.assignCopy(text);
    return *this;
  }
  // Copies the other object's text; null gives the empty text.
  CmString& assign(const CmString* other);
  CmString& assignRange(const CmStrRange& range);

  const char* text() const { return fText.text(); }
  // Default compare mode.
  bool equalsText(const char* other) const { return ::equalsText(fText, other); }

  // By text in the default compare mode against any kind of CmString;
  // identity and address order against other objects.
  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  // h = (h * 64 + byte) mod buckets over the text's unsigned bytes.
  uint32_t hash(uint32_t buckets) const override;

  // The archive form is the counted text; the attribute form the text attribute "s" (loading
  // fails, the text unchanged, when "s" is missing).
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Public to the framework: read and edit it with the CmStr operations.
  CmCharString fText;
};

// Adds a new CmString for every non-empty part of `text` between occurrences
// of `separator` (default compare mode) to `container`, which becomes owning
// (mode 1). With `trim`, parts are trimmed first, so blank parts are dropped
// too. Returns the container's element count afterwards; 0 for no container.
int32_t splitStringToList(const CmStr& text, CmContainer* container, char separator, bool trim);
