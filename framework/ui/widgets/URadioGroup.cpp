/*
 * Keeps one of several on/off values on and ties its position to a number, in both directions: for
 * controls added to a group view, for buttons built from a list value, and for bare values without
 * views. A member that goes on switches the others off and writes its position to the number; a
 * changed number switches on the member at that position. These writes come back through update(),
 * and the exchange ends because a number or member already right is left alone and a member going
 * off moves no number.
 */
#include "framework/ui/widgets/URadioGroup.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/CmStr.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UWindow.h"

const UStyleWord URadioGroup::kOptionWords[1] = {
    {"respectValue", kRespectValue},
};

namespace {

constexpr int32_t kRadioChanged = 1;

// "On" is anything but the minimum, so a value ranging from 1 to 2 is off at 1.
bool radioIsOn(const UValue* value) { return value->getValue() != value->getMin(); }

// A copy of a shared list that holds its own reference on every element.
void radioShareMembers(CmLinkedList& into, const CmLinkedList& from) {
  // Ownership is set before the first append, so that the list counts a reference for the elements
  // it takes.
  into.setOwnership(kCmShared);
  for (int32_t i = 0; i < from.count(); ++i) into.append(from.at(i));
}

UValue* radioMemberAt(const CmLinkedList& list, int32_t index) {
  // Callers pass the group's number straight in; one that names no member, such as -1, gives null.
  if (index < 0 || index >= list.count()) return nullptr;
  return static_cast<UValue*>(list.at(index));
}

// A group hears its members' changes, and its own value's, as they are made, not at the next
// idle: between a click and the idle two members would be on, or a member off while the group's
// value names it. The values' other dependents still hear them deferred.
void radioFollow(UValue* member, CmObject* group) { FDependencies::followAtOnce(member, group); }

// The member values may outlive the follower, which must therefore not stay among their
// dependents.
void radioUnfollow(const CmLinkedList& list, CmObject* follower) {
  for (int32_t i = 0; i < list.count(); ++i) list.at(i)->removeDependent(follower);
}

}  // namespace

// --- URadioGroup --------------------------------------------------------------------------------

URadioGroup::URadioGroup() {
  members.setOwnership(kCmShared);
  hearValueAtOnce();
}

URadioGroup::URadioGroup(const URectCoords& frame, const char* name, UValue* value, uint32_t groupFlags)
    : UControl(frame, name, value), groupFlags(groupFlags) {
  members.setOwnership(kCmShared);
  hearValueAtOnce();
  UValue* own = getValue();
  // A value without a controller takes its range from the members: the maximum starts at 0 and
  // addSubview() raises it as they join. A value with a controller, or kRespectValue, keeps the
  // range it came with.
  if (own && !own->getController() && !(groupFlags & kRespectValue)) own->setMax(0);
}

URadioGroup::URadioGroup(const URadioGroup& other) : UControl(other), groupFlags(other.groupFlags) {
  hearValueAtOnce();
  radioShareMembers(members, other.members);
  followMembers();
}

URadioGroup::~URadioGroup() { radioUnfollow(members, this); }

void URadioGroup::followMembers() {
  for (int32_t i = 0; i < members.count(); ++i) radioFollow(getMember(i), this);
}

UValue* URadioGroup::getMember(int32_t index) const { return radioMemberAt(members, index); }

// The view is added in any case; its value joins the members only if it is a control's, the group
// has a value, and it is not a member yet.
bool URadioGroup::addSubview(UView* view) {
  auto* control = dynamic_cast<UControl*>(view);
  UValue* member = control ? control->getValue() : nullptr;
  UValue* group = getValue();
  if (member && group && !members.contains(member)) {
    // The group's value passes through a raised maximum before a member already on names it:
    // what the group hears of it meanwhile waits until the member has joined.
    joining = true;
    heardWhileJoining = false;
    radioFollow(member, this);
    members.append(member);
    const int32_t last = members.count() - 1;
    // The maximum has to admit the new position before the number can be set to it: a third member
    // has position 2 and raises a maximum of 1 to 2.
    if (!(groupFlags & kRespectValue) && group->getMax() < last) group->setMax(last);
    // With a controller the number decides, and the new member is switched to match it. Otherwise
    // a member that is already on claims the number for itself.
    if (group->getController())
      member->setValue(last == group->getValue() ? member->getMax() : member->getMin());
    else if (radioIsOn(member))
      group->setValue(last);
    // A disabled group disables the newcomer, but an enabled group does not enable a disabled one.
    if (!group->isEnabled()) member->setEnabled(false);
    joining = false;
    // However many changes were held back, one call is enough, because groupChanged() reads the
    // present number.
    if (heardWhileJoining) groupChanged();
  }
  return UView::addSubview(view);
}

