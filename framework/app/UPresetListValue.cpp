// UPresetListValue: choosing, recalling, storing, renaming and removing presets, and following
// the target; UPresetControllerHook.
#include "framework/app/UPresetListValue.h"

#include <cstring>
#include <memory>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/app/UPresetMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FPreset.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/windows/UModalDialog.h"

// The value is a flat index over a preset list and its sub-lists, -1 meaning no preset, and
// mapFlatPresetIndex turns it into the holding list and the index inside it. Choosing an index
// goes through setValue to recallPreset, which hands the preset to a provider, loads it into the
// target as attributes, or replaces the target object. storePreset runs the other way and then
// selects what it stored. In object mode update follows the target, moving the index to the preset
// that equals it. The hook and the list controller at the end only translate command numbers and
// named command values into these calls.
CM_DEFINE_CLASS(UPresetListValue, UValue)

namespace {
const char* tr(const char* key) { return ITranslator::get().translate(key); }

// 1 for the first button, 2 for Cancel, 0 when the alert was closed otherwise.
int32_t presetAsk(const char* question, const char* first) {
  return FAlertFromThread::show(FAlertFromThread::kQuestion, question, first, tr("Cancel"), nullptr, nullptr);
}

// Holds a reference and gives it back at the end of the scope.
struct Held {
  // Stays null until there is something to give back, so the many early returns in recallPreset
  // and storePreset need no release of their own.
  CmObject* object = nullptr;
  ~Held() { cmRelease(object); }
};
}  // namespace

UPresetListValue::UPresetListValue() : UValue() { value = -1; }

// Only attribute and object mode can be had here: any other mode number, kProviderMode included,
// becomes object mode.
UPresetListValue::UPresetListValue(CmObject* target, FPresetList* presets, int16_t valueMode)
    : UValue(), mode(valueMode == kAttributeMode ? kAttributeMode : kObjectMode), list(presets) {
  value = -1;
  if (list != nullptr) list->retain();
  targetPointer.set(target, this);
  // Needs the list and the target already set. The index is assigned directly, so construction
  // neither notifies nor recalls anything.
  value = matchingIndex();
}

// No target is set, as the provider makes and applies the objects. The value therefore starts at
// -1 and does not follow any object.
UPresetListValue::UPresetListValue(CmObject* context, FPresetList* presets, IPresetProvider* presetProvider)
    : UValue(), mode(kProviderMode), providerContext(context), provider(presetProvider), list(presets) {
  value = -1;
  if (list != nullptr) list->retain();
}

UPresetListValue::UPresetListValue(const UPresetListValue& other)
    : UValue(other), mode(other.mode), providerContext(other.providerContext), provider(other.provider),
      list(other.list), nameSource(other.nameSource) {
  if (list != nullptr) list->retain();
  targetPointer.set(other.targetPointer.getTarget(), this);
}

UPresetListValue::~UPresetListValue() {
  targetPointer.setTarget(nullptr);
  if (list != nullptr) list->releaseList();
}

// A missing list and an empty one both give -1, which leaves -1 as the only index setValue can
// then reach.
int32_t UPresetListValue::getMax() const { return list != nullptr ? countFlatPresets(*list) - 1 : -1; }

void UPresetListValue::select(int32_t index) {
  value = index;
  changed(1);
}

// Finds the first preset equal to the target, or -1. Folder lists are left out: their
// getPresetObject hands an object to the caller, which this loop would have to release for every
// preset it compares.
int32_t UPresetListValue::matchingIndex() const {
  CmObject* target = targetPointer.getTarget();
  if (list == nullptr || target == nullptr || mode != kObjectMode || list->getStorageKind() == FPresetList::kFolder)
    return -1;
  for (int32_t i = 0; i < list->countPresets(); ++i) {
    CmObject* object = list->getPresetObject(i);
    if (object != nullptr && object->isEqual(target)) return i;
  }
  return -1;
}

