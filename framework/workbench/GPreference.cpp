/*
 * Holds settings that an editor can show, reset and apply, and that can be kept in defaults or
 * attribute documents. A GPreferenceValue works with up to three values: the live one, its default
 * and an edit copy for the editor. createView() fills the copy, apply() writes it to the live
 * value and editorClosed() releases it. A linked value's changes reach the application through
 * update() and the link function, which reads the application's state into a value when called
 * with 0 and hands the value over when called with 1. The bool and path preferences work on a
 * variable or a path object instead.
 */
#include "framework/workbench/GPreference.h"

#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/controls/ULinkView.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UPathSelector.h"

CM_DEFINE_CLASS(GPreference, GModel)
CM_DEFINE_CLASS(GPreferenceValue, GPreference)
CM_DEFINE_CLASS(GPrefBoolValue, GPreferenceValue)
CM_DEFINE_CLASS(GPathPreference, GPreference)

namespace {

// Shared by all GPreferenceValue objects. While it is null, createView() prepares the edit value
// but returns no view.
GPreferenceValue::ViewBuilder viewBuilder = nullptr;
int32_t labelWidth = GPreferenceValue::kLabelWidth;

// East-Asian interfaces need the wider labels.
bool setUpLabelWidth() {
  if (ITranslator::isAsianLanguage(ITranslator::get().getUILanguage())) labelWidth = GPreferenceValue::kAsianLabelWidth;
  return true;
}
[[maybe_unused]] FInitializer labelWidthStart(&setUpLabelWidth, "GPreferenceValue");

// The store keeps texts as texts and floats as floats; everything else as an integer.
void writeValue(FDefaults& defaults, const char* key, const UValue& value, bool onlyWhenMissing) {
  // Texts and floats are tested first because the integer branch takes whatever is left, and would
  // lose a text or a fraction.
  if (const auto* text = dynamic_cast<const UStringValue*>(&value)) {
    if (onlyWhenMissing)
      defaults.setStringIfMissing(key, text->getString().text());
    else
      defaults.setString(key, text->getString().text());
  } else if (auto* floating = dynamic_cast<const UFloatValue*>(&value)) {
    const double number = const_cast<UFloatValue*>(floating)->getValueFloat();
    if (onlyWhenMissing)
      defaults.setFloatIfMissing(key, number);
    else
      defaults.setFloat(key, number);
  } else if (onlyWhenMissing) {
    defaults.setIntIfMissing(key, value.getValue());
  } else {
    defaults.setInt(key, value.getValue());
  }
}

// Copies `source` into `target` without `target`'s controller hearing of it.
void copyDetached(UValue& target, UValue* source) {
  // Controller and tag are saved here and put back at the end; a value left detached would no
  // longer report its later changes.
  CmObject* controller = target.getController();
  const int32_t tag = target.getTag();
  target.setObject(nullptr, tag, false);
  target.assignFrom(source);
  target.setObject(controller, tag, false);
}

// The name is used by the text kinds only, and a kind not listed gets an integer value. The result
// is null when allocation fails, so the other methods test the value before using it.
UValue* newValueOfKind(int32_t kind, const char* name) {
  switch (kind) {
    case GPreferenceValue::kSwitch:
    case GPreferenceValue::kAction:
      return new (std::nothrow) UValue;
    case GPreferenceValue::kText:
    case GPreferenceValue::kPassword:
      return new (std::nothrow) UStringValue(name);
    default:
      return new (std::nothrow) UIntValue(0, 1000);
  }
}

UValue* cloneValue(const UValue* value) { return value ? static_cast<UValue*>(value->clone()) : nullptr; }

// Someone else may still hold the value: it must not report to a preference that is gone.
void releaseValue(UValue*& value, const CmObject* owner) {
  if (!value) return;
  // Clears the controller only if it is still this owner; a value that has since been given
  // another controller keeps it.
  if (value->getController() == owner) value->setObject(nullptr, value->getTag(), false);
  cmRelease(value);
}

}  // namespace

// --- GPreference -------------------------------------------------------------------------------------

