// Ranges, text forms and text entry of the value kinds.
#include "framework/ui/views/values/UValueKinds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/CmDate.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/ui/views/values/ValueFormat.h"

// Gives each value kind its storage rules, its text form and its way of reading typed text back.
// Plain setters such as setValue, setFloat and setFraction first bring the input into the
// permitted form, stop if nothing differs, and otherwise store it and call changed(1). The editing
// routes (editText, increment, assignFrom) end in editValue or a change... method, which also
// informs the controller. A string list is a whole-number value used as an index, so its range has
// to follow the item count after every insertion or removal. Creators for five of the kinds are
// queued while static objects are initialised.
CM_DEFINE_CLASS(UIntValue, UValue)
CM_DEFINE_CLASS(UIntDefValue, UIntValue)
CM_DEFINE_CLASS(UFloatValue, UValue)
CM_DEFINE_CLASS(UFloatDefValue, UFloatValue)
CM_DEFINE_CLASS(UStringValue, UValue)
CM_DEFINE_CLASS(UStringListValue, UIntDefValue)
CM_DEFINE_CLASS(URationalValue, UValue)
CM_DEFINE_CLASS(USecondsValue, UIntValue)
CM_DEFINE_CLASS(UDateValue, UIntValue)
CM_DEFINE_CLASS(UColorValue, UIntValue)

namespace {

// The text entry's common start: the last character is the operator, the first comma reads as a
// point, and the number is read from the start (0 when none).
struct Entry {
  // Holds whatever character comes last, even a digit; editedValue treats anything but the four
  // operators as a plain new number.
  char op = 0;
  double number = 0;
};

// Null and empty text both leave op and number at 0, which editedValue turns into the new value 0.
// "1,5*" gives op '*' and number 1.5.
Entry readEntry(const char* text) {
  Entry entry;
  if (!text) return entry;
  const size_t length = std::strlen(text);
  if (length) entry.op = text[length - 1];
  CmStr copy(text);
  const int32_t comma = copy.findChar(',');
  if (comma >= 0) copy.replace(comma, 1, ".");
  valueformat::scanFloat(copy.text(), entry.number);
  return entry;
}

// A typed text applied to the current value: "N*", "N/", "N+" and "N-" work on it (dividing by
// 0 keeps it), anything else is the new value. `addend` makes what + and - add of the number
// (a whole value adds whole steps).
template <typename Addend>
double editedValue(const char* text, double current, Addend addend) {
  // With a current value of 10, "3*" gives 30, "4-" gives 6 and "2/" gives 5. The operator must
  // stand last: "-5" ends in a digit, so it sets -5 instead of subtracting.
  const Entry entry = readEntry(text);
  const double x = entry.number;
  switch (entry.op) {
    case '*':
      return current * x;
    case '+':
      return current + addend(x);
    case '-':
      return current - addend(x);
    case '/':
      return x == 0 ? current : current / x;
    default:
      return x;
  }
}

// The bounds of a ranged value, whole or float. A new lower bound lifts the upper one with it;
// a value outside a new bound moves onto it through the value's own setter (which tells), else
// the bound's change is told.
template <typename T, typename SetValue, typename TellChanged>
void moveLowerBound(T number, T& minimum, T& maximum, T value, SetValue setValue, TellChanged tellChanged) {
  if (number == minimum) return;
  // Both bounds are stored before setValue runs, because the setter clamps against them. With
  // range 0..10 and value 3, a new minimum of 20 makes the range 20..20 and then moves the value
  // to 20; with the old maximum still in place the value would stop at 10.
  minimum = number;
  if (maximum < number) maximum = number;
  if (value < number)
    setValue(number);
  else
    tellChanged();
}

// Unlike moveLowerBound, this leaves the other bound alone, so a caller that lowers the maximum
// below the minimum has to move the minimum first, as removeAllItems does.
template <typename T, typename SetValue, typename TellChanged>
void moveUpperBound(T number, T& maximum, T value, SetValue setValue, TellChanged tellChanged) {
  if (number == maximum) return;
  maximum = number;
  if (number < value)
    setValue(number);
  else
    tellChanged();
}

template <class T>
IUnknown* create(T* value) {
  // asIValue adds no reference, so the creators hand over the new object without an extra one. A
  // failed allocation comes out as null.
  return value ? value->asIValue() : nullptr;
}
IUnknown* newFloatDef() { return create(new (std::nothrow) UFloatDefValue(0, 1, 0)); }
IUnknown* newString() { return create(new (std::nothrow) UStringValue); }
IUnknown* newStringList() { return create(new (std::nothrow) UStringListValue); }
// Objects made through the class id are stepped, which those built directly with the same
// constructor arguments are not unless setStepped is called.
IUnknown* newSteppedIntDef() {
  auto* value = new (std::nothrow) UIntDefValue(0, 1, 0);
  if (value) value->setStepped(true);
  return create(value);
}
IUnknown* newFloatTransform() { return create(new (std::nothrow) UFloatTransformValue); }

void registerFloatDef() { registerUidCreator(CID_UFloatDefValue, &newFloatDef); }
void registerString() { registerUidCreator(CID_UStringValue, &newString); }
void registerStringList() { registerUidCreator(CID_UStringListValue, &newStringList); }
void registerSteppedIntDef() { registerUidCreator(CID_UIntDefValue, &newSteppedIntDef); }
void registerFloatTransform() { registerUidCreator(CID_UFloatTransformValue, &newFloatTransform); }
// Exists for its initialiser, which queues the functions above during static initialisation. The
// && chain stops at the first call that returns false, leaving the later kinds unqueued.
[[maybe_unused]] const bool kindsQueued =
    addDeferredRegistration(&registerSteppedIntDef) && addDeferredRegistration(&registerFloatDef) &&
    addDeferredRegistration(&registerString) && addDeferredRegistration(&registerStringList) &&
    addDeferredRegistration(&registerFloatTransform);

}  // namespace

