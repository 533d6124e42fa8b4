/*
 * Connects a set of preference rows to live settings of the application and of the controls.
 * registerApplicationPreferences builds a row for each flag it is given and hands it to the
 * preference manager with its folder, group and storage key. Each row made by make carries
 * linkApplicationPreference and a tag, and by that tag the function copies the setting into the
 * row's value or the value back into the setting. The rows keep no state of the settings here;
 * tooltips, undo depth, knobs, sliders and drag delay are process-wide, the rest belong to the
 * running GApplication.
 */
#include "framework/workbench/GApplicationPreferences.h"

#include <cctype>
#include <new>

#include "framework/app/GActionProcessor.h"
#include "framework/app/UTranslator.h"
#include "framework/workbench/GApplication.h"
#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "framework/ui/windows/controller/UController.h"

// The top of the range stands for "no number" and is shown as "oo"; with the range 1 to 100000
// used below, 99999 shows as digits and 100000 as "oo".
void GMaxUndoValue::toString(CmStr& text) const {
  if (getValue() == getMax()) {
    text = "oo";
    return;
  }
  UIntValue::toString(text);
}

// Only the first character decides: "50" is parsed as a number, while "oo", "-5", an empty text or
// null all select the maximum. That lets the text written by toString be read back to the same
// value.
void GMaxUndoValue::editText(const char* text) {
  // The cast matters because isdigit is undefined for negative char values, which non-ASCII text
  // can produce.
  if (text && std::isdigit(static_cast<unsigned char>(*text))) {
    UIntValue::editText(text);
    return;
  }
  setValueEx(getMax(), true);
}

namespace {

using namespace app_prefs;

const char* prefText(const char* key) { return ITranslator::get().translate(key); }

// The application keeps the automatic-save interval in milliseconds, while the row shows minutes.
constexpr float kMinutes = 60000.0f;

bool showsTips() { return (UToolTipCollection::instance().getFlags() & UToolTipCollection::kShowTips) != 0; }

// The address of "Usage Profiling Info"; the link row keeps a pointer to its text.
CmStr& infoAddress() {
  static CmStr address;
  return address;
}

// Adds the preference under the folder with its storage; false when it could not be made.
bool add(GPreferenceValue* preference, const char* const* folder, const char* group, const char* storageGroup,
         const char* storageKey, const char* unit = nullptr) {
  // Takes over the caller's reference whatever the outcome, so the result of make can be passed in
  // directly, null included.
  GPreferenceManager* manager = GPreferenceManager::instance();
  if (!preference || !manager) {
    cmRelease(preference);
    return false;
  }
  if (unit) preference->setUnit(unit);
  preference->addRef();  // kept past a failed insertion, which releases the manager's reference
  const bool added = manager->addPreference(preference, folder, group);
  // Three cases: a group and key store under that group, a key alone goes through setStorageName,
  // and a null key leaves the preference without storage, as for the send button.
  if (added && storageKey) {
    if (storageGroup)
      preference->setStorage(storageGroup, storageKey);
    else
      preference->setStorageName(storageKey);
  }
  preference->release();
  return added;
}

UStringListValue* listOf(std::initializer_list<const char*> items) {
  auto* list = new (std::nothrow) UStringListValue;
  if (!list) return nullptr;
  for (const char* item : items) list->addItem(prefText(item));
  return list;
}

// A null value gives a null preference, so callers can nest an allocation that may fail. If the
// preference itself cannot be allocated, the value is released here, since nobody else holds it.
GPreferenceValue* make(int32_t kind, const char* title, int32_t tag, UValue* value) {
  if (!value) return nullptr;
  auto* preference = new (std::nothrow) GPreferenceValue(kind, prefText(title), &linkApplicationPreference, tag, value);
  if (!preference) value->release();
  return preference;
}

}  // namespace