UView* GPreference::createView(const URectCoords& frame) {
  (void)frame;
  return nullptr;
}

// Null becomes an empty text. With an empty group or key storageDefaults() returns null, and
// storing and loading then do nothing.
void GPreference::setStorage(const char* groupText, const char* keyText) {
  storageGroup = groupText ? groupText : "";
  storageKey = keyText ? keyText : "";
}

// Joins group and key without a separator: "Audio" and "Volume" give "AudioVolume". An empty group
// is accepted here, while storageDefaults() needs both.
bool GPreference::getStorageName(CmStr& out) const {
  if (storageKey.isEmpty()) return false;
  out = storageGroup;
  out.appendString(storageKey);
  return true;
}

FDefaults* GPreference::storageDefaults() const {
  if (storageGroup.isEmpty() || storageKey.isEmpty()) return nullptr;
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getDefaults(storageGroup.text(), 0, true) : nullptr;
}

// --- GPreferenceValue --------------------------------------------------------------------------------

void GPreferenceValue::setViewBuilder(ViewBuilder builder) { viewBuilder = builder; }
int32_t GPreferenceValue::getLabelWidth() { return labelWidth; }
void GPreferenceValue::setLabelWidth(int32_t width) { labelWidth = width; }

GPreferenceValue::GPreferenceValue() : GPreferenceValue(kSwitch, nullptr, nullptr) {}

GPreferenceValue::GPreferenceValue(int32_t kind, const char* name, UValue* given) : GPreference(name), kind(kind) {
  adopt(given);
  takeDefault();
}

GPreferenceValue::GPreferenceValue(int32_t kind, const char* name, PrefLinkFunction linkFunction, int32_t linkTag,
                                   UValue* given)
    : GPreference(name), kind(kind), link(linkFunction) {
  adopt(given);
  if (link && value) {
    // Controller and tag are set before the first read, since the link function gets the value
    // itself and may look at its tag. Reading before takeDefault() makes the application's state
    // at construction the default.
    value->setObject(this, linkTag, false);
    link(value, 0);
  }
  takeDefault();
}

GPreferenceValue::GPreferenceValue(const GPreferenceValue& other)
    : GPreference(other), kind(other.kind), link(other.link), unit(other.unit), commandName(other.commandName) {
  // Cloned, so that original and copy change independently. The edit value of an open editor is
  // not carried over.
  value = cloneValue(other.value);
  // A copy answers for its own value where the original answered for the original's.
  if (value && value->getController() == &other) value->setObject(this, value->getTag(), false);
  defaultValue = cloneValue(other.defaultValue);
  if (defaultValue) defaultValue->setObject(this, kDefaultTag, false);
}

GPreferenceValue::~GPreferenceValue() {
  releaseValue(editValue, this);
  releaseValue(value, this);
  releaseValue(defaultValue, this);
}

// Takes over the caller's reference without adding one, and the destructor releases it. A caller
// who wants to keep the value needs a reference of its own.
void GPreferenceValue::adopt(UValue* given) { value = given ? given : newValueOfKind(kind, getName().text()); }

void GPreferenceValue::takeDefault() {
  defaultValue = cloneValue(value);
  // The default reports to this preference as well: a change to it reaches update(), which copies
  // it into the live value.
  if (defaultValue) defaultValue->setObject(this, kDefaultTag, false);
}

void GPreferenceValue::readLink() const {
  if (link && value) link(value, 0);
}

void GPreferenceValue::applyLink(UValue* target) const {
  if (link && target) link(target, 1);
}

// Only code 1 is acted on. A changed default is copied into the value silently, so the link is not
// called for it; a changed value goes to the link. A changed edit value passes straight on for
// kAction alone, as the other kinds wait for apply().
void GPreferenceValue::update(CmObject* sender, int32_t code) {
  if (code != 1 || !sender) return;
  if (sender == defaultValue && value) {
    copyDetached(*value, defaultValue);
  } else if (sender == value) {
    applyLink(value);
  } else if (sender == editValue && kind == kAction && value) {
    value->assignFrom(editValue);
  }
}

