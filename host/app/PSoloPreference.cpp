/*
 * Ties a stored on/off preference to the flag PSoloManager::muteGroupSources when the program's
 * initializers run, so the flag takes its saved value without the solo manager knowing of
 * preferences.
 */
#include "host/app/PSoloPreference.h"

#include <new>

#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/FInitializer.h"
#include "host/PSoloManager.h"

namespace {

// A missing preference manager must not stop the start.
bool startSoloManagerPreference() {
  addSoloManagerPreference();
  return true;
}
[[maybe_unused]] FInitializer soloPreferenceStart(&startSoloManagerPreference, "PSoloManagerPreference", "PSoloManager");

}  // namespace

bool addSoloManagerPreference() {
  GPreferenceManager* manager = GPreferenceManager::instance();
  if (!manager) return false;
  auto* preference = new (std::nothrow) GPrefBoolValue(PSoloManager::kPreferenceTitle, &PSoloManager::muteGroupSources);
  if (!preference) return false;
  // The storage place has to be set before load, which reads the value from it.
  preference->setStorage(PSoloManager::kSettingsGroup, PSoloManager::kSettingsKey);
  preference->load();
  // The null ends the list of folder names.
  const char* const folder[] = {PSoloManager::kSettingsGroup, nullptr};
  return manager->addPreference(preference, folder, nullptr);
}