// Direction 0 loads the live setting into the value; any other direction writes the value to the
// setting. Without a running GApplication the cases that need it leave both sides untouched, while
// the process-wide ones still work.
void linkApplicationPreference(UValue* value, int32_t direction) {
  if (!value) return;
  GApplication* application = GApplication::running();
  const bool read = direction == 0;
  switch (value->getTag()) {
    case kShowTipsTag:
      if (read)
        value->setValue(showsTips() ? 1 : 0);
      else
        UToolTipCollection::instance().setShowTips(value->getValue() != 0);
      break;
    case kMaximumUndoTag:
      // The limit -1 corresponds to the top of the range in both directions: -1 is read as 100000,
      // and 100000 is written as -1, so exactly 100000 can't be set as a finite depth.
      if (read)
        value->setValue(GActionProcessorBase::depthLimit == -1 ? value->getMax() : GActionProcessorBase::depthLimit);
      else
        GActionProcessorBase::depthLimit = value->getValue() == value->getMax() ? -1 : value->getValue();
      break;
    case kAutoSaveTag:
      if (!application) break;
      if (read)
        value->setValue(application->isAutoSave() ? 1 : 0);
      else
        application->setAutoSave(value->getValue() != 0);
      break;
    case kAutoSaveIntervalTag:
      if (!application) break;
      // The default of 600000 ms reads as 10 minutes; writing 0.5 gives 30000 ms. The cast on the
      // way back drops any fraction of a millisecond.
      if (read)
        value->setValueFloat(static_cast<float>(application->getAutoSaveInterval()) / kMinutes, false);
      else
        application->setAutoSaveInterval(static_cast<int32_t>(value->getValueFloat() * kMinutes));
      break;
    case kBackupFilesTag:
      if (!application) break;
      if (read)
        value->setValue(application->getMaxBackupFiles());
      else
        application->setMaxBackupFiles(value->getValue());
      break;
    case kStartupActionTag:
      if (!application) break;
      if (read)
        value->setValue(application->getStartupAction());
      else
        application->setStartupAction(value->getValue());
      break;
    case kKnobModeTag:
      if (read) {
        value->setValue(UKnob::getKnobMode());
      } else {
        UKnob::setKnobMode(static_cast<int16_t>(value->getValue()));
        // The mode is already set when the hook runs, so an override that asks UKnob sees the new
        // one.
        if (application) application->knobModeChanged(value->getValue());
      }
      break;
    case kDragDelayTag:
      if (read)
        value->setValue(static_cast<int32_t>(UController::getDragDelay()));
      else
        UController::setDragDelay(static_cast<uint32_t>(value->getValue()));
      break;
    case kSliderModeTag:
      if (read)
        value->setValue(USlider::getSliderMode());
      else
        USlider::setSliderMode(value->getValue());
      break;
    case kUsageProfileTag:
      if (!application) break;
      if (read)
        value->setValue(application->isUsageProfiling() ? 1 : 0);
      else
        application->setUsageProfiling(value->getValue() != 0);
      break;
    case kSendUsageProfileTag:
      // The button's press: the value is set back at once, which comes here again with 0.
      if (read || value->getValue() == 0) {
        if (read) value->setValue(0);
        break;
      }
      // Without a running application nothing is sent, yet the value still returns to 0.
      if (application) application->sendUsageProfile();
      value->setValue(0);
      break;
    default:
      break;
  }
}