// Touches the edit value only, so a reset takes effect with apply() and is lost if the editor
// closes before that. kAction is left out because a change to its edit value would go through at
// once.
void GPreferenceValue::resetToDefault() {
  if (editValue && kind != kAction) editValue->assignFrom(defaultValue);
}

void GPreferenceValue::apply() {
  // A kAction edit value has already been passed on by update(), and assigning it again here could
  // set the action off a second time.
  if (editValue && value && kind != kAction) value->assignFrom(editValue);
}

UView* GPreferenceValue::createView(const URectCoords& frame) {
  if (!value) return nullptr;
  if (!editValue) {
    editValue = cloneValue(value);
    if (!editValue) return nullptr;
    editValue->setObject(this, kEditTag, false);
  }
  // The application may have changed its state since the last read, and the editor has to start
  // from the present one.
  readLink();
  // An ordinary assignment to a kAction edit value would be reported to update() and passed on to
  // the live value, so that merely opening the editor could set off the action.
  if (kind == kAction)
    copyDetached(*editValue, value);
  else
    editValue->assignFrom(value);
  return viewBuilder ? viewBuilder(*this, frame) : nullptr;
}

void GPreferenceValue::editorClosed() { releaseValue(editValue, this); }

void GPreferenceValue::setStorage(const char* groupText, const char* keyText) {
  GPreference::setStorage(groupText, keyText);
  FDefaults* defaults = storageDefaults();
  if (!defaults || !value) return;
  readLink();
  // Written only when the key is missing, so a setting saved earlier survives and load() can still
  // fetch it.
  writeValue(*defaults, getStorageKey().text(), *value, true);
}

void GPreferenceValue::store() {
  FDefaults* defaults = storageDefaults();
  if (!defaults || !value) return;
  // Picks up changes the application made by itself. Edits that have not been applied are not
  // stored.
  readLink();
  writeValue(*defaults, getStorageKey().text(), *value, false);
}

void GPreferenceValue::load() {
  FDefaults* defaults = storageDefaults();
  if (!defaults || !value) return;
  const char* key = getStorageKey().text();
  const bool isText = dynamic_cast<UStringValue*>(value) != nullptr;
  auto* floating = dynamic_cast<UFloatValue*>(value);
  const char* storedText = isText ? defaults->getString(key) : nullptr;
  // Without a link the value itself is the setting and is filled directly. A missing text is
  // loaded as an empty one.
  if (!link) {
    if (isText)
      static_cast<UStringValue*>(value)->setText(storedText ? storedText : "");
    else if (floating)
      floating->setValueFloat(static_cast<float>(defaults->getFloat(key)), false);
    else
      value->setValue(defaults->getInt(key));
    return;
  }
  // The application decides what the value finally shows: the stored value goes to it first,
  // then the value reads it back.
  UValue* stored = isText ? new (std::nothrow) UStringValue(storedText ? storedText : "") : cloneValue(value);
  if (!stored) return;
  // The temporary value keeps the tag, which the link function may look at, but has no controller,
  // so filling it does not run update().
  stored->setObject(nullptr, value->getTag(), false);
  if (!isText) {
    if (auto* storedFloat = dynamic_cast<UFloatValue*>(stored))
      storedFloat->setValueFloat(static_cast<float>(defaults->getFloat(key)), false);
    else
      stored->setValue(defaults->getInt(key));
  }
  // If the application limits a stored 150 to 100, say, this call passes 150 and the next one sets
  // the value to 100.
  link(stored, 1);
  link(value, 0);
  stored->release();
}

bool GPreferenceValue::storeAttributes(FAttributes& attributes) const {
  // With an edit value present, both attribute methods work on it alone: a document then records
  // what the editor shows, and a loaded one waits for apply() like typed input.
  if (editValue) return editValue->storeAttributes(attributes);
  if (!value) return false;
  readLink();
  return value->storeAttributes(attributes);
}