// --- UIntValue --------------------------------------------------------------------------------

UIntValue::UIntValue(int32_t min, int32_t max) : value(min), minimum(min), maximum(max) {
  // Replaces the style 1 that the base class puts in the low four flag bits with 2, keeping the
  // value enabled.
  flags = kEnabled | 2;
}

void UIntValue::setValue(int32_t number) {
  // Clamping comes before the comparison, so a request beyond a bound the value already sits on
  // counts as no change: at 10 in 0..10, setting 15 sends no changed(1).
  number = clamp(number);
  if (number == value) return;
  value = number;
  changed(1);
}

void UIntValue::setMin(int32_t number) {
  moveLowerBound(number, minimum, maximum, value, [this](int32_t n) { setValue(n); }, [this] { changed(1); });
}

void UIntValue::setMax(int32_t number) {
  moveUpperBound(number, maximum, value, [this](int32_t n) { setValue(n); }, [this] { changed(1); });
}

void UIntValue::setNormalized(float position) {
  // The span is taken in double because maximum - minimum can overflow 32 bits. Adding 0.5 rounds
  // the offset to the nearest step, and only the offset is truncated, so negative minimums round
  // the same way: in -10..0, position 0.26 gives 3.1, cut to 3, hence -7.
  const double span = static_cast<double>(maximum) - minimum;
  setValue(valueformat::truncateToInt32(minimum + static_cast<int64_t>(span * position + 0.5)));
}

float UIntValue::getNormalized() {
  // A range of one number has no width to divide by, so its position is reported as 0.
  if (maximum == minimum) return 0.0f;
  return static_cast<float>((static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum));
}

void UIntValue::toString(CmStr& text) const { text.printf("%ld", static_cast<long>(value)); }

void UIntValue::editText(const char* text) {
  // Only + and - truncate the typed number first; * and / use its fraction and the result is
  // truncated afterwards. From 10, "2.5+" gives 12 while "2.5*" gives 25.
  const double result =
      editedValue(text, value, [](double x) { return static_cast<double>(valueformat::truncateToInt32(x)); });
  editValue(valueformat::truncateToInt32(result));
}

// --- UFloatValue ------------------------------------------------------------------------------

UFloatValue::UFloatValue(float min, float max) : value(min), minimum(min), maximum(max) { flags = kEnabled | 2; }

UFloatValue::UFloatValue(const UFloatValue& other)
    : UValue(other), value(other.value), minimum(other.minimum), maximum(other.maximum), precision(other.precision) {}

HRESULT UFloatValue::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IValuePrecision)) {
    // The reference is counted on the value itself, so the caller's release of the face must
    // balance this addRef.
    addRef();
    *object = asPrecision();
    return S_OK;
  }
  return UValue::queryInterface(iid, object);
}