// Does nothing until the preference manager exists, so that has to be created first.
void registerApplicationPreferences(uint32_t flags) {
  if (!GPreferenceManager::instance()) return;
  // A folder is a path of translated names ended by null; the third one nests "Controls" inside
  // "Editing".
  const char* const general[] = {prefText("General"), nullptr};
  const char* const editing[] = {prefText("Editing"), nullptr};
  const char* const controls[] = {prefText("Editing"), prefText("Controls"), nullptr};
  const char* group = GApplication::kSettingsGroup;
  const char* controlsGroup = "z Controls";
  const char* autoSaveGroup = "autoSave";

  if (flags & kKnobMode)
    add(make(GPreferenceValue::kChoice, "Knob Mode", kKnobModeTag, listOf({"Circular", "Relative Circular", "Linear"})),
        controls, controlsGroup, group, "Knob Mode");
  if (flags & kSliderMode)
    add(make(GPreferenceValue::kChoice, "Slider Mode", kSliderModeTag, listOf({"Jump", "Touch", "Ramp", "Relative"})),
        controls, controlsGroup, group, "Slider Mode");
  if (flags & kShowTips)
    add(make(GPreferenceValue::kSwitch, "Show Tips", kShowTipsTag, new (std::nothrow) UIntValue(0, 1)), general, nullptr,
        group, "Show Tips");
  if (flags & kDragDelay) {
    // Sets the delay even if the row can't be made, and registering again with this flag puts it
    // back to 200.
    UController::setDragDelay(200);
    add(make(GPreferenceValue::kNumber, "Drag Delay", kDragDelayTag, new (std::nothrow) UIntValue(0, 500)), editing,
        nullptr, group, "Drag Delay", "ms");
  }
  if (flags & kMaximumUndo)
    add(make(GPreferenceValue::kNumber, "Maximum Undo", kMaximumUndoTag, new (std::nothrow) GMaxUndoValue(1, 100000)),
        general, nullptr, group, "Maximum Undo");
  if (flags & kAutoSave) {
    add(make(GPreferenceValue::kSwitch, "Auto Save", kAutoSaveTag, new (std::nothrow) UIntValue(0, 1)), general,
        autoSaveGroup, nullptr, "GApplication - AutosaveOnOff");
    UFloatValue* interval = new (std::nothrow) UFloatValue(0.5f, 60.0f);
    if (interval) interval->setPrecision(1);
    add(make(GPreferenceValue::kNumber, "Auto Save Interval", kAutoSaveIntervalTag, interval), general, autoSaveGroup,
        nullptr, "GApplication - AutosaveInterval", "min");
    // Backup files are offered only together with automatic saving; kBackupFiles without kAutoSave
    // adds nothing.
    if (flags & kBackupFiles)
      add(make(GPreferenceValue::kNumber, "Maximum Backup Files", kBackupFilesTag, new (std::nothrow) UIntValue(1, 25)),
          general, autoSaveGroup, nullptr, "GApplication - AutosaveVersions");
  }
  if (flags & kStartupAction) {
    UStringListValue* actions = listOf({});
    GApplication* application = GApplication::running();
    const bool mode1 = application && application->getWindowMode() == UController::kApplicationMode;
    if (actions) {
      // In application mode "Do Nothing" is left out and the other entries move up one place,
      // which the start-up makes good by adding one. "Open Last Project" is thus entry 1 normally
      // and entry 0 in that mode. Inserting or reordering entries changes the meaning of stored
      // choices.
      if (!mode1) actions->addItem(prefText("Do Nothing"));
      for (const char* item : {"Open Last Project", "Open 'Default' Template", "Show Open Dialog", "Show Template Dialog",
                               "Show Open Options Dialog"})
        actions->addItem(prefText(item));
    }
    add(make(GPreferenceValue::kChoice, "On Startup", kStartupActionTag, actions), general, nullptr, nullptr,
        "GApplication - StartupAction");
  }
  if (flags & kUsageProfile) {
    add(make(GPreferenceValue::kSwitch, "Usage Profile", kUsageProfileTag, new (std::nothrow) UIntValue(0, 1)), general,
        nullptr, group, "Usage Profile");
    add(make(GPreferenceValue::kAction, "Send Usage Profile to Quillmark", kSendUsageProfileTag,
             new (std::nothrow) UIntValue(0, 1)),
        general, nullptr, nullptr, nullptr);
    FDefaultPool* pool = FDefaultPool::instance();
    FDefaults* settings = pool ? pool->getDefaults(group, 0, true) : nullptr;
    const char* address = settings ? settings->getString(kInfoAddressKey) : nullptr;
    // The link row appears only when the settings hold a non-empty address. It is copied to the
    // static string first because the row points into that text, which must stay unchanged while
    // the row exists.
    if (address && *address) {
      infoAddress() = address;
      if (auto* link = new (std::nothrow) GPrefLink(prefText("Usage Profiling Info"), infoAddress().text()))
        GPreferenceManager::instance()->addPreference(link, general, nullptr);
    }
  }
}