bool GPreferenceValue::loadAttributes(FAttributes& attributes) {
  if (editValue) return editValue->loadAttributes(attributes);
  if (!value) return false;
  const bool restored = value->loadAttributes(attributes);
  // Hands the value to the application explicitly, and does so even when loading answered false.
  applyLink(value);
  return restored;
}

// Steps upward and wraps round: in a range of 0 to 3, 2 becomes 3 and 3 becomes 0. The answer is
// the new value, or -1 when nothing was done: for other kinds, without a value, or while an edit
// value exists, whose apply() would overwrite the step.
int32_t GPreferenceValue::cycle() {
  if (editValue || !value || (kind != kSwitch && kind != kChoice)) return -1;
  const int32_t next = value->getValue() >= value->getMax() ? value->getMin() : value->getValue() + 1;
  value->setValueEx(next, true);
  return value->getValue();
}

// --- GPrefBoolValue ----------------------------------------------------------------------------------

GPrefBoolValue::GPrefBoolValue(const char* name, bool* variable) : GPreferenceValue(kSwitch, name, nullptr), variable(variable) {
  if (UValue* own = getValue()) {
    // Set before the controller is, so the initial state is not written back to the variable
    // through update().
    own->setValue(variable && *variable ? 1 : 0);
    own->setObject(this, 0, false);
  }
  // The base constructor took the default before the variable had been read, so it is corrected
  // here. The copy is detached because update() would otherwise treat it as a change of the
  // default.
  if (UValue* fallback = getDefaultValue()) copyDetached(*fallback, getValue());
}

void GPrefBoolValue::update(CmObject* sender, int32_t code) {
  // Without a link the variable is the target and the base class is not asked. With a link, or for
  // the default and edit values, the base class handles the change.
  if (code == 1 && sender && sender == getValue() && !getLinkFunction()) {
    if (variable) *variable = getValue()->getValue() != 0;
    return;
  }
  GPreferenceValue::update(sender, code);
}

UView* GPrefBoolValue::createView(const URectCoords& frame) {
  // The application may have set its variable directly. The base class fills the edit value from
  // the live value, so that one has to be brought up to date first.
  if (getValue() && variable) getValue()->setValue(*variable ? 1 : 0);
  return GPreferenceValue::createView(frame);
}

void GPrefBoolValue::setStorage(const char* groupText, const char* keyText) {
  // Calls the root class and skips GPreferenceValue's version, because here the variable is what
  // gets stored, as 1 or 0.
  GPreference::setStorage(groupText, keyText);
  if (FDefaults* defaults = storageDefaults(); defaults && variable)
    defaults->setIntIfMissing(getStorageKey().text(), *variable ? 1 : 0);
}

void GPrefBoolValue::store() {
  if (FDefaults* defaults = storageDefaults(); defaults && variable)
    defaults->setInt(getStorageKey().text(), *variable ? 1 : 0);
}

void GPrefBoolValue::load() {
  FDefaults* defaults = storageDefaults();
  if (!defaults || !variable) return;
  *variable = defaults->getInt(getStorageKey().text()) != 0;
  // Variable and value are both set so that they agree afterwards. Any stored integer other than 0
  // counts as true.
  if (getValue()) getValue()->setValue(*variable ? 1 : 0);
}

bool GPrefBoolValue::storeAttributes(FAttributes& attributes) const {
  // The edit value, when there is one, wins over the variable; with neither of them the state is
  // written as 0.
  const bool state = getEditValue() ? getEditValue()->getValue() != 0 : (variable && *variable);
  return attributes.setInt64("State", state ? 1 : 0);
}

bool GPrefBoolValue::loadAttributes(FAttributes& attributes) {
  int32_t state = 0;
  // A document without "State" is no failure: nothing changes and the answer is true.
  if (!attributes.queryInt32("State", state)) return true;
  if (UValue* edit = getEditValue()) {
    edit->setValue(state != 0 ? 1 : 0);
  } else {
    if (variable) *variable = state != 0;
    if (getValue()) getValue()->setValue(state != 0 ? 1 : 0);
  }
  return true;
}

