// The concrete value kinds: integers with and without default, floats with precision, default
// and transform, texts, string lists, fractions, seconds, dates and colours.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/views/values/UValue.h"

// A COM face kept as a member: its reference operations act on the owning object.
template <class Interface, class Owner>
class UValueMemberFace : public Interface {
 public:
  // Keeps a plain pointer and takes no reference: the face is a member of its owner, so a counted
  // pointer would keep the owner alive for good.
  explicit UValueMemberFace(Owner* owner) : self(owner) {}
  // A copied face would still point at the object it was copied from. Deleting the copy also
  // deletes any defaulted copy constructor of a class that holds a face, so such classes write
  // theirs by hand.
  UValueMemberFace(const UValueMemberFace&) = delete;
  UValueMemberFace& operator=(const UValueMemberFace&) = delete;
  // Queries and counts go to the owner, so a caller holding just the face keeps the whole object
  // alive, and asking the face for an interface gives the same answer as asking the object.
  HRESULT queryInterface(const GUID& iid, void** object) override { return self->queryInterface(iid, object); }
  uint32_t addRef() override { return self->addRef(); }
  uint32_t release() override { return self->release(); }

 protected:
  Owner* self;
};

// An integer with a range, 0 to 1 unless told otherwise. The three fields are protected because
// derived kinds use them directly, as UColorValue::getColor does with the number.
class UIntValue : public UValue {
 public:
  CM_DECLARE_CLASS(UIntValue, UValue)

  UIntValue(int32_t min = 0, int32_t max = 1);
  UIntValue(const UIntValue& other) = default;

  void setValue(int32_t number) override;
  int32_t getValue() const override { return value; }
  int32_t getMin() const override { return minimum; }
  void setMin(int32_t number) override;
  int32_t getMax() const override { return maximum; }
  void setMax(int32_t number) override;
  void setNormalized(float position) override;
  void toString(CmStr& text) const override;
  // A number, or an operator after it: "3*" multiplies, "8/" divides, "5+" adds, "2-" subtracts.
  void editText(const char* text) override;
  float getNormalized() override;
  // The list, seconds, date and colour kinds below do not override this, so they report an integer
  // even though they have texts of their own.
  int32_t getValueType() override { return IValue::kInteger; }

 protected:
  int32_t value;
  int32_t minimum;
  int32_t maximum;
};

// Adds a stored default to the integer. The constructor puts the fallback in defaultValue alone;
// the starting number is whatever UIntValue's constructor gives it.
class UIntDefValue : public UIntValue {
 public:
  CM_DECLARE_CLASS(UIntDefValue, UIntValue)

  UIntDefValue(int32_t min = 0, int32_t max = 1, int32_t fallback = 0) : UIntValue(min, max), defaultValue(fallback) {}
  UIntDefValue(const UIntDefValue& other) = default;

  bool getDefault(int32_t& number) const override {
    number = defaultValue;
    return true;
  }
  // Changes just the stored default: the current number stays, no range check is made and no
  // change is announced.
  bool setDefault(int32_t number) override {
    defaultValue = number;
    return true;
  }

 private:
  int32_t defaultValue;
};

// The number and its range are held as floats. The integer operations of UValue are thin casts
// onto the float ones, so a derived kind changes behaviour by overriding the float operations.
class UFloatValue : public UValue {
 public:
  CM_DECLARE_CLASS(UFloatValue, UValue)