// Asks the virtual getters for the range, so a subclass that overrides them also changes the
// clamping. The upper bound is tested last and wins if the two ever cross.
float UFloatValue::clampFloat(float number) {
  const float low = getMinFloat();
  const float high = getMaxFloat();
  if (number < low) number = low;
  if (number > high) number = high;
  return number;
}

void UFloatValue::setFloat(float number) {
  number = clampFloat(number);
  if (number == value) return;
  value = number;
  changed(1);
}

// The controller is told even when setFloat found nothing to change; resetToDefault relies on this
// for its last step.
void UFloatValue::changeFloat(float number) {
  setFloat(number);
  tellController();
}

void UFloatValue::setMinFloat(float number) {
  moveLowerBound(number, minimum, maximum, value, [this](float n) { setFloat(n); }, [this] { changed(1); });
}

void UFloatValue::setMaxFloat(float number) {
  moveUpperBound(number, maximum, value, [this](float n) { setFloat(n); }, [this] { changed(1); });
}

void UFloatValue::setNormalized(float position) { setFloat(minimum + (maximum - minimum) * position); }

float UFloatValue::getNormalized() {
  if (maximum == minimum) return 0.0f;
  return (value - minimum) / (maximum - minimum);
}

namespace {
// Precision 1 steps by 0.1, precision 2 or any negative one by 0.01, and everything else,
// including 0, by 1.
float stepFor(int32_t precision) {
  if (precision == 1) return 0.1f;
  if (precision == 2 || precision < 0) return 0.01f;
  return 1.0f;
}
}  // namespace

void UFloatValue::decrement() { changeFloat(value - stepFor(precision)); }
void UFloatValue::increment() { changeFloat(value + stepFor(precision)); }

// The kind is checked before falling back on getValue, which is a whole number and would lose a
// float's fraction. For a URationalValue it would be the packed pair: 3/4 reads as 196612.
void UFloatValue::assignFrom(UValue* other) {
  if (!other) return;
  if (auto* floating = dynamic_cast<UFloatValue*>(other)) {
    changeFloat(floating->getFloat());
  } else if (auto* fraction = dynamic_cast<URationalValue*>(other)) {
    // Whole-number quotient first, as fractions were always assigned.
    const int32_t bottom = fraction->getDenominator();
    // The division is between integers, so 7/2 assigns 3.0, not 3.5.
    changeFloat(bottom ? static_cast<float>(fraction->getNumerator() / bottom) : 0.0f);
  } else {
    editValue(other->getValue());
  }
}

bool UFloatValue::getDefault(int32_t& number) const {
  float fallback = 0;
  if (!getFloatDefault(fallback)) return false;
  // The whole-number form of the default drops the fraction, so 0.75 is reported as 0;
  // getFloatDefault gives the exact number.
  number = valueformat::truncateToInt32(fallback);
  return true;
}

void UFloatValue::toString(CmStr& text) const { valueformat::formatFloat(text, value, precision); }

void UFloatValue::editText(const char* text) {
  changeFloat(static_cast<float>(editedValue(text, value, [](double x) { return x; })));
}

// Overrides the base version because that one casts to int first, which would turn 0.75 into 0.
void UFloatValue::setValueFloat(float number, bool tellIt) {
  setFloat(number);
  if (tellIt) notifyController();
}

bool UFloatValue::resetToDefault() {
  float fallback = 0;
  if (!getFloatDefault(fallback)) return false;
  // A value already at its default counts as success, with no edit bracket and no message to the
  // controller.
  if (value == fallback) return true;
  // A bracketed reset from 3.7 to 1 sends the controller 3 and then 1 inside the bracket, and 1
  // once more after endEdit. The last call normally changes nothing in the value, but changeFloat
  // still informs the controller.
  const bool bracketed = isEditBracketed();
  if (bracketed) {
    beginEdit();
    changeFloat(static_cast<float>(valueformat::truncateToInt32(value)));
  }
  changeFloat(fallback);
  if (bracketed) {
    endEdit();
    changeFloat(fallback);
  }
  return true;
}

bool UFloatValue::storeAttributes(FAttributes& attributes) const {
  attributes.setDouble("Value", value);
  return true;
}