void URadioGroup::attached(UView* parent) {
  // With kRespectValue the maximum was left alone while members joined, so it is set here from
  // their count: four members give 3.
  if ((groupFlags & kRespectValue) && getValue()) getValue()->setMax(members.count() - 1);
  UControl::attached(parent);
}

// Called for a member that has just gone on, with a group value present; update() checks both.
void URadioGroup::memberChanged(UValue* sender) {
  UValue* group = getValue();
  for (int32_t i = 0; i < members.count(); ++i) {
    UValue* member = getMember(i);
    if (member == sender) {
      // The group hears this at once and runs groupChanged(), which leaves a sender already at its
      // maximum as it is.
      if (group->getValue() != i) group->editValue(i);
    } else if (member->getValue() != member->getMin()) {
      member->setValue(member->getMin());
    }
  }
}

void URadioGroup::groupChanged() {
  UValue* group = getValue();
  const int32_t chosen = group->getValue();
  UValue* target = getMember(chosen);
  // A number that names no member, or a disabled one, leaves the members as they are.
  if (target && target->getValue() != target->getMax() && target->isEnabled()) {
    // This edit may already have cleared the others through memberChanged(), so the loop tests a
    // member before writing to it.
    target->editValue(target->getMax());
    for (int32_t i = 0; i < members.count(); ++i) {
      UValue* member = getMember(i);
      if (i != chosen && member->getValue() != member->getMin()) member->setValue(member->getMin());
    }
  }
  // Enabling arrives as an ordinary change of the group's value. The view's own state shows
  // whether it differs, so members are touched just when the group really switches.
  const bool enabled = group->isEnabled();
  if (enabled != isEnabled()) {
    setEnabled(enabled);
    for (int32_t i = 0; i < members.count(); ++i) getMember(i)->setEnabled(enabled);
  }
  // A disabled group gives up the focus if it holds it itself.
  if (!enabled)
    if (UWindow* window = controls::windowOf(*this); window && window->getFocusView() == this)
      window->setFocusView(nullptr);
}

void URadioGroup::update(CmObject* changedObject, int32_t code) {
  UValue* group = getValue();
  if (!changedObject || !group) return;
  if (changedObject != group) {
    auto* sender = dynamic_cast<UValue*>(changedObject);
    // A member going off, and notices from other objects, take the base class's way.
    if (sender && members.contains(sender) && code == kChanged && radioIsOn(sender))
      memberChanged(sender);
    else
      UControl::update(changedObject, code);
    return;
  }
  if (code != kChanged) return;
  if (joining)
    heardWhileJoining = true;
  else
    groupChanged();
}

// --- URadioGroupControl -------------------------------------------------------------------------

uint16_t URadioGroupControl::alignmentFromWord(const char* word) {
  // A null or unknown word means vertical.
  return word && std::strcmp(word, kHorizontalWord) == 0 ? kHorizontal : kVertical;
}

URadioGroupControl::URadioGroupControl() { hearValueAtOnce(); }

URadioGroupControl::URadioGroupControl(const URectCoords& frame, uint16_t controlFlags, UValue* value,
                                       UBitmapCollection* bitmaps)
    : UControl(frame, nullptr, value ? value : new (std::nothrow) UStringListValue),
      controlFlags(controlFlags),
      bitmaps(bitmaps) {
  hearValueAtOnce();
  if (bitmaps) bitmaps->addRef();
  if (!value) {
    // The control holds the only reference on a list made here.
    if (getValue()) getValue()->release();
    // Buttons are built only from a value the caller gave.
    return;
  }
  buildButtons();
}

URadioGroupControl::URadioGroupControl(const URadioGroupControl& other)
    : UControl(other), controlFlags(other.controlFlags), bitmaps(other.bitmaps) {
  hearValueAtOnce();
  if (bitmaps) bitmaps->addRef();
}

