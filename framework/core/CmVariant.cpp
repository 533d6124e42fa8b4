// Typed values: ownership of texts and interfaces, numeric readings in the C
// locale, equality and order across kinds.
#include "framework/core/CmVariant.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>

#include "framework/core/CmDate.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "platform/system/CLocale.h"

// Holds one value at a time as a type word plus an eight-byte payload, in a plain record for
// interfaces and in a framework object. The kOwned bit alone decides whether clear() gives a
// payload back, so the setters shown here call clear() before they store and set the bit only for
// what they duplicated, cloned, wrapped or were handed. Numeric reads convert between integers,
// doubles and texts. Equality and order use a kind's own rule where both sides share it, and
// otherwise compare the numeric readings.
CM_DEFINE_CLASS(CmVariant, CmObject)

namespace {

char* duplicateText(const char* text) { return text ? strdup(text) : nullptr; }


// Reads a leading decimal number and ignores the rest: "12abc" gives 12, "3.9" gives 3 and "abc"
// gives 0. Numbers beyond 64 bits saturate, as strtoll does.
int64_t readInteger(const char* text) { return text ? strtoll_l(text, nullptr, 10, cLocale()) : 0; }
// The C locale keeps the point as the decimal separator whatever the user's locale, so "2.5" reads
// as 2.5 everywhere.
double readReal(const char* text) { return text ? strtod_l(text, nullptr, cLocale()) : 0.0; }

// Casting a double outside the int64_t range is undefined, so the limits are tested first. The
// upper literal rounds to 2^63, one past INT64_MAX, hence >=. In range the cast drops the
// fraction: -2.7 gives -2.
int64_t truncateReal(double number) {
  if (std::isnan(number)) return 0;
  if (number >= 9223372036854775807.0) return INT64_MAX;
  if (number <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(number);
}

// A function-local static, so load-time code in other files can install a wrapper whatever the
// order of initialization.
CmVariant::InterfaceWrapper& wrapperSlot() {
  static CmVariant::InterfaceWrapper wrapper = nullptr;
  return wrapper;
}

}  // namespace

// --- VariantValue -----------------------------------------------------------

VariantValue::VariantValue(const VariantValue& other) {
  value.raw = 0;
  copyFrom(other);
}

VariantValue& VariantValue::operator=(const VariantValue& other) {
  // Without this test clear() would free the very text that copyFrom() is about to read.
  if (&other == this) return *this;
  clear();
  copyFrom(other);
  return *this;
}

void VariantValue::copyFrom(const VariantValue& other) {
  type = other.type;
  value.raw = other.value.raw;
  // Only kOwned is masked off, so a text carrying kHolderText (0x104) does not equal kText. Its
  // pointer is copied as it is, and clear() likewise leaves such a text alone.
  const uint16_t kind = type & ~kOwned;
  if (kind == kText && other.value.text) {
    value.text = duplicateText(other.value.text);
    type |= kOwned;
  } else if (kind == kInterface && other.value.object) {
    // The copy shares the object and takes its own reference, which the release() in clear()
    // balances.
    other.value.object->addRef();
    type |= kOwned;
  }
}

void VariantValue::clear() {
  if (type & kOwned) {
    const uint16_t kind = type & ~kOwned;
    if (kind == kText) free(value.text);
    else if (kind == kInterface && value.object) value.object->release();
  }
  type = kEmpty;
  value.raw = 0;
}

void VariantValue::setInt64(int64_t number) {
  clear();
  type = kInt64;
  value.integer = number;
}

void VariantValue::setDouble(double number) {
  clear();
  type = kDouble;
  value.real = number;
}

// The const_cast only fits the pointer into the union; without kOwned the text is never freed
// here.
void VariantValue::setText(const char* text) {
  clear();
  type = kText;
  value.text = const_cast<char*>(text);
}

// --- CmVariant --------------------------------------------------------------

void CmVariant::setInterfaceWrapper(InterfaceWrapper wrapper) { wrapperSlot() = wrapper; }

CmVariant::CmVariant(const CmVariant& other) : CmObject(other) {
  value.raw = 0;
  assign(other);
}

// Safe to repeat, since the type is reset to kEmpty. An owned payload may be null after a failed
// duplicate or clone; free() accepts that and the object branch tests for it.
void CmVariant::clear() {
  if (type & kOwned) {
    if (getKind() == kText) free(value.text);
    else if (getKind() == kObject && value.object) value.object->decrementRefCount();
  }
  type = kEmpty;
  value.raw = 0;
}

CmVariant& CmVariant::assign(const CmVariant& other) {
  if (&other == this) return *this;
  CmObject::assign(other);
  clear();
  // Takes the kind without the source's kOwned bit; the bit is set again below only once this
  // variant holds its own duplicate or clone.
  type = other.getKind();
  value.raw = other.value.raw;
  if (type == kText && other.value.text) {
    value.text = duplicateText(other.value.text);
    type |= kOwned;
  } else if (type == kObject && other.value.object) {
    value.object = other.value.object->clone();
    type |= kOwned;
  }
  return *this;
}

int64_t CmVariant::getInt64() const {
  switch (getKind()) {
    case kInteger: return value.integer;
    case kFloat: return truncateReal(value.real);
    case kText: return readInteger(value.text);
    default: return 0;
  }
}

double CmVariant::getFloat() const {
  switch (getKind()) {
    case kInteger: return static_cast<double>(value.integer);
    case kFloat: return value.real;
    case kText: return readReal(value.text);
    default: return 0.0;
  }
}

void CmVariant::setInt64(int64_t number) {
  clear();
  type = kInteger;
  value.integer = number;
}

void CmVariant::setFloat(double number) {
  clear();
  type = kFloat;
  value.real = number;
}

// The text must not be the one this variant already owns, because clear() frees it before it is
// read. A null text is stored as a text without ownership.
void CmVariant::setText(const char* text, bool copy) {
  clear();
  if (copy && text) {
    type = kText | kOwned;
    value.text = duplicateText(text);
  } else {
    type = kText;
    value.text = const_cast<char*>(text);
  }
}

void CmVariant::makeTextOwned() {
  // Compares the whole type word: an owned text has type 0x18, not 8, and returns here, so it is
  // not duplicated a second time.
  if (type != kText || !value.text) return;
  value.text = duplicateText(value.text);
  type |= kOwned;
}

void CmVariant::setObject(CmObject* object, bool owned) {
  clear();
  type = owned ? (kObject | kOwned) : kObject;
  value.object = object;
}

// Leaves the kind at kObject even when no object can be stored, so isEmpty() is false while
// getObject() returns null.
void CmVariant::setInterface(IUnknown* object) {
  clear();
  type = kObject;
  if (!object) return;
  void* behind = nullptr;
  const GUID zero{};
  // The answered pointer is cast to CmObject before isKindOf() can check it, so whoever answers
  // this query must hand back a CmObject pointer. The object is stored without kOwned and must
  // outlive its use here.
  if (object->queryInterface(zero, &behind) == S_OK && behind &&
      static_cast<CmObject*>(behind)->isKindOf("CmObject")) {
    value.object = static_cast<CmObject*>(behind);
    return;
  }
  InterfaceWrapper wrap = wrapperSlot();
  if (!wrap) return;
  // The wrapper adopts a reference, so one is taken for it beforehand; if no wrapper comes back,
  // that reference is released again.
  object->addRef();
  CmObject* wrapper = wrap(object);
  if (!wrapper) {
    object->release();
    return;
  }
  value.object = wrapper;
  type |= kOwned;
}

void CmVariant::fromVariantValue(const VariantValue& record) {
  clear();
  // Translates between the two sets of type codes, for example a double from 2 to 4. Flags other
  // than kOwned stay in the switch value, so a record with kHolderText or kPointer matches no case
  // and leaves the variant empty.
  switch (record.type & ~VariantValue::kOwned) {
    case VariantValue::kInt64: setInt64(record.value.integer); break;
    case VariantValue::kDouble: setFloat(record.value.real); break;
    case VariantValue::kText:
      type = kText | kOwned;
      value.text = duplicateText(record.value.text);
      break;
    case VariantValue::kInterface: setInterface(record.value.object); break;
    default: break;
  }
}

bool CmVariant::toText(CmStr& out) const {
  switch (getKind()) {
    case kText: return out.assign(value.text);
    case kInteger: return out.printf("%lld", static_cast<long long>(value.integer));
    case kFloat: return out.printf("%.2f", value.real);
    case kObject: {
      const CmObject* object = value.object;
      if (!object) return false;
      if (object->isKindOf("CmString")) return out.assign(static_cast<const CmString*>(object)->text());
      if (object->isKindOf("CmTime")) {
        const auto* time = static_cast<const CmTime*>(object);
        CmStr date, clock;
        time->getDate().format(date, CmDate::kShortDate);
        time->format(clock);
        return out.assign((date + " " + clock).text());
      }
      return false;
    }
    default: return false;
  }
}

// An empty variant equals only another empty one, although it reads as 0. Differing kinds compare
// as doubles, so the text "5" equals the integer 5.
bool CmVariant::equals(const CmVariant& other) const {
  if (other.isEmpty()) return isEmpty();
  if (isEmpty()) return false;
  if (getKind() != other.getKind()) return getFloat() == other.getFloat();
  switch (getKind()) {
    case kFloat: return value.real == other.value.real;
    case kText: {
      const char* a = value.text;
      const char* b = other.value.text;
      if (a && b) return std::strcmp(a, b) == 0;
      // A null text and "" count as equal.
      return (!a || !*a) && (!b || !*b);
    }
    case kObject:
      return value.object && other.value.object && value.object->isEqual(other.value.object);
    default: return value.integer == other.value.integer;
  }
}

// Null texts or objects of the same kind fall through to the numeric comparison, where they read
// as 0 and compare as equal to each other. An empty variant also orders equal to the integer 0,
// unlike in equals().
int32_t CmVariant::compareValue(const CmVariant& other) const {
  if (getKind() == other.getKind()) {
    if (getKind() == kText && value.text && other.value.text) {
      const int c = std::strcmp(value.text, other.value.text);
      // Reduced to -1, 0 or 1 because OperatorNode::apply() tests for exactly 1 and -1, while
      // strcmp promises only a sign.
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (getKind() == kObject && value.object && other.value.object) return value.object->compare(other.value.object);
  }
  const double mine = getFloat();
  const double theirs = other.getFloat();
  if (mine == theirs) return 0;
  return theirs < mine ? 1 : -1;
}

bool CmVariant::isEqual(const CmObject* other) const {
  if (other && other->isKindOf("CmVariant")) return equals(*static_cast<const CmVariant*>(other));
  return CmObject::isEqual(other);
}

int32_t CmVariant::compare(const CmObject* other) const {
  if (other && other->isKindOf("CmVariant")) return compareValue(*static_cast<const CmVariant*>(other));
  return CmObject::compare(other);
}

bool CmVariant::storeAttributes(FAttributes& attributes) const {
  if (!attributes.setInt64("type", type)) return false;
  switch (getKind()) {
    case kObject:
      return !value.object || attributes.setObject("obj", value.object, FAttributes::kShared);
    case kFloat:
      return attributes.setDouble("fValue", value.real);
    case kText:
      return attributes.setString("str", value.text ? value.text : "");
    default:
      return attributes.setInt64("lValue", value.integer);
  }
}

bool CmVariant::loadAttributes(FAttributes& attributes) {
  clear();
  uint16_t stored = 0;
  if (!attributes.queryUInt16("type", stored)) return false;
  // The stored ownership bit is ignored; the setters below decide ownership for the loaded value.
  switch (stored & kKindMask) {
    case kObject:
      setObject(attributes.getObject("obj"), true);
      break;
    case kFloat:
      setFloat(attributes.getDouble("fValue"));
      break;
    case kText: {
      const char* text = attributes.getString("str");
      // Copied, so the variant does not depend on how long the attribute set keeps its text. A
      // missing text loads as "".
      setText(text ? text : "", true);
      break;
    }
    case kEmpty:
      break;  // an empty variant stays empty rather than coming back as the integer 0
    default:
      setInt64(attributes.getInt64("lValue"));
      break;
  }
  return true;
}