bool UFloatValue::loadAttributes(FAttributes& attributes) {
  float number = 0;
  // A missing attribute keeps the current number and tells nobody, yet the load still succeeds. A
  // stored number is clamped to the present range, since the range itself is not saved.
  if (attributes.queryFloat("Value", number)) changeFloat(number);
  return true;
}

bool UFloatValue::storeToArchive(FBinaryArchive& archive) const {
  if (!archive.getStream()) return false;
  archive.getStream()->writeFloat(value);
  return archive.getError() == 0;
}

bool UFloatValue::loadFromArchive(FBinaryArchive& archive) {
  float number = 0;
  // The number is read into a local first, so a failed read leaves the value as it was.
  if (!archive.getStream() || !archive.getStream()->readFloat(number)) return false;
  changeFloat(number);
  return true;
}

// --- UFloatTransformValue ---------------------------------------------------------------------

UFloatTransformValue::UFloatTransformValue(IValueTransform* next) : UFloatDefValue(0, 1, 0) { setTransform(next); }

UFloatTransformValue::UFloatTransformValue(const UFloatTransformValue& other)
    : UFloatDefValue(other), transform(other.transform) {
  // Copies share one transform. Each holds its own reference, because each destructor releases
  // one.
  if (transform) transform->addRef();
}

UFloatTransformValue::~UFloatTransformValue() { cmRelease(transform); }

HRESULT UFloatTransformValue::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IValueTransformHolder)) {
    addRef();
    *object = static_cast<IValueTransformHolder*>(&holderFace);
    return S_OK;
  }
  return UFloatDefValue::queryInterface(iid, object);
}

void UFloatTransformValue::setTransform(IValueTransform* next) {
  // The new transform gains its reference before the old one loses its own; otherwise passing in
  // the transform already held could destroy it before it is stored again.
  if (next) next->addRef();
  cmRelease(transform);
  transform = next;
  if (transform) {
    // The transform's two ends become the range. If they are 20 and 20000 and the range was 0..1,
    // setMinFloat lifts the maximum and the value to 20, then setMaxFloat opens the range to
    // 20000. A null transform leaves the last range standing.
    setMinFloat(transform->fromNormalized(0));
    setMaxFloat(transform->fromNormalized(1));
  }
}

void UFloatTransformValue::setNormalized(float position) {
  if (!transform) {
    UFloatDefValue::setNormalized(position);
    return;
  }
  // setFloat still clamps, so a transform result outside the range lands on a bound.
  setFloat(transform->fromNormalized(position));
}

float UFloatTransformValue::getNormalized() {
  return transform ? transform->toNormalized(value) : UFloatDefValue::getNormalized();
}

// --- UStringValue -----------------------------------------------------------------------------

UStringValue::UStringValue(const char* initial) : text(initial) { flags = kEnabled | 1; }

void UStringValue::setText(const char* newText) {
  // Null is treated as empty text, and equal text returns without calling changed.
  if (text == (newText ? newText : "")) return;
  text = newText ? newText : "";
  changed(1);
}

void UStringValue::changeText(const char* newText) {
  setText(newText);
  tellController();
}

void UStringValue::assignFrom(UValue* other) {
  // The cast yields null for a null pointer and for other kinds, so both are ignored instead of
  // being converted to text.
  if (auto* source = dynamic_cast<UStringValue*>(other)) changeText(source->getString().text());
}

bool UStringValue::storeAttributes(FAttributes& attributes) const {
  attributes.setString("String", text.text());
  return true;
}

bool UStringValue::loadAttributes(FAttributes& attributes) {
  CmStr stored;
  // Assigned directly instead of through setText, so changed(1) goes out even if the text is the
  // same or the attribute is missing. The controller is not told here, unlike in loadFromArchive.
  if (attributes.queryString("String", stored)) text = stored;
  changed(1);
  return true;
}

bool UStringValue::storeToArchive(FBinaryArchive& archive) const {
  if (!archive.getStream()) return false;
  archive.getStream()->writeString(text.text());
  return archive.getError() == 0;
}

bool UStringValue::loadFromArchive(FBinaryArchive& archive) {
  if (!archive.getStream()) return false;
  // readString returns an array that this method owns and must free with delete[] once it is
  // copied.
  char* stored = archive.getStream()->readString();
  if (!stored) return false;
  text = stored;
  delete[] stored;
  tellController();
  changed(1);
  return true;
}