// Clamps the index and recalls the preset. With five presets, 9 becomes 4 and -7 becomes -1; -1
// only clears the choice and leaves the target alone.
void UPresetListValue::setValue(int32_t index) {
  // While notifications are suppressed the index is stored as given, without clamping, recall or
  // notice.
  if ((getFlags() & kNotifySuppressed) != 0) {
    value = index;
    return;
  }
  const int32_t top = getMax();
  if (index < -1) index = -1;
  if (index > top) index = top;
  if (index == -1) {
    if (value != -1) select(-1);
    return;
  }
  // Choosing the current preset again is not ignored: it recalls the preset, which undoes changes
  // made to the target since. The index stays, so no notice is sent from here.
  if (index == value) {
    recallPreset();
    return;
  }
  // Set before the recall, because recallPreset reads the index from value. If the preset proves
  // invalid, the recall has already put value back to -1 when changed is called.
  value = index;
  recallPreset();
  changed(1);
}

void UPresetListValue::toString(CmStr& out) const {
  if (list == nullptr || !presetTextAt(*list, value, out)) out = "-";
}

// The text becomes the current preset's name without the questions renamePreset asks; dependents
// hear of it only when the holding list took the name.
void UPresetListValue::editText(const char* text) {
  FPresetList* holder = nullptr;
  int32_t inner = 0;
  if (list == nullptr || text == nullptr || !mapFlatPresetIndex(value, *list, &holder, &inner)) return;
  if (holder->renamePreset(inner, text)) changed(1);
}

bool UPresetListValue::isPresetModifiable() const {
  FPresetList* holder = nullptr;
  int32_t inner = 0;
  return list != nullptr && mapFlatPresetIndex(value, *list, &holder, &inner) && holder->isPresetModifiable(inner);
}

// False means that no preset could be had. True does not promise that the target changed: it may
// be missing, or an attribute-mode preset may be no FAttributes.
bool UPresetListValue::recallPreset() {
  FPresetList* holder = nullptr;
  int32_t inner = 0;
  if (list == nullptr || !mapFlatPresetIndex(value, *list, &holder, &inner)) return false;
  const bool fromFolder = holder->getStorageKind() == FPresetList::kFolder;
  CmObject* object = holder->getPresetObject(inner);
  Held readObject;
  if (fromFolder) readObject.object = object;  // a folder list's object is the caller's
  if (object == nullptr) {
    FAlertFromThread::show(FAlertFromThread::kNotice, tr("Preset is invalid!"), tr("OK"), nullptr, nullptr, nullptr);
    // Drops the choice so that the value does not go on naming a preset that gives no object.
    select(-1);
    return false;
  }
  CmObject* target = targetPointer.getTarget();
  // The provider comes first, since a value in provider mode has no target and would otherwise end
  // in the empty branch.
  if (provider != nullptr) {
    provider->applyPreset(providerContext, object);
  } else if (target == nullptr) {
    // nothing to recall into
  } else if (mode == kAttributeMode) {
    if (object->isKindOf("FAttributes")) {
      target->loadAttributes(*static_cast<FAttributes*>(object));
      target->changed(1);
    }
  } else {
    Held copy;
    CmObject* replacement = object;
    // A memory list keeps its object, so the target gets a clone; otherwise later edits of the
    // target would alter the stored preset. A folder list's object already belongs to this call
    // and is used as it is.
    if (!fromFolder) replacement = copy.object = object->clone();
    if (replacement != nullptr) targetPointer.assign(replacement, this);
  }
  return true;
}

bool UPresetListValue::askName(const char* title, CmStr& name) const {
  // A name source replaces the dialog altogether, so storing can run without questions.
  if (nameSource != nullptr) return nameSource->presetName(name);
  const CmStr proposed(name);
  return UModalDialog::askText(title != nullptr ? title : tr("Type In Preset Name"), tr("Name"), proposed.text(), name);
}

