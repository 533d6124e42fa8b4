/*
 * Registers a switch bound directly to GEditController::popupToolbox with the preference manager,
 * two folders deep, and gives it a storage place once it has been accepted.
 */
#include "framework/workbench/GEditPreferences.h"

#include <new>

#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/editing/GEditController.h"
#include "framework/ui/graphics/ITranslator.h"

bool registerPopupToolboxPreference() {
  GPreferenceManager* manager = GPreferenceManager::instance();
  if (!manager) return false;
  ITranslator& translator = ITranslator::get();
  auto* preference =
      new (std::nothrow) GPrefBoolValue(translator.translate("Popup Toolbox on right Click"), &GEditController::popupToolbox);
  if (!preference) return false;
  const char* const tools[] = {translator.translate("Editing"), translator.translate("Tools"), nullptr};
  preference->addRef();  // kept past a failed insertion, which releases the manager's reference
  const bool added = manager->addPreference(preference, tools, nullptr);
  // Set only after a successful insertion; a rejected preference gets no storage, and the release
  // below gives up the last reference held here.
  if (added) preference->setStorage("GEditor", "Popup Toolbox");
  preference->release();
  return added;
}