  UFloatValue(float min = 0, float max = 1);
  // Written by hand because precisionFace cannot be copied; a defaulted one would be deleted.
  UFloatValue(const UFloatValue& other);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Large integers lose their low digits in the cast: 16777217 arrives as 16777216, since a float
  // holds 24 significant bits.
  void setValue(int32_t number) override { setFloat(static_cast<float>(number)); }
  // The cast cuts toward zero: 0.9 reads as 0 and -1.7 as -1. In a range of 0 to 1, each number
  // below 1 therefore reads as 0, and callers that need the position must use the float readers.
  int32_t getValue() const override { return static_cast<int32_t>(value); }
  int32_t getMin() const override { return static_cast<int32_t>(minimum); }
  void setMin(int32_t number) override { setMinFloat(static_cast<float>(number)); }
  int32_t getMax() const override { return static_cast<int32_t>(maximum); }
  void setMax(int32_t number) override { setMaxFloat(static_cast<float>(number)); }
  void setNormalized(float position) override;
  void decrement() override;
  void increment() override;
  void assignFrom(UValue* other) override;
  bool getDefault(int32_t& number) const override;
  // Goes through the virtual setFloatDefault, as setDefaultFloat does, so overriding that one
  // method serves both the integer and the float callers.
  bool setDefault(int32_t number) override { return setFloatDefault(static_cast<float>(number)); }
  void toString(CmStr& text) const override;
  void editText(const char* text) override;
  int32_t getValueType() override { return IValue::kFloat; }
  float getValueFloat() override { return value; }
  void setValueFloat(float number, bool tellController) override;
  float getMinFloat() override { return minimum; }
  float getMaxFloat() override { return maximum; }
  void setMinFloat(float number) override;
  void setMaxFloat(float number) override;
  float getNormalized() override;
  bool resetToDefault() override;
  bool setDefaultFloat(float number) override { return setFloatDefault(number); }
  bool getDefaultFloat(float& number) override { return getFloatDefault(number); }

  // Float operations, in slot order.
  virtual float getFloat() const { return value; }
  virtual void setFloat(float number);
  virtual float clampFloat(float number);
  virtual void changeFloat(float number);  // setFloat, then the controller is told
  // A plain float has no default: the answer is false and the caller's variable is left untouched,
  // so the result must be checked before the number is used.
  virtual bool getFloatDefault(float& number) const {
    (void)number;
    return false;
  }
  virtual bool setFloatDefault(float number) {
    (void)number;
    return false;
  }

  // Stores the digits as given; nothing is announced, so a control showing the old text does not
  // learn of it from here.
  void setPrecision(int32_t digits) { precision = digits; }
  int32_t getPrecision() const { return precision; }
  IValuePrecision* asPrecision() { return &precisionFace; }

 protected:
  float value;
  float minimum;
  float maximum;
  int32_t precision = 4;

 private:
  class PrecisionFace final : public UValueMemberFace<IValuePrecision, UFloatValue> {
   public:
    using UValueMemberFace::UValueMemberFace;
    HRESULT setPrecision(int32_t digits) override {
      self->setPrecision(digits);
      return S_OK;
    }
    int32_t getPrecision() override { return self->getPrecision(); }
  };
  // This initializer runs in each constructor that does not name the member, a handwritten copy
  // constructor included, so the face of a copy points at the copy. Passing this so early is fine
  // because the face just stores it.
  PrecisionFace precisionFace{this};
};

// Overrides nothing but the float pair of default operations; the integer and interface setters
// reach it through the virtual call.
class UFloatDefValue : public UFloatValue {
 public:
  CM_DECLARE_CLASS(UFloatDefValue, UFloatValue)

  UFloatDefValue(float min = 0, float max = 1, float fallback = 0) : UFloatValue(min, max), defaultValue(fallback) {}
  // Can be defaulted although the base holds a face: UFloatValue's own copy constructor deals with
  // that, and this class adds a plain number.
  UFloatDefValue(const UFloatDefValue& other) = default;

  bool getFloatDefault(float& number) const override {
    number = defaultValue;
    return true;
  }
  bool setFloatDefault(float number) override {
    defaultValue = number;
    return true;
  }

 private:
  float defaultValue;
};

// Overrides the two normalized-position operations and leaves the float value and range accessors
// as they are, so a transform concerns the position of a control and not the stored number.
class UFloatTransformValue : public UFloatDefValue {
 public:
  // Keeps the float default value's class record: made by class id, not by name.
  CM_DECLARE_CLASS_NAME(UFloatTransformValue, UFloatDefValue)

  explicit UFloatTransformValue(IValueTransform* transform = nullptr);
  // Needed by hand for two reasons: holderFace cannot be copied, and transform is a raw pointer
  // whose ownership a memberwise copy would ignore.
  UFloatTransformValue(const UFloatTransformValue& other);
  ~UFloatTransformValue() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  void setNormalized(float position) override;
  float getNormalized() override;