// Answers the index of the preset to overwrite, or one of kNewName, kAskAgain and kCancel. With
// "A", "B" and "C" in the holder, typing "B" and choosing Overwrite gives 1. Only the holder's own
// presets are compared, so the same name in another sub-list is no conflict.
int32_t UPresetListValue::checkName(FPresetList& holder, const CmStr& name, bool allowOverwrite) const {
  if (name.isEmpty()) return kAskAgain;
  for (int32_t i = 0; i < holder.countPresets(); ++i) {
    const char* existing = holder.getPresetName(i);
    if (existing == nullptr || name.compare(existing) != 0) continue;
    // With a name source there is nobody to ask, so a name already taken ends the attempt instead
    // of opening an alert.
    if (nameSource != nullptr) return kCancel;
    CmStr question;
    if (allowOverwrite && holder.isPresetModifiable(i)) {
      question.printf(tr("There already is a preset named\n\"%s\"!\nDo you want to overwrite it?"), name.text());
      return presetAsk(question.text(), tr("Overwrite")) == 1 ? i : kCancel;
    }
    question.printf(tr("There already is a preset named\n\"%s\"!\nIt is read only. You can not overwrite it!"),
                    name.text());
    return presetAsk(question.text(), tr("OK")) == 1 ? kAskAgain : kCancel;
  }
  return kNewName;
}

bool UPresetListValue::storePreset(const char* title) {
  if (list == nullptr) return false;
  Held provided;
  if (provider != nullptr) {
    // Made before the name is asked for, so a provider with nothing to store ends the call without
    // a dialog.
    provided.object = provider->makePreset(providerContext);
    if (provided.object == nullptr) return false;
  }
  FPresetList* holder = list;
  int32_t inner = 0;
  CmStr name;
  // The new preset goes into the sub-list of the current one, and a modifiable preset's name is
  // proposed so that it can be overwritten. A fixed preset still decides the list but leaves the
  // name empty; without a current preset the top list is used.
  if (mapFlatPresetIndex(value, *list, &holder, &inner) && holder->isPresetModifiable(inner))
    name = holder->getPresetName(inner);
  else if (holder == nullptr)
    holder = list;
  int32_t check = kAskAgain;
  while (check == kAskAgain) {
    if (!askName(title, name)) return false;
    check = checkName(*holder, name, true);
    // A name source that gave an empty name could give it again without end, so the loop stops
    // here.
    if (check == kAskAgain && nameSource != nullptr) return false;
  }
  if (check == kCancel) return false;

  Held stored;
  CmObject* object = provided.object;
  const bool toFolder = holder->getStorageKind() == FPresetList::kFolder;
  if (object == nullptr) {
    CmObject* target = targetPointer.getTarget();
    if (target == nullptr) return false;
    if (mode == kAttributeMode) {
      auto* attributes = new FAttributes;
      stored.object = attributes;
      if (attributes == nullptr || !target->storeAttributes(*attributes)) return false;
      object = attributes;
    } else {
      // A memory list gets a clone, which keeps the preset apart from later edits of the target; a
      // folder list is handed the target itself, and stored stays null so that the target is not
      // released.
      object = toFolder ? target : (stored.object = target->clone());
      if (object == nullptr) return false;
    }
  }
  int32_t at = -1;
  // Taking the old preset out and adding at the same index keeps the order of the list. For a new
  // name, at stays -1.
  if (check >= 0) {
    holder->removePreset(check);
    at = check;
  }
  const int32_t added = holder->addPreset(object, name.text(), true, at);
  if (added < 0) return false;
  // The added index counts within the holder, while the value counts over the whole tree: a holder
  // starting at 5 with the preset added at 2 gives 7. select is used rather than setValue, so what
  // was just stored is not recalled into the target.
  const int32_t first = firstFlatIndexOf(*list, *holder);
  select(first < 0 ? -1 : first + added);
  return true;
}

bool UPresetListValue::renamePreset() {
  FPresetList* holder = nullptr;
  int32_t inner = 0;
  if (list == nullptr || !mapFlatPresetIndex(value, *list, &holder, &inner) || !holder->isPresetModifiable(inner))
    return false;
  const CmStr current(holder->getPresetName(inner));
  CmStr name(current);
  // Goes round until the name is new, unchanged or given up; a rejected name is shown again for
  // correction. The unchanged name is tested before checkName, which would find the preset itself
  // and report a conflict.
  for (;;) {
    const CmStr shown(name);
    if (!UModalDialog::askText(tr("Type In Preset Name"), tr("Name"), shown.text(), name)) return false;
    if (name.compare(current.text()) == 0) return true;
    const int32_t check = checkName(*holder, name, false);
    if (check == kCancel) return false;
    if (check != kNewName) continue;
    if (!holder->renamePreset(inner, name.text())) return false;
    changed(1);
    return true;
  }
}

