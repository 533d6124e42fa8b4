/*
 * Moves the cross-hair cursor's process-wide settings between an editing page, a settings group,
 * attribute sets and a toggle command. The page works on value objects that findValue makes on
 * first request; valuesFromSettings, resetToDefault and apply skip those not made yet. Edits stay
 * in the values until apply copies them to the settings. store writes the settings, not the
 * values, so apply has to come first. load and loadAttributes go the other way: they change the
 * settings, then refresh the values.
 */
#include "framework/workbench/CrossHairPreference.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UColorSelector.h"

namespace {

UCrossHairCursor::Settings& settings() { return UCrossHairCursor::settings(); }

FDefaults* settingsGroup(bool create) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getDefaults(UCrossHairCursor::kSettingsGroup, 0, create) : nullptr;
}

// Makes a value on the first call and answers the same one afterwards. After a failed allocation
// the pointer stays null, so the next call tries again. T needs a default constructor, which is
// why the two plain UIntValue members, built with a range, are made in findValue itself.
template <class T>
T* made(T*& value, CrossHairPreference* controller, int32_t tag) {
  if (!value) {
    value = new (std::nothrow) T;
    if (value) value->setObject(controller, tag, false);
  }
  return value;
}

void forget(UValue*& value) {
  if (!value) return;
  // The value may outlive this reference if others hold it, so it is detached from the controller
  // first; otherwise it would keep pointing at a destroyed preference.
  value->setObject(nullptr, value->getTag(), false);
  value->release();
  value = nullptr;
}

}  // namespace

void MaskWidthValue::toString(CmStr& text) const {
  char buffer[16];
  // Value 1 gives 1 pixel, 2 gives 3 and 3 gives 5.
  std::snprintf(buffer, sizeof buffer, "%d", 2 * getValue() - 1);
  text = buffer;
}

void MaskWidthValue::editText(const char* text) {
  if (!text) return;
  char* end = nullptr;
  const long pixels = std::strtol(text, &end, 10);
  // Text that does not start with a number leaves the value as it was; "3 px" is read as 3.
  if (end == text) return;
  // The inverse of toString, with an even width going to the next smaller odd one: 5 gives 3, and
  // 4 gives 3 / 2 + 1 = 2. A 0 gives 1, since -1 / 2 is cut to 0.
  setValueEx(static_cast<int32_t>((pixels - 1) / 2 + 1), true);
}

CrossHairPreference::CrossHairPreference() : GPreference("Cross Hair Cursor") {
  GCommandManager::instance().addCommandHandler(this);
}

// The value pointers are not copied: they start null, so the copy makes its own values bound to
// itself. It also registers as a command handler in its own right, matching the removal in the
// destructor.
CrossHairPreference::CrossHairPreference(const CrossHairPreference& other) : GPreference(other), FControllerInterface() {
  GCommandManager::instance().addCommandHandler(this);
}

CrossHairPreference::~CrossHairPreference() {
  GCommandManager::instance().removeCommandHandler(this);
  // forget takes a UValue*&, which the members' derived pointer types cannot bind to, hence the
  // array. It is the array's copies that become null, not the members.
  UValue* values[] = {enabled, maskWidth, maskColor, lineColor, lineStyle};
  for (UValue*& value : values) forget(value);
}

UValue* CrossHairPreference::findValue(const char* name) {
  if (!name) return nullptr;
  const std::string key = name;
  if (key == "enabled") {
    if (!enabled && (enabled = new (std::nothrow) UIntValue(0, 1))) enabled->setObject(this, 1, false);
    return enabled;
  }
  if (key == "maskWidth") return made(maskWidth, this, 2);
  if (key == "maskColor") return made(maskColor, this, 3);
  if (key == "lineColor") return made(lineColor, this, 4);
  if (key == "lineStyle") {
    if (!lineStyle && (lineStyle = new (std::nothrow) UIntValue(0, 1))) lineStyle->setObject(this, 5, false);
    return lineStyle;
  }
  return nullptr;
}

void CrossHairPreference::valuesFromSettings() {
  const UCrossHairCursor::Settings& s = settings();
  if (enabled) enabled->setValue(s.enabled ? 1 : 0);
  if (maskWidth) maskWidth->setValue(s.maskWidth);
  if (maskColor) maskColor->setColor(s.maskColor);
  if (lineColor) lineColor->setColor(s.lineColor);
  if (lineStyle) lineStyle->setValue(s.lineStyle);
}

// Changes only the values; the settings, and so the cursor, keep their state until apply runs.
void CrossHairPreference::resetToDefault() {
  if (enabled) enabled->setValue(0);
  if (maskWidth) maskWidth->setValue(2);
  if (maskColor) maskColor->setColor(0xAAFFAAu);
  if (lineColor) lineColor->setColor(0u);
  if (lineStyle) lineStyle->setValue(2);  // the value keeps its range
}

void CrossHairPreference::apply() {
  UCrossHairCursor::Settings& s = settings();
  if (enabled) s.enabled = enabled->getValue() != 0;
  if (maskWidth) s.maskWidth = maskWidth->getValue();
  // Only the low 24 bits reach the settings: 0xFFAAFFAA becomes 0xAAFFAA.
  if (maskColor) s.maskColor = maskColor->getColor() & 0xFFFFFF;
  if (lineColor) s.lineColor = lineColor->getColor() & 0xFFFFFF;
  if (lineStyle) s.lineStyle = lineStyle->getValue();
}