// --- UStringListValue -------------------------------------------------------------------------

UStringListValue::UStringListValue(const char* const* texts) : UIntDefValue(-1, -1, 0) {
  flags = kEnabled | 3;
  addItems(texts);
}

UStringListValue::UStringListValue(const UStringListValue& other) : UIntDefValue(other) {
  // The items are copied one by one because each list releases its own entries on destruction;
  // shared pointers would be released twice.
  items.reserve(other.items.size());
  for (CmString* item : other.items) {
    auto* copy = new (std::nothrow) CmString(*item);
    if (copy) items.push_back(copy);
  }
}

UStringListValue::~UStringListValue() {
  for (CmString* item : items) item->release();
}

HRESULT UStringListValue::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IStringListFace)) {
    addRef();
    *object = asStringList();
    return S_OK;
  }
  return UIntDefValue::queryInterface(iid, object);
}

// Starting from an emptied list (range -1..-1, value -1), setMin(0) lifts the maximum to 0 and
// moves the value to 0, so the first item added becomes the chosen one. The closing changed(1) is
// sent even when neither bound moved.
void UStringListValue::rangeChanged() {
  setMin(0);
  setMax(countItems() - 1);
  changed(1);
}

void UStringListValue::addItem(const char* text) {
  auto* item = new (std::nothrow) CmString(text);
  if (!item) return;
  items.push_back(item);
  rangeChanged();
}

void UStringListValue::addItems(const char* const* texts) {
  // The array must end with a null pointer. Each text goes through addItem, so the range is
  // updated once per item.
  if (!texts) return;
  for (; *texts; ++texts) addItem(*texts);
}

void UStringListValue::addSorted(const char* text) {
  auto* item = new (std::nothrow) CmString(text);
  if (!item) return;
  size_t at = items.size();
  // The search covers just the part of the list inside the value's range, cut to the item count so
  // that no index runs past the end. The new item goes before the first greater one and therefore
  // after its equals: "b" added to a, b, c lands at index 2.
  const int32_t last = getMax() < countItems() ? getMax() : countItems() - 1;
  for (int32_t i = getMin() < 0 ? 0 : getMin(); i <= last; ++i) {
    if (items[static_cast<size_t>(i)]->fText.compareString(item->fText) > 0) {
      at = static_cast<size_t>(i);
      break;
    }
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
  rangeChanged();
}

void UStringListValue::prependItem(const char* text) {
  auto* item = new (std::nothrow) CmString(text);
  if (!item) return;
  const bool wasEmpty = items.empty();
  items.insert(items.begin(), item);
  // The range has to grow before the chosen index moves up. With three items and the last one
  // chosen, the maximum becomes 3 and then the value goes from 2 to 3; under the old maximum it
  // would be held at 2.
  setMin(0);
  setMax(countItems() - 1);
  // Keep the same item chosen; a list that was empty chooses the new item.
  if (!wasEmpty) setValue(value + 1);
  changed(1);
}

bool UStringListValue::insertItem(int32_t index, const char* text) {
  auto* item = new (std::nothrow) CmString(text);
  if (!item) return false;
  // An index equal to the count is accepted and appends. The item already exists at this point, so
  // a refused index must release it.
  if (index < 0 || index > countItems()) {
    item->release();
    return false;
  }
  items.insert(items.begin() + index, item);
  rangeChanged();
  return true;
}

bool UStringListValue::removeItem(int32_t index) {
  if (index < 0 || index >= countItems()) return false;
  items[static_cast<size_t>(index)]->release();
  items.erase(items.begin() + index);
  // If the chosen index now lies past the end, this moves it to the new last item: with three
  // items and value 2, one removal leaves value 1.
  setMax(countItems() - 1);
  return true;
}

void UStringListValue::removeAllItems() {
  for (CmString* item : items) item->release();
  items.clear();
  // The minimum goes down first so that -1 is a permitted value when the maximum follows. The
  // value then drops to -1, for which getItemText returns null and toString gives empty text.
  setMin(-1);
  setMax(-1);
  changed(1);
}

bool UStringListValue::setItemText(int32_t index, const char* text) {
  if (index < 0 || index >= countItems()) return false;
  CmString*& slot = items[static_cast<size_t>(index)];
  if (slot->fText == (text ? text : "")) return true;
  // The replacement is allocated before the old item is released, so a failed allocation leaves
  // the entry intact.
  auto* item = new (std::nothrow) CmString(text);
  if (!item) return false;
  slot->release();
  slot = item;
  changed(1);
  return true;
}

const char* UStringListValue::getItemText(int32_t index) const {
  if (index < 0 || index >= countItems()) return nullptr;
  // The pointer belongs to the item, so it must not be kept after that item is removed or its text
  // is replaced.
  return items[static_cast<size_t>(index)]->text();
}

bool UStringListValue::containsItem(const char* text) const {
  for (const CmString* item : items)
    if (item->fText == (text ? text : "")) return true;
  return false;
}

void UStringListValue::toString(CmStr& text) const {
  const char* item = getItemText(value);
  text = item ? item : "";
}

void UStringListValue::editText(const char* text) {
  if (items.empty() || !text) return;
  // Searches the same range-limited part as addSorted, whereas containsItem looks through the
  // whole list. The first exact match is chosen; text that matches no item leaves the choice
  // alone.
  const int32_t last = getMax() < countItems() ? getMax() : countItems() - 1;
  for (int32_t i = getMin() < 0 ? 0 : getMin(); i <= last; ++i) {
    if (items[static_cast<size_t>(i)]->fText == text) {
      editValue(i);
      return;
    }
  }
}

bool UStringListValue::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  // The count goes first because loadFromArchive needs it to know how many items follow. The
  // chosen index is not written.
  stream->writeInt32(countItems());
  for (const CmString* item : items) item->storeToArchive(archive);
  return archive.getError() == 0;
}