URadioGroupControl::~URadioGroupControl() {
  // The buttons' values may be held elsewhere, so this control stops following them before it
  // goes.
  for (UView* view : getSubviews())
    if (auto* button = dynamic_cast<UControl*>(view); button && button->getValue())
      button->getValue()->removeDependent(this);
  if (bitmaps) bitmaps->release();
}

void URadioGroupControl::buildButtons() {
  UValue* value = getValue();
  if (!value) return;
  // The maximum is the last entry's index, so a maximum of 2 means three entries.
  const int32_t count = value->getMax() + 1;
  // An empty list has no cells to divide the frame into.
  if (count <= 0) return;
  const bool horizontal = (controlFlags & kHorizontal) != 0;
  const int32_t width = getFrame().width();
  const int32_t height = getFrame().height();
  // Whole-number division: three cells in a width of 100 are 33 wide, start at 0, 33 and 66, and
  // leave one unit over at the end.
  const int32_t side = (horizontal ? width : height) / count;
  URect cell = horizontal ? URect(0, 0, side, height) : URect(0, 0, width, side);
  // The loop below overwrites the number, so the real one is kept for the restore at the end.
  const int32_t remembered = value->getValue();
  // Taking each entry's text sets every number in turn; that must reach neither the value's
  // dependents (this control among them) nor its controller.
  const bool wasSilent = (value->getFlags() & UValue::kNotifySuppressed) != 0;
  value->enableNotify(false);
  for (int32_t i = 0; i <= value->getMax(); ++i) {
    cell.moveTo(horizontal ? UPointCoords{i * side, 0} : UPointCoords{0, i * side});
    value->setValue(i);
    CmStr title;
    value->toString(title);
    UValue* own = new (std::nothrow) UValue;
    if (!own) break;
    // The chosen entry's button starts on; the value's restore below tells no one, and a change
    // heard later would choose this button again over a newer number.
    if (i == remembered) {
      own->enableNotify(false);
      own->setValue(own->getMax());
      own->enableNotify(true);
    }
    UControl* button = nullptr;
    if (bitmaps) {
      UBitmap* strip = bitmaps->at(i);
      // A button with a bitmap takes the bitmap's size and shares only the cell's corner; without
      // a bitmap it takes the cell's size.
      const int32_t w = strip ? strip->getWidth() : cell.width();
      const int32_t h = strip ? strip->getHeight() : cell.height();
      button = new (std::nothrow) USwitch(URect(cell.left, cell.top, cell.left + w, cell.top + h), own, strip,
                                          USwitchBase::kOnOff);
    } else {
      // A button fills its whole cell, whatever its title measures, so the cells tile the group.
      button = new (std::nothrow) URadioButton(cell, own, title.text());
      if (button) button->setFrame(cell, false);
    }
    // The button holds its own reference, so this drops the one from creation; if no button could
    // be made, it frees the value.
    own->release();
    // A failed allocation leaves the loop rather than the method, because the number and the
    // notification state still have to be restored.
    if (!button) break;
    radioFollow(button->getValue(), this);
    addSubview(button);
  }
  // The number goes back while notices are still off, and they are turned on again only if they
  // were on at the start.
  value->setValue(remembered);
  value->enableNotify(!wasSilent);
}

// Subviews that are no controls are not counted, so the index matches the entry's number.
// positionOf() counts the same way in reverse and gives -1 for a value that belongs to no control
// here.
UControl* URadioGroupControl::getNthControl(int32_t index) const {
  int32_t at = 0;
  for (UView* view : getSubviews())
    if (auto* control = dynamic_cast<UControl*>(view)) {
      if (at == index) return control;
      ++at;
    }
  return nullptr;
}

UControl* URadioGroupControl::findControlWithTag(int32_t tag) const {
  for (UView* view : getSubviews())
    if (auto* control = dynamic_cast<UControl*>(view); control && control->getTag() == tag) return control;
  return nullptr;
}

int32_t URadioGroupControl::positionOf(const UValue* value) const {
  int32_t at = 0;
  for (UView* view : getSubviews())
    if (auto* control = dynamic_cast<UControl*>(view)) {
      if (control->getValue() == value) return at;
      ++at;
    }
  return -1;
}

