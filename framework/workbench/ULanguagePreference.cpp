/*
 * Offers the translator's languages as a preference and carries the choice back to it. A static
 * initializer calls addLanguagePreference, which builds the list and registers
 * linkLanguagePreference as its callback; the callback then copies the language index one way or
 * the other.
 */
#include "framework/workbench/ULanguagePreference.h"

#include <new>
#include <vector>

#include "framework/app/UTranslator.h"
#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/FInitializer.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {

// An initializer that fails stops the start; a missing preference must not.
bool startLanguagePreference() {
  addLanguagePreference();
  return true;
}
[[maybe_unused]] FInitializer languagePreferenceStart(&startLanguagePreference, "UTranslator");

}  // namespace

void linkLanguagePreference(UValue* value, int32_t direction) {
  if (!value || value->getTag() != kLanguagePreferenceTag) return;
  if (direction == 0)
    value->setValue(UTranslator::instance().getLanguageIndex());
  else
    UTranslator::instance().setLanguage(value->getValue());
}

bool addLanguagePreference() {
  GPreferenceManager* manager = GPreferenceManager::instance();
  if (!manager) return false;
  auto* list = new (std::nothrow) UStringListValue;
  if (!list) return false;
  // The order must stay the translator's: the callback exchanges a bare index, so a sorted list
  // would select another language.
  for (const char* name : UTranslator::instance().offeredLanguages()) list->addItem(name);
  UTranslator& translator = UTranslator::instance();
  auto* preference = new (std::nothrow) GPreferenceValue(GPreferenceValue::kChoice, translator.translate("Language"),
                                                         &linkLanguagePreference, kLanguagePreferenceTag, list);
  if (!preference) {
    // No preference exists to take the list over, so the reference from new is given back here.
    list->release();
    return false;
  }
  const char* const general[] = {translator.translate("General"), nullptr};
  return manager->addPreference(preference, general, nullptr);
}
