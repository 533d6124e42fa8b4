// VarnixGallery's "prefs": a document application in mode 1 with the application preferences
// and the language preference, whose stored values the settings store brings in; `--set` changes
// values through their link functions, every value preference is printed in tree order as
// "PATH = TEXT", and the settings store is saved on the way out.
#include "tools/gallery/GalleryPrefs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/workbench/GApplication.h"
#include "framework/workbench/GApplicationPreferences.h"
#include "framework/workbench/GPreference.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"

namespace {

gallery::PrefsEditor prefsEditor = nullptr;

// A value preference's text as the editor would show it, read from the application first.
std::string valueText(GPreferenceValue& preference) {
  UValue* value = preference.getValue();
  if (!value) return {};
  if (PrefLinkFunction link = preference.getLinkFunction()) link(value, 0);
  CmStr text;
  value->toString(text);
  return text.text();
}

void printEntries(GTreeEntry* folder, const std::string& prefix) {
  for (GTreeEntry* entry = folder->getFirstSubEntry(); entry; entry = entry->getNextSibling()) {
    if (auto* preference = dynamic_cast<GPreferenceValue*>(entry->getDataObject())) {
      std::printf("%s%s = %s\n", prefix.c_str(), preference->getName().text(), valueText(*preference).c_str());
      continue;
    }
    if (entry->getDataObject()) continue;  // links and pages of their own show no value
    printEntries(entry, prefix + entry->getStoredName().text() + "/");
  }
}

// "Folder/.../Name=Text" applied to the value through its link function; false when the path
// names no value preference.
bool applySetting(GPreferenceManager& manager, const std::string& setting) {
  const size_t equals = setting.find('=');
  if (equals == std::string::npos) return false;
  std::vector<std::string> names;
  const std::string path = setting.substr(0, equals);
  for (size_t begin = 0;;) {
    const size_t slash = path.find('/', begin);
    names.push_back(path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  pointers.push_back(nullptr);
  auto* preference = dynamic_cast<GPreferenceValue*>(manager.getPreference(pointers.data()));
  if (!preference || !preference->getValue()) return false;
  UValue* value = preference->getValue();
  value->editText(setting.c_str() + equals + 1);
  if (PrefLinkFunction link = preference->getLinkFunction()) link(value, 1);
  return true;
}

int runPrefs(int argc, char** argv) {
  std::vector<std::string> settings;
  std::string png;
  bool editor = false;
  bool show = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
      settings.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
    } else if (std::strcmp(argv[i], "--editor") == 0) {
      editor = true;
    } else if (std::strcmp(argv[i], "--show") == 0) {
      show = true;
    } else {
      std::fprintf(stderr, "usage: VarnixGallery prefs [--set PATH=TEXT]... [--editor] [--png FILE] [--show]\n");
      return 2;
    }
  }
  if (!gallery::startWindowLayer(show)) return 1;
  UController::setAllowSeveralInstances(true);
  int result = 0;
  {
    GApplication application(UController::kApplicationMode, "VarnixGallery");
    // The application releases the manager with itself.
    auto* manager = new GPreferenceManager;
    registerApplicationPreferences(app_prefs::kAll);
    // The start without its start-up action: the gallery opens no documents.
    if (!application.runStartUp()) {
      std::fprintf(stderr, "the application did not start\n");
      return 1;
    }
    application.loadSettings();
    application.readSettings();
    for (const std::string& setting : settings) {
      if (applySetting(*manager, setting)) continue;
      std::fprintf(stderr, "no preference %s\n", setting.c_str());
      result = 1;
    }
    printEntries(manager->getTree()->getRoot(), "");
    if (editor) {
      if (prefsEditor) {
        result = prefsEditor(png, show);
      } else {
        std::fprintf(stderr, "no preference editor\n");
        result = 1;
      }
    }
    if (FDefaultPool* pool = FDefaultPool::instance(); pool && !pool->save()) {
      std::fprintf(stderr, "the settings could not be saved\n");
      result = 1;
    }
  }
  plat::ui::shutdown();
  return result;
}

const gallery::CommandRegistration prefsCommand("prefs", &runPrefs);

}  // namespace

void gallery::setPrefsEditor(PrefsEditor editor) { prefsEditor = editor; }
