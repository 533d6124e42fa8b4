// The string object: text equality, order and hash, and splitting into lists.
#include "framework/core/CmString.h"

#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"

// Lets a text value take part in the object protocol: equality, order, hash and both stored forms
// work on the one member fText and hand the work to CmStr operations. Comparisons with objects
// that are not of this class go to the base class. The splitter at the end cuts a text into such
// objects and leaves them with a container.
CM_DEFINE_CLASS(CmString, CmObject)

CmString& CmString::assign(const CmString* other) {
  if (!other) fText.assign(nullptr);
  else fText.assignCopy(other->fText);
  return *this;
}

CmString& CmString::assignRange(const CmStrRange& range) {
  fText.assign(range.text, range.text ? range.count : 0);
  return *this;
}

bool CmString::isEqual(const CmObject* other) const {
  if (other && other->isKindOf("CmString"))
    return fText.compareString(static_cast<const CmString*>(other)->fText, kCmCompareDefault) == 0;
  return CmObject::isEqual(other);
}

int32_t CmString::compare(const CmObject* other) const {
  if (other && other->isKindOf("CmString"))
    return fText.compareString(static_cast<const CmString*>(other)->fText, kCmCompareDefault);
  return CmObject::compare(other);
}

uint32_t CmString::hash(uint32_t buckets) const {
  if (buckets == 0) return 0;
  // 64-bit steps: h < buckets, so h * 64 + 255 cannot overflow.
  uint64_t h = 0;
  // For "ab" and 100 buckets, h is 97 and then (97 * 64 + 98) % 100 = 6.
  for (const char* p = fText.text(); *p; ++p) h = (h * 64 + static_cast<unsigned char>(*p)) % buckets;
  return static_cast<uint32_t>(h);
}

bool CmString::loadFromArchive(FBinaryArchive& archive) { return fText.readFromArchive(archive); }

bool CmString::storeToArchive(FBinaryArchive& archive) const { return fText.writeToArchive(archive); }

bool CmString::storeAttributes(FAttributes& attributes) const { return attributes.setString("s", fText.text()); }

bool CmString::loadAttributes(FAttributes& attributes) { return attributes.queryString("s", fText); }

namespace {
void addPart(CmContainer* container, CmStr part, bool trim) {
  if (trim) part.trim();
  if (part.isEmpty()) return;
  auto* element = new (std::nothrow) CmString(part);
  if (!element) return;
  // A refused element still belongs to this function, so its reference is given back here.
  if (!container->add(element)) element->release();
}
}  // namespace

int32_t splitStringToList(const CmStr& text, CmContainer* container, char separator, bool trim) {
  if (!container) return 0;
  container->setOwnership(kCmOwned);
  const bool sensitive = CmStr::isCaseSensitive(kCmCompareDefault);
  const char* chars = text.text();
  const int32_t length = text.length();
  int32_t start = 0;
  // Runs one step past the last character so that the final part, which no separator ends, is
  // added too. "a,,b" gives the ranges 0..1, 2..2 and 3..4 (end exclusive); addPart drops the
  // empty middle one, leaving "a" and "b".
  for (int32_t i = 0; i <= length; ++i) {
    const bool atSeparator =
        i < length && (sensitive ? chars[i] == separator : toUpperChar(chars[i]) == toUpperChar(separator));
    if (i < length && !atSeparator) continue;
    addPart(container, CmStr(chars + start, i - start), trim);
    start = i + 1;
  }
  return container->count();
}