// --- GPathPreference ---------------------------------------------------------------------------------

GPathPreference::GPathPreference(const char* name, FNPath* given) : GPreference(name) {
  path = given ? given : new (std::nothrow) FNPath;
  // A given path is shared with the caller and needs a reference of its own; a new one already has
  // the reference that the destructor releases.
  if (given) given->addRef();
  if (path) defaultPath = new (std::nothrow) FNPath(*path);
}

// The copy works on the same path object as the original but has its own default, and it does not
// take over the selector.
GPathPreference::GPathPreference(const GPathPreference& other) : GPreference(other), path(other.path) {
  if (path) path->addRef();
  if (other.defaultPath) defaultPath = new (std::nothrow) FNPath(*other.defaultPath);
}

GPathPreference::~GPathPreference() {
  cmRelease(defaultPath);
  cmRelease(path);
}

void GPathPreference::resetToDefault() {
  if (!path || !defaultPath) return;
  *path = *defaultPath;
  if (selector && selector->getPath()) {
    *selector->getPath() = *defaultPath;
    selector->refreshText();
  }
}

void GPathPreference::apply() {
  // Copies the contents into the existing object, so whoever shares the path sees the new one
  // without being handed another pointer.
  if (path && selector && selector->getPath()) *path = *selector->getPath();
}

UView* GPathPreference::createView(const URectCoords& frame) {
  if (!path) return nullptr;
  // The selector edits a copy: the application's path changes only on Apply.
  auto* shown = new (std::nothrow) FNPath(*path);
  if (!shown) return nullptr;
  selector = new (std::nothrow) UPathSelectorView(frame, 0, shown, getName().text(), ITranslator::get().translate("Browse..."),
                                                   nullptr);
  // Gives up the creator's reference and leaves the path to the selector, from which apply() and
  // the attribute methods fetch it.
  shown->release();
  return selector;
}

void GPathPreference::setStorage(const char* groupText, const char* keyText) {
  GPreference::setStorage(groupText, keyText);
  FDefaults* defaults = storageDefaults();
  // A path already stored under the key is left alone. Otherwise the store gets a copy, so later
  // changes to the application's path do not reach it before store().
  if (!defaults || !path || defaults->getObject(getStorageKey().text(), "FNPath")) return;
  if (auto* copy = new (std::nothrow) FNPath(*path)) defaults->setObject(getStorageKey().text(), copy);
}

void GPathPreference::store() {
  FDefaults* defaults = storageDefaults();
  if (!defaults || !path) return;
  if (auto* copy = new (std::nothrow) FNPath(*path)) defaults->setObject(getStorageKey().text(), copy);
}

void GPathPreference::load() {
  FDefaults* defaults = storageDefaults();
  if (!defaults || !path) return;
  // The cast relies on the class name asked for. Only the contents are taken, the stored object
  // stays with the store, and with nothing stored the path keeps its value.
  if (auto* stored = static_cast<FNPath*>(defaults->getObject(getStorageKey().text(), "FNPath"))) *path = *stored;
}

bool GPathPreference::storeAttributes(FAttributes& attributes) const {
  // Prefers the path shown in the selector, so a document records the choice even before it is
  // applied.
  const FNPath* shown = selector && selector->getPath() ? selector->getPath() : path;
  return shown && shown->storeAttributes(attributes);
}

bool GPathPreference::loadAttributes(FAttributes& attributes) {
  // While the editor shows the path, the configuration goes into the selector, so that Apply
  // takes it over as it does the other preferences' edit values.
  if (selector && selector->getPath()) {
    const bool restored = selector->getPath()->loadAttributes(attributes);
    selector->refreshText();
    return restored;
  }
  return path && path->loadAttributes(attributes);
}

// --- GPrefLink ---------------------------------------------------------------------------------------

UView* GPrefLink::createView(const URectCoords& frame) {
  // The link needs both a text to show, which is the name, and an address; without either there is
  // no view.
  if (getName().isEmpty() || !address || !*address) return nullptr;
  return ULinkView::createTextLink(frame, getName().text(), address);
}