  // Hands out the stored pointer without adding a reference; null means that no transform is set.
  // The holder face returns the same uncounted pointer.
  IValueTransform* getTransform() const { return transform; }
  void setTransform(IValueTransform* next);

 private:
  class HolderFace final : public UValueMemberFace<IValueTransformHolder, UFloatTransformValue> {
   public:
    using UValueMemberFace::UValueMemberFace;
    IValueTransform* getTransform() override { return self->getTransform(); }
    // Reports S_OK whatever is passed, null included, because the owner's method returns nothing
    // to report.
    HRESULT setTransform(IValueTransform* next) override {
      self->setTransform(next);
      return S_OK;
    }
  };
  HolderFace holderFace{this};
  IValueTransform* transform = nullptr;
};

// The text is the value here; as a number it tells no more than whether there is a text.
class UStringValue : public UValue {
 public:
  CM_DECLARE_CLASS(UStringValue, UValue)

  explicit UStringValue(const char* text = nullptr);
  UStringValue(const UStringValue& other) = default;

  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // An empty text gives 0 and any other gives 1, so "0" reads as 1: the characters are not parsed.
  int32_t getValue() const override { return text.isEmpty() ? 0 : 1; }
  void assignFrom(UValue* other) override;
  void toString(CmStr& out) const override { out = text; }
  // Edits take the changeText route rather than setText, which is what brings the controller into
  // it.
  void editText(const char* newText) override { changeText(newText); }
  int32_t getValueType() override { return IValue::kText; }

  // A reference to the member itself: it follows later changes and must not outlive the value.
  // toString gives a separate variable instead.
  virtual const CmStr& getString() const { return text; }

  // Stores a different text and notifies; the controller is not told.
  void setText(const char* newText);
  // setText, then the controller is told even when the text was equal.
  void changeText(const char* newText);

 private:
  CmStr text;
};

// Keeps the number, range and default of UIntDefValue and adds a list of owned texts. The list can
// be reached both by the class's own methods and through the string-list face.
class UStringListValue : public UIntDefValue {
 public:
  CM_DECLARE_CLASS(UStringListValue, UIntDefValue)

  explicit UStringListValue(const char* const* texts = nullptr);
  // A memberwise copy would leave two lists owning the same strings, and listFace cannot be copied
  // at all.
  UStringListValue(const UStringListValue& other);
  // Declared because the vector frees its pointers but not the strings they point to.
  ~UStringListValue() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  void toString(CmStr& text) const override;
  void editText(const char* text) override;

  // Added operations, in slot order.
  virtual void addSorted(const char* text);
  virtual void prependItem(const char* text);
  virtual bool insertItem(int32_t index, const char* text);
  virtual void removeAllItems();
  virtual bool removeItem(int32_t index);

  // The string-list face's operations.
  void addItem(const char* text);
  void addItems(const char* const* texts);
  bool setItemText(int32_t index, const char* text);
  const char* getItemText(int32_t index) const;
  // Cast to a signed count so that it compares directly with the int32_t indexes used by the other
  // methods.
  int32_t countItems() const { return static_cast<int32_t>(items.size()); }
  bool containsItem(const char* text) const;
  IStringListValue* asStringList() { return &listFace; }

 private:
  // Owner methods that return nothing are reported as S_OK, while those that can refuse an index
  // pass their own bool on. Calls to virtual operations, such as removeAllItems, still reach an
  // override in a derived list.
  class ListFace final : public UValueMemberFace<IStringListValue, UStringListValue> {
   public:
    using UValueMemberFace::UValueMemberFace;
    HRESULT addItem(const char* text) override {
      self->addItem(text);
      return S_OK;
    }
    HRESULT addItems(const char* const* texts) override {
      self->addItems(texts);
      return S_OK;
    }
    bool setItemText(int32_t index, const char* text) override { return self->setItemText(index, text); }
    const char* getItemText(int32_t index) override { return self->getItemText(index); }
    HRESULT removeAllItems() override {
      self->removeAllItems();
      return S_OK;
    }
    bool removeItem(int32_t index) override { return self->removeItem(index); }
    int32_t countItems() override { return self->countItems(); }
    bool containsItem(const char* text) override { return self->containsItem(text); }
  };
  void rangeChanged();