bool UPresetListValue::removePreset() {
  FPresetList* holder = nullptr;
  int32_t inner = 0;
  if (list == nullptr || !mapFlatPresetIndex(value, *list, &holder, &inner)) return false;
  holder->removePreset(inner);  // a fixed preset stays
  // Removal moves later presets down by one, so the old index could name a neighbour; the choice
  // is cleared instead. The target keeps its contents.
  select(-1);
  return true;
}

// Keeps the index true to the target: if preset 3 is chosen and the target is edited until it
// equals none, the value becomes -1, and if it then comes to equal preset 1, the value becomes 1.
// Attribute and provider modes and folder lists do not follow.
void UPresetListValue::update(CmObject* changedObject, int32_t code) {
  UValue::update(changedObject, code);
  if (mode != kObjectMode || provider != nullptr || list == nullptr) return;
  if (list->getStorageKind() == FPresetList::kFolder || changedObject != targetPointer.getTarget()) return;
  const int32_t matching = matchingIndex();
  // Selecting only on a difference keeps dependents from being notified at every change of the
  // target.
  if (matching != value) select(matching);
}

int32_t UPresetListValue::handleMessage(FMessage& message) {
  // The tag is the flat index, and going through setValue means that picking the checked item
  // again recalls it.
  if (message.isMessage("MenuSelect")) setValue(static_cast<int32_t>(message.getInt("Tag")));
  return 1;
}

// ---- the hook ----

const char* UPresetControllerHook::commandTitle(int32_t number) const {
  static const char* const kTitles[] = {"Store Preset", "Remove Preset", "Rename Preset"};
  return number >= 0 && number < 3 ? tr(kTitles[number]) : nullptr;
}

// The result says whether there was a value to act on, not whether the command succeeded: a
// cancelled dialog still gives true.
bool UPresetControllerHook::executeCommand(int32_t number) {
  if (value == nullptr) return false;
  switch (number) {
    case 0: value->storePreset(nullptr); break;
    case 1: value->removePreset(); break;
    case 2: value->renamePreset(); break;
    default: break;
  }
  return true;
}

// ---- the controller ----

namespace {
// The position is the command's number: findObject uses it for the commands array and update picks
// the action by it, so all three must change together.
const char* const kCommandNames[3] = {"store preset", "remove preset", "rename preset"};
}  // namespace

// Takes over the caller's reference: none is added here, yet the destructor releases one.
UPresetListController::UPresetListController(UPresetListValue* presetValue) : value(presetValue) {}

UPresetListController::~UPresetListController() {
  for (UValue*& command : commands) {
    if (command == nullptr) continue;
    // A command value may be held elsewhere and outlive the controller, so it must stop pointing
    // here before its reference goes.
    command->removeDependent(this);
    cmRelease(command);
  }
  cmRelease(value);
}

// A command value is made the first time its name is asked for and the same one is answered
// afterwards. The controller keeps its reference; none is added for the caller. Unknown names give
// null.
CmObject* UPresetListController::findObject(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "preset list") == 0) return value;
  for (int32_t i = 0; i < 3; ++i) {
    if (std::strcmp(name, kCommandNames[i]) != 0) continue;
    if (commands[i] == nullptr) {
      commands[i] = new UValue;
      if (commands[i] != nullptr) {
        // The command runs while the value is set, not at the next idle pass.
        commands[i]->setImmediateNotify(true);
        commands[i]->addDependent(this);
      }
    }
    return commands[i];
  }
  return nullptr;
}

void UPresetListController::update(CmObject* changedObject, int32_t code) {
  CmObject::update(changedObject, code);
  if (value == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) {
    // Only a command turned on acts; setting it back to 0 passes through here without effect. The
    // null test matters because commands not yet asked for are null too and would match a null
    // sender.
    if (changedObject == nullptr || changedObject != commands[i] || commands[i]->getValue() == 0) continue;
    if (i == 0) value->storePreset(nullptr);
    if (i == 1) value->removePreset();
    if (i == 2) value->renamePreset();
  }
}
