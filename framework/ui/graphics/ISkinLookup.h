// ISkinLookup and ISkinElement: what the drawing values ask of the loaded skin description.
// The skin system installs its lookup when its first wizard exists; until then there is no
// skin, and every lookup answers "absent".
#pragma once

#include <cstdint>

class UBitmap;
class UBitmapCollection;
class UColor;
class UFont;

// Told when a skin description is loaded or reloaded, so whatever resolved names in it can
// resolve them again.
class IDescriptionListener {
 public:
  virtual void descriptionChanged() = 0;

 protected:
  ~IDescriptionListener() = default;
};

// One element of a skin description as schemes read and write it: its type, its name, its
// value, its children and its attributes. The skin system's description nodes implement it.
class ISkinElement {
 public:
  // Element types of the skin description that schemes handle.
  enum Type : int32_t { kCursor = 14, kColor = 22, kMetric = 23, kFont = 38 };

  virtual int32_t getElementType() const = 0;
  // Null counts as the empty name.
  virtual const char* getElementName() const = 0;
  // False when the element holds no value of that kind.
  virtual bool getColorValue(UColor& out) const = 0;
  virtual bool getIntValue(int32_t& out) const = 0;
  // The element's font, owned by the element; null when it yields none.
  virtual const UFont* getFontValue() const = 0;

  virtual int32_t countChildren() const = 0;
  virtual const ISkinElement* childAt(int32_t index) const = 0;

  // The element's own attributes: name and colour value of each.
  virtual int32_t countAttributes() const = 0;
  virtual const char* attributeName(int32_t index) const = 0;
  virtual bool attributeColor(int32_t index, UColor& out) const = 0;

  // Writing back: a new child element of a type with a name and a value; removing every child
  // of a type.
  virtual bool addColorElement(const char* name, const UColor& color) = 0;
  virtual bool addMetricElement(const char* name, int32_t value) = 0;
  virtual bool addFontElement(const char* name, const UFont& font) = 0;
  virtual void removeElementsOfType(int32_t type) = 0;

 protected:
  ~ISkinElement() = default;
};

class ISkinLookup {
 public:
  // The colour the loaded skin description defines under the name, copied out; false when it
  // defines none (out untouched).
  virtual bool findColor(const char* name, UColor& out) = 0;
  // The description's bitmap collection of that name (borrowed); null when it has none.
  virtual UBitmapCollection* findBitmapCollection(const char* name) {
    (void)name;
    return nullptr;
  }

  // The description's bitmap of that name (borrowed), loaded when needed; null when it has none.
  virtual UBitmap* findBitmap(const char* name) {
    (void)name;
    return nullptr;
  }

  // The integer of the description's variable of that name; false when it defines none.
  virtual bool findVariable(const char* name, int32_t& out) {
    (void)name;
    (void)out;
    return false;
  }

  // The description's "Skin-Name", or null when it names none.
  virtual const char* getSkinName() { return nullptr; }

  // Reads the description again from where it came from; false when that failed.
  virtual bool reloadDescription() { return false; }

  // The installed lookup, or null while no skin system exists.
  static ISkinLookup* get();
  // Null removes it. Answers the lookup installed before. The caller keeps it alive while it is
  // installed.
  static ISkinLookup* install(ISkinLookup* lookup);

  // The listeners live here, not with a lookup: they register before any skin exists. The skin
  // system tells them after each load.
  static void addDescriptionListener(IDescriptionListener* listener);
  static void removeDescriptionListener(IDescriptionListener* listener);
  static void notifyDescriptionChanged();

 protected:
  ~ISkinLookup() = default;
};