  ListFace listFace{this};
  std::vector<CmString*> items;  // owned
};

// A fraction kept as two integers, 1/1 by initializer. Its integer range is fixed at 0 to 100.
class URationalValue : public UValue {
 public:
  CM_DECLARE_CLASS(URationalValue, UValue)
  static constexpr uint16_t kPositiveOnly = 0x1;

  URationalValue();
  URationalValue(const URationalValue& other) = default;

  void setValue(int32_t number) override;
  int32_t getValue() const override;
  int32_t getMin() const override { return 0; }
  // The range cannot be moved: after setMin(10) getMin still answers 0, and setMax is ignored the
  // same way.
  void setMin(int32_t number) override { (void)number; }
  int32_t getMax() const override { return 100; }
  void setMax(int32_t number) override { (void)number; }
  void decrement() override;
  void increment() override;
  void assignFrom(UValue* other) override;
  void toString(CmStr& text) const override;
  void editText(const char* text) override;

  // Added operations, in slot order.
  virtual void setNumerator(int32_t number);
  virtual void setDenominator(int32_t number);
  virtual int32_t getNumerator() const { return numerator; }
  virtual int32_t getDenominator() const { return denominator; }
  virtual void setFraction(int32_t top, int32_t bottom);
  virtual void getFraction(int32_t& top, int32_t& bottom) const;
  virtual void changeFraction(int32_t top, int32_t bottom);
  // Works on the caller's two variables; being const, it does not write the stored pair by itself.
  virtual void normalizeFraction(int32_t& top, int32_t& bottom) const;

  // Replaces all the bits rather than adding to them, and does not recheck the stored fraction: a
  // negative one stays until it is next set.
  void setOptions(uint16_t bits) { options = bits; }
  uint16_t getOptions() const { return options; }

 private:
  int32_t numerator = 1;
  int32_t denominator = 1;
  uint16_t options = 0;
};

// A count of seconds shown as a time of day with seconds.
class USecondsValue : public UIntValue {
 public:
  CM_DECLARE_CLASS(USecondsValue, UIntValue)

  explicit USecondsValue(int32_t word = 0) : UIntValue(0, 0x7FFFFFFF), word(word) {}
  USecondsValue(const USecondsValue& other) = default;

  void toString(CmStr& text) const override;
  // Texts the time parser refuses change nothing.
  void editText(const char* text) override;

 private:
  [[maybe_unused]] int32_t word;  // kept for the constructor's callers; nothing reads it
};

// A date number (the date class's day count) shown in a date form.
class UDateValue : public UIntValue {
 public:
  CM_DECLARE_CLASS(UDateValue, UIntValue)

  explicit UDateValue(int32_t format = 0);
  UDateValue(const UDateValue& other) = default;

  void toString(CmStr& text) const override;
  void editText(const char* text) override;

 private:
  // The class declares no setter for it, so the form is chosen at construction.
  int32_t format;
};

// The colour is the inherited integer in packed form, so range, notification and storage come from
// UIntValue. The widest colour, 0xFFFFFF or 16777215, lies well inside the range given to the
// constructor.
class UColorValue : public UIntValue {
 public:
  CM_DECLARE_CLASS(UColorValue, UIntValue)

  UColorValue() : UIntValue(0, 0x7FFFFFFF) {}
  UColorValue(const UColorValue& other) = default;

  void toString(CmStr& text) const override;
  // "#RRGGBB" in hexadecimal, anything else in decimal; unreadable texts change nothing.
  void editText(const char* text) override;
  // The packed 0xRRGGBB form.
  void setColor(uint32_t packed) { setValue(static_cast<int32_t>(packed)); }
  // Reads the field directly: after 0xFF8000 is stored the integer is 16744448, and the cast gives
  // the same bits back. A packed number must keep its top bit clear, or the integer form turns
  // negative.
  uint32_t getColor() const { return static_cast<uint32_t>(value); }
  void setColor(const UColor& color);
  void getColor(UColor& color) const;
};