bool UStringListValue::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t count = 0;
  // A negative count, or one the archive cannot hold, is refused before any item is allocated.
  if (!stream || !stream->readInt32(count) || count < 0 || !archive.canHold(count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    auto* item = new (std::nothrow) CmString;
    if (!item) return false;
    if (!item->loadFromArchive(archive)) {
      item->release();
      return false;
    }
    items.push_back(item);
  }
  // As in rangeChanged, raising the minimum from -1 takes an unset value of -1 to the first item.
  if (getMin() < 0 && !items.empty()) setMin(0);
  setMax(countItems() - 1);
  tellController();
  changed(1);
  return true;
}

// --- URationalValue ---------------------------------------------------------------------------

URationalValue::URationalValue() { flags = kEnabled | 2; }

void URationalValue::normalizeFraction(int32_t& top, int32_t& bottom) const {
  // A zero denominator becomes 1, so none is ever stored by setFraction. A zero numerator also
  // becomes 1, which turns 0/0 into 1/1.
  if (bottom == 0) {
    bottom = 1;
  }
  if (top == 0) {
    top = 1;
  } else if (options & kPositiveOnly) {
    if (bottom < 0) bottom = 1;
  } else if (top < 0) {
    top = 1;
  }
}

void URationalValue::setFraction(int32_t top, int32_t bottom) {
  // Runs before the comparison so that input which normalises to the stored pair counts as
  // unchanged.
  normalizeFraction(top, bottom);
  if (top == numerator && bottom == denominator) return;
  numerator = top;
  denominator = bottom;
  changed(1);
}

void URationalValue::getFraction(int32_t& top, int32_t& bottom) const {
  top = numerator;
  bottom = denominator;
}

void URationalValue::changeFraction(int32_t top, int32_t bottom) {
  setFraction(top, bottom);
  tellController();
}

void URationalValue::setNumerator(int32_t number) { setFraction(number, denominator); }
void URationalValue::setDenominator(int32_t number) { setFraction(numerator, number); }

int32_t URationalValue::getValue() const {
  // Packs the numerator into the upper sixteen bits and the denominator below it: 3/4 becomes
  // 196612, and setValue splits that into 3 and 4 again. The round trip holds for denominators up
  // to 32767 and numerators that fit sixteen signed bits. The unsigned cast keeps the shift
  // defined for a negative numerator.
  return static_cast<int32_t>((static_cast<uint32_t>(numerator) << 16) | static_cast<uint32_t>(denominator));
}

void URationalValue::setValue(int32_t number) { setFraction(number >> 16, number & 0x7FFF); }

