// 16-byte ids in their text and archive forms, and the wrapper that holds a foreign object.
#include "framework/runtime/CmUID.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/core/CmVariant.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/FModuleBase.h"

// Converts 16-byte ids to and from text and wraps foreign interfaces as framework objects.
// Archives carry an id's bytes in memory order, while attributes go through the FUID text form, so
// the two texts are not interchangeable; base 32 is a third form that neither uses. The wrapper
// forwards interface queries to the object it holds and balances that object's reference and its
// owner's use count. A static initializer registers the wrapper's maker with CmVariant.
CM_DEFINE_CLASS(CmUID, CmObject)
CM_DEFINE_CLASS(CmDelegatingUnknown, CmObject)

namespace {
int hexValueOrZero(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

CmObject* wrapForeign(IUnknown* adopted) { return new (std::nothrow) CmDelegatingUnknown(adopted, nullptr); }

// Variants that are handed a foreign interface hold it through a wrapper; recording the maker
// here is all the load does.
[[maybe_unused]] const bool wrapperInstalled = (CmVariant::setInterfaceWrapper(&wrapForeign), true);
}  // namespace

// --- CmUID ------------------------------------------------------------------------

bool CmUID::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("CmUID")) return false;
  return std::memcmp(bytes(), static_cast<const CmUID*>(other)->bytes(), 16) == 0;
}

CmStr CmUID::toMemoryOrderText() const {
  // 32 digits and a terminator; each pair's terminator is overwritten by the next pair.
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02X", bytes()[i]);
  return CmStr(text);
}

void CmUID::parseMemoryOrder(const char* text) {
  if (!text) return;
  // The cap keeps i / 2 at 15 or below, inside the 16 bytes.
  const size_t length = std::min<size_t>(std::strlen(text), 32);
  uint8_t* out = writableBytes();
  // A lone last digit makes no byte.
  for (size_t i = 0; i + 1 < length; i += 2)
    out[i / 2] = static_cast<uint8_t>((hexValueOrZero(text[i]) << 4) | hexValueOrZero(text[i + 1]));
}

bool CmUID::storeToArchive(FBinaryArchive& archive) const {
  CmCharString(toMemoryOrderText()).writeToArchive(archive);
  return true;
}

bool CmUID::loadFromArchive(FBinaryArchive& archive) {
  CmCharString text;
  // A failed read becomes an empty text, which changes no byte, and the load still reports
  // success.
  if (!text.readFromArchive(archive)) text = "";
  parseMemoryOrder(text.text());
  return true;
}

bool CmUID::storeAttributes(FAttributes& attributes) const {
  char text[33];
  toString(text);
  attributes.setString("GUID", text);
  return true;
}

bool CmUID::loadAttributes(FAttributes& attributes) {
  const char* text = attributes.getString("GUID");
  return fromString(text ? text : "");
}

CmStr CmUID::toText() const {
  char text[33];
  toString(text);
  return CmStr(text);
}

CmStr CmUID::toBase32() const {
  char text[27];
  for (int group = 0; group < 26; ++group) {
    int v = 0;
    for (int bit = 0; bit < 5; ++bit) {
      const int index = group * 5 + bit;
      // 26 groups cover 130 bits, so the last two are skipped and stay 0. Low bits come first: a
      // byte 0 of 0x21 has bits 0 and 5 set, giving "11" as the first two digits.
      if (index < 128 && (bytes()[index / 8] >> (index % 8) & 1)) v |= 1 << bit;
    }
    text[group] = static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
  }
  text[26] = 0;
  return CmStr(text);
}

void CmUID::fromBase32(const char* text) {
  if (!text) return;
  // Starting from zeros means a short text clears the remaining bytes, unlike parseMemoryOrder,
  // which keeps them.
  uint8_t out[16] = {};
  for (int group = 0; group < 26 && text[group]; ++group) {
    const char c = text[group];
    // 'V' gives 31. Lower case reads alike, as only the low five bits are used: 'a' gives 42,
    // whose low bits are 10.
    const int v = c < 'A' ? c - '0' : c - ('A' - 10);
    for (int bit = 0; bit < 5; ++bit) {
      const int index = group * 5 + bit;
      if (index < 128 && (v >> bit & 1)) out[index / 8] = static_cast<uint8_t>(out[index / 8] | 1 << (index % 8));
    }
  }
  std::memcpy(writableBytes(), out, 16);
}

// --- CmDelegatingUnknown ------------------------------------------------------------------

CmDelegatingUnknown::CmDelegatingUnknown(IUnknown* object, FModuleBase* owner) : object(object), owner(owner) {
  if (owner) owner->retainUse();
}

// The owner stays null, so the copy's destructor gives back only the interface reference taken
// here.
CmDelegatingUnknown::CmDelegatingUnknown(const CmDelegatingUnknown& other) : CmObject(other), object(other.object) {
  if (object) object->addRef();
}

CmDelegatingUnknown::~CmDelegatingUnknown() {
  // The object goes before its owner's use count, since its release may still run that module's
  // code.
  if (object) object->release();
  if (owner) owner->releaseUse();
}

HRESULT CmDelegatingUnknown::queryInterface(const GUID& iid, void** out) {
  if (object) return object->queryInterface(iid, out);
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

bool CmDelegatingUnknown::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("CmDelegatingUnknown")) return CmObject::isEqual(other);
  return static_cast<const CmDelegatingUnknown*>(other)->object == object;
}
