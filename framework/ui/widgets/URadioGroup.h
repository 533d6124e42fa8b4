// Radio groups: three ways to let one integer value choose among on/off values. URadioGroup is a
// container whose member controls' values follow its value; URadioGroupControl builds a radio
// button (or a bitmap switch) per entry of a string list value; URadioValueGroup ties values
// together without a view and offers an index value a skin can bind to. Members are changed while
// the group follows them, so each change re-enters update; a member already at its target is
// never set again, which ends the recursion. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/widgets/UStyleWords.h"

class UBitmapCollection;
class UStringListValue;

class URadioGroup : public UControl {
  CM_DECLARE_CLASS_NAME(URadioGroup, UControl)

 public:
  // The group value's maximum is the skin's to give; members never change it.
  static constexpr uint32_t kRespectValue = 0x1;
  // The options of a skin's "radiogroup" element.
  static const UStyleWord kOptionWords[1];

  URadioGroup();
  URadioGroup(const URectCoords& frame, const char* name, UValue* value, uint32_t groupFlags);
  URadioGroup(const URadioGroup& other);
  ~URadioGroup() override;

  // A control whose value is not yet a member joins the group.
  bool addSubview(UView* view) override;
  void attached(UView* parent) override;
  void update(CmObject* changedObject, int32_t code) override;

  int32_t countMembers() const { return members.count(); }
  UValue* getMember(int32_t index) const;

 private:
  void followMembers();
  void memberChanged(UValue* sender);
  void groupChanged();

  CmLinkedList members;  // shared: one reference per member value
  uint32_t groupFlags = 0;
  bool joining = false;
  bool heardWhileJoining = false;
};

class URadioGroupControl : public UControl {
 public:
  bool isClass(const char* className) const override { return ::cm::nameEquals(className, "URadioGroupControl"); }
  const char* getClassName() const override { return "URadioGroupControl"; }
  // Not a "UControl" to class tests: lookups of controls by class pass the group by and search
  // its buttons instead.
  bool isKindOf(const char* className) const override {
    return ::cm::nameEquals(className, "URadioGroupControl") || UView::isKindOf(className);
  }
  CmObject* clone() const override { return ::cm::cloneOf(this); }

  static constexpr uint16_t kVertical = 0x100;
  static constexpr uint16_t kHorizontal = 0x200;
  // The "align" keyword of a skin's "radiogroup" element: "horiz" lays the buttons out in a row,
  // any other word in a column.
  static constexpr const char* kHorizontalWord = "horiz";
  static uint16_t alignmentFromWord(const char* word);

  URadioGroupControl();
  // A null value binds a new empty string list and builds no buttons. The collection's entry i
  // is button i's strip; with none the buttons are radio buttons titled with the list's texts.
  URadioGroupControl(const URectCoords& frame, uint16_t controlFlags, UValue* value, UBitmapCollection* bitmaps);
  URadioGroupControl(const URadioGroupControl& other);
  ~URadioGroupControl() override;

  void update(CmObject* changedObject, int32_t code) override;

  // The n-th control among the subviews, and the control of a tag; null when there is none.
  UControl* getNthControl(int32_t index) const;
  UControl* findControlWithTag(int32_t tag) const;

 private:
  void buildButtons();
  int32_t positionOf(const UValue* value) const;

  uint16_t controlFlags = 0;
  UBitmapCollection* bitmaps = nullptr;  // one reference
};

class URadioValueGroup : public CmObject, public FControllerInterface {
  CM_DECLARE_CLASS_NAME(URadioValueGroup, CmObject)

 public:
  // The index value's tag towards the group.
  static constexpr int32_t kIndexTag = 100;

  URadioValueGroup();
  URadioValueGroup(const URadioValueGroup& other);
  ~URadioValueGroup() override;

  // Appends the value (one reference) under the name, or its number when the name is empty;
  // answers the value.
  UValue* addMember(UValue* value, const char* name);
  // "index" gives the index value, a number the member at that position; else null.
  CmObject* findObject(const char* name);

  void update(CmObject* changedObject, int32_t code) override;

  // FControllerInterface: the same lookup for values; the face counts on the object.
  UValue* findValue(const char* name) override;
  CmObject* getObject() override { return this; }
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  int32_t handleMessage(FMessage& message) override { return CmObject::handleMessage(message); }

  UStringListValue* getIndexValue() const { return indexValue; }
  int32_t countMembers() const { return members.count(); }
  UValue* getMember(int32_t index) const;

 private:
  CmLinkedList members;                    // shared: one reference per member
  UStringListValue* indexValue = nullptr;  // one reference
};