// From 1/4 the numerator would reach 0, which normalizeFraction puts back to 1, so the value stays
// 1/4 while the controller is still told.
void URationalValue::decrement() { changeFraction(numerator - 1, denominator); }
void URationalValue::increment() { changeFraction(numerator + 1, denominator); }

void URationalValue::assignFrom(UValue* other) {
  if (auto* fraction = dynamic_cast<URationalValue*>(other))
    changeFraction(fraction->numerator, fraction->denominator);
  else if (other)
    editValue(other->getValue());
}

void URationalValue::toString(CmStr& text) const {
  const unsigned long top = static_cast<unsigned long>(std::labs(numerator));
  const unsigned long bottom = static_cast<unsigned long>(std::labs(denominator));
  // The signs are merged into one in front, so -3/-4 prints as "3/4" and 3/-4 as "-3/4".
  const bool negative = (numerator < 0) != (denominator < 0);
  text.printf(negative ? "-%lu/%lu" : "%lu/%lu", top, bottom);
}

void URationalValue::editText(const char* text) {
  if (!text) return;
  CmStr copy(text);
  copy.replaceChar(',', '.');
  double top = 0;
  double bottom = 1;
  const int32_t slash = copy.findChar('/');
  if (slash >= 0) {
    valueformat::scanFloat(copy.mid(0, slash).text(), top);
    // Once a slash is present the denominator no longer defaults to 1 but to 0, which
    // normalizeFraction later turns into 1, so "3/" and "3" both give 3/1. Each part is truncated
    // on its own: "1,5/2" becomes 1/2.
    bottom = 0;
    valueformat::scanFloat(copy.text() + slash + 1, bottom);
  } else {
    valueformat::scanFloat(copy.text(), top);
  }
  changeFraction(valueformat::truncateToInt32(top), valueformat::truncateToInt32(bottom));
}

// --- UColorValue ------------------------------------------------------------------------------

void UColorValue::toString(CmStr& text) const { text.printf("#%06X", static_cast<unsigned>(value)); }

void UColorValue::editText(const char* text) {
  if (!text || !*text) return;
  // Doubles as the mark for nothing read: when no digits follow, end stays at the start of the
  // number and read remains -1. "#FF8000" gives 16744448, while "-1" and "#FFFFFFFF" are ignored
  // like unreadable text.
  long long read = -1;
  char* end = nullptr;
  if (text[0] == '#') {
    const unsigned long long hex = std::strtoull(text + 1, &end, 16);
    if (end != text + 1) read = static_cast<long long>(static_cast<uint32_t>(hex));
  } else {
    const long long decimal = std::strtoll(text, &end, 10);
    if (end != text) read = static_cast<int32_t>(decimal);
  }
  if (read == -1 || read == 0xFFFFFFFFLL) return;
  editValue(static_cast<int32_t>(read));
}

void UColorValue::setColor(const UColor& color) { setValue(static_cast<int32_t>(color.toRgb())); }
void UColorValue::getColor(UColor& color) const { color.setRgb(static_cast<uint32_t>(value)); }

// --- USecondsValue, UDateValue ----------------------------------------------------------------

void USecondsValue::toString(CmStr& text) const { CmTime(static_cast<uint32_t>(value)).format(text, true); }

void USecondsValue::editText(const char* text) {
  CmTime time;
  // The seconds are unsigned and may exceed what the signed value can hold; without the cap,
  // 0x80000000 would turn negative instead of becoming 2147483647.
  if (text && time.parse(text)) editValue(static_cast<int32_t>(time.getSeconds() > 0x7FFFFFFFu ? 0x7FFFFFFFu : time.getSeconds()));
}

UDateValue::UDateValue(int32_t style)
    : UIntValue(CmDate(1, 1, 1601).getJulian(), CmDate(31, 12, 32767).getJulian()), format(style) {
  // The base constructor leaves the value at the first day of the range, so today's day number is
  // set here.
  CmDate today;
  today.setToday();
  setValue(today.getJulian());
  setStepped(true);
}

void UDateValue::toString(CmStr& text) const { CmDate(value).format(text, format); }

void UDateValue::editText(const char* text) {
  CmDate date;
  if (!text || !date.parse(text)) return;
  const int32_t number = date.getJulian();
  // A negative day number is replaced by the largest int, which puts it beyond the end of the
  // range rather than before its start.
  editValue(number < 0 ? 0x7FFFFFFF : number);
}