UView* CrossHairPreference::createView(const URectCoords& frame) {
  ITemplateFactory* factory = ITemplateFactory::get();
  UView* view = factory ? factory->createTemplateView(kTemplateName, this, nullptr) : nullptr;
  if (!view) return nullptr;
  // Comes after the template is built, because values first requested during the build do not
  // exist before it and would keep their initial contents.
  valuesFromSettings();
  const URectCoords built = view->getFrame();
  // Only the left and top of the wanted frame count; the size is the template's own. A 300 by 200
  // page put at (10, 20) gets the frame 10, 20, 310, 220.
  view->setFrame(URectCoords{frame.left, frame.top, frame.left + built.width(), frame.top + built.height()}, false);
  return view;
}

// A value that exists wins over the setting, so edits not yet applied are included, unlike in
// store.
bool CrossHairPreference::storeAttributes(FAttributes& attributes) const {
  const UCrossHairCursor::Settings& s = settings();
  attributes.setInt64("Enabled", enabled ? enabled->getValue() : (s.enabled ? 1 : 0));
  attributes.setInt64("MaskWidth", maskWidth ? maskWidth->getValue() : s.maskWidth);
  attributes.setInt64("LineStyle", lineStyle ? lineStyle->getValue() : s.lineStyle);
  attributes.setInt64("UserMaskColor", maskColor ? maskColor->getColor() : s.maskColor);
  attributes.setInt64("UserLineColor", lineColor ? lineColor->getColor() : s.lineColor);
  return true;
}

bool CrossHairPreference::loadAttributes(FAttributes& attributes) {
  UCrossHairCursor::Settings& s = settings();
  bool flag = false;
  int32_t number = 0;
  uint32_t color = 0;
  // What is found goes straight into the settings without waiting for apply; an attribute that is
  // missing leaves its setting alone.
  if (attributes.queryBool("Enabled", flag)) s.enabled = flag;
  if (attributes.queryInt32("MaskWidth", number)) s.maskWidth = number;
  if (attributes.queryInt32("LineStyle", number)) s.lineStyle = number;
  if (attributes.queryUInt32("UserMaskColor", color)) s.maskColor = color;
  if (attributes.queryUInt32("UserLineColor", color)) s.lineColor = color;
  valuesFromSettings();
  return true;
}

void CrossHairPreference::store() {
  FDefaults* group = settingsGroup(true);
  if (!group) return;
  const UCrossHairCursor::Settings& s = settings();
  group->setInt("Show Cursor", s.enabled ? 1 : 0);
  group->setInt("Mask Width", s.maskWidth);
  group->setInt64("Mask Color", s.maskColor);
  group->setInt64("Line Color", s.lineColor);
  group->setInt("Line Style", s.lineStyle);
}

void CrossHairPreference::load() {
  if (FDefaults* group = settingsGroup(false)) {
    UCrossHairCursor::Settings& s = settings();
    int64_t number = 0;
    // number is used only after a successful query, so a missing key keeps the current setting and
    // never picks up the number of the key before it.
    if (group->queryInt64("Show Cursor", number)) s.enabled = number != 0;
    if (group->queryInt64("Mask Width", number)) s.maskWidth = static_cast<int32_t>(number);
    if (group->queryInt64("Mask Color", number)) s.maskColor = static_cast<uint32_t>(number);
    if (group->queryInt64("Line Color", number)) s.lineColor = static_cast<uint32_t>(number);
    if (group->queryInt64("Line Style", number)) s.lineStyle = static_cast<int32_t>(number);
  }
  // Runs even when there is no group, so the values drop unapplied edits and show the current
  // settings.
  valuesFromSettings();
}

int32_t CrossHairPreference::handleMessage(FMessage& message) {
  const bool asking = message.isMessage("CanInterpret");
  if (asking || message.isMessage("Interpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action || !(action->category() == kCommandCategory) || !(action->name() == kCommandName)) return 0;
    // "CanInterpret" only asks whether the command is handled here, so it has to answer before the
    // switch below changes anything.
    if (asking) return 1;
    settings().enabled = !settings().enabled;
    // An existing value follows the switch; with the old state left in it, the next apply would
    // undo the command.
    if (enabled) enabled->setValue(settings().enabled ? 1 : 0);
    return 1;
  }
  if (message.isMessage("ColorCell Selected")) {
    auto* value = dynamic_cast<UColorValue*>(message.getObject("ColorCell"));
    if (!value) value = dynamic_cast<UColorValue*>(message.getObject("Value"));
    if (value) {
      UColor color;
      value->getColor(color);
      UColorSelector selector(color, true);
      // The chosen colour goes into the value only, and reaches the settings with the next apply.
      // When run answers false the value keeps its colour.
      if (selector.run()) value->setColor(selector.getColor());
    }
    return 1;
  }
  return 0;
}

bool registerCrossHairPreference(const char* const* folderPath) {
  GPreferenceManager* manager = GPreferenceManager::instance();
  // Checked before the command is registered, so without a manager nothing is registered at all.
  if (!manager) return false;
  static const GCommandTableRow command[] = {{CrossHairPreference::kCommandCategory, CrossHairPreference::kCommandName, 0, 0, 0}};
  GCommandManager::instance().registerCommands(command, 1);
  auto* preference = new (std::nothrow) CrossHairPreference;
  if (!preference) return false;
  preference->GPreference::addRef();  // kept past a failed insertion
  const bool added = manager->addPreference(preference, folderPath, nullptr);
  preference->GPreference::release();
  return added;
}