void URadioGroupControl::update(CmObject* changedObject, int32_t code) {
  UValue* value = getValue();
  if (!changedObject || !value) return;
  if (changedObject == value) {
    // Switching the button on comes back here with its own value as sender, and that pass clears
    // the other buttons. A number beyond the buttons switches none on.
    if (UControl* button = getNthControl(value->getValue()))
      if (UValue* own = button->getValue(); own && own->getValue() == own->getMin()) own->editValue(own->getMax());
    return;
  }
  auto* sender = dynamic_cast<UValue*>(changedObject);
  if (!sender) return;
  if (code == kDestroyed) {
    sender->removeDependent(this);
    for (UView* view : getSubviews())
      if (auto* button = dynamic_cast<UControl*>(view); button && button->getValue() == sender) {
        // The walk must stop after this, since removing the button changes the list being walked.
        // Later buttons move down one position.
        if (removeSubview(button)) button->release();
        break;
      }
    return;
  }
  // Going off needs no answer, and returning here keeps the clearing below from starting another
  // round.
  if (sender->getValue() <= sender->getMin()) return;
  for (UView* view : getSubviews())
    if (auto* button = dynamic_cast<UControl*>(view); button && button->getValue() != sender)
      button->setIntValue(button->getMin());
  // The other buttons are cleared before the number is written, so whoever hears of the number
  // finds them off.
  const int32_t position = positionOf(sender);
  if (position >= 0 && position != value->getValue()) value->editValue(position);
}

// --- URadioValueGroup ---------------------------------------------------------------------------

URadioValueGroup::URadioValueGroup() : indexValue(new (std::nothrow) UStringListValue) {
  members.setOwnership(kCmShared);
  // The group becomes the index value's controller, so a changed index arrives in update() like a
  // member's change.
  if (indexValue) indexValue->setObject(this, kIndexTag, false);
}

URadioValueGroup::URadioValueGroup(const URadioValueGroup& other)
    : CmObject(other), FControllerInterface(other), indexValue(other.indexValue) {
  radioShareMembers(members, other.members);
  for (int32_t i = 0; i < members.count(); ++i) radioFollow(getMember(i), this);
  if (indexValue) indexValue->addRef();
}

URadioValueGroup::~URadioValueGroup() {
  radioUnfollow(members, this);
  // A copy shares the index value without becoming its controller, so whether this group is the
  // one to detach has to be tested.
  if (indexValue) {
    // Others may still hold the index value; it must not call a controller that is gone.
    if (indexValue->getController() == this) indexValue->setObject(nullptr, kIndexTag, false);
    indexValue->release();
  }
}

UValue* URadioValueGroup::getMember(int32_t index) const { return radioMemberAt(members, index); }

// The member and its index entry are added together, so a member's position is also its entry's
// number. Without a name the entry shows that position: the third member becomes "2".
UValue* URadioValueGroup::addMember(UValue* value, const char* name) {
  if (!value) return nullptr;
  members.append(value);
  radioFollow(value, this);
  if (indexValue) {
    if (name && *name) {
      indexValue->addItem(name);
    } else {
      char number[16];
      std::snprintf(number, sizeof number, "%d", members.count() - 1);
      indexValue->addItem(number);
    }
  }
  return value;
}

CmObject* URadioValueGroup::findObject(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "index") == 0) return indexValue;
  int32_t position = 0;
  // Reads a leading decimal number, so "2" and "2x" both mean position 2. Text without one gives
  // null, as does a position outside the list.
  if (std::sscanf(name, "%d", &position) != 1) return nullptr;
  return getMember(position);
}

UValue* URadioValueGroup::findValue(const char* name) { return dynamic_cast<UValue*>(findObject(name)); }

void URadioValueGroup::update(CmObject* changedObject, int32_t code) {
  auto* sender = dynamic_cast<UValue*>(changedObject);
  if (!sender || code != kRadioChanged) return;
  if (sender == indexValue) {
    // An index that names no member changes nothing; otherwise the member's own change then clears
    // the others below.
    if (UValue* member = getMember(indexValue->getValue())) member->editValue(member->getMax());
    return;
  }
  if (!members.contains(sender) || !radioIsOn(sender)) return;
  // One pass both finds the sender and clears the rest. A value added twice ends up with its later
  // position.
  int32_t position = -1;
  for (int32_t i = 0; i < members.count(); ++i) {
    UValue* member = getMember(i);
    if (member == sender)
      position = i;
    else if (member->getValue() != member->getMin())
      member->setValue(member->getMin());
  }
  if (indexValue && position >= 0 && indexValue->getValue() != position) indexValue->setValue(position);
}
