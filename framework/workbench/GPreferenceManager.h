// GPreferenceManager: the process-wide tree of preferences. Folders are addressed by paths of
// folder names; preferences are entries below them whose data objects the tree owns. The settings
// store's load and save hooks read and write every preference, the attribute form is what a
// configuration (preference preset) holds, and switches and choice lists answer the
// "Preferences" commands bound to keys. The concrete application makes the one manager at
// construction and releases it with itself; where there is none (the plug-in), registration,
// loading, saving and the editor are skipped. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/windows/controls/UValueBox.h"

class CmContainer;
class GPreference;
class GTree;
class GTreeEntry;

// The process-wide manager is also the lower layers' list preference host (IListPreferenceHost),
// through which controls offer their own choice lists.
class GPreferenceManager : public CmObject, public IListPreferenceHost {
  CM_CLASS_NAME_OPERATIONS(GPreferenceManager, CmObject)

 public:
  // Folders and page preferences keep this entry flag; value preferences have it cleared.
  static constexpr uint16_t kPageEntry = 0x200;
  // The editor's mark for storing an entry in a configuration.
  static constexpr uint16_t kStoreMark = 0x4;
  static constexpr const char* kCommandCategory = "Preferences";
  static constexpr int32_t kMessageMilliseconds = 2200;
  static constexpr int32_t kMaxMessageLength = 1023;

  // Becomes the process-wide manager when there is none yet.
  GPreferenceManager();
  // A manager is the process's one tree; it is never copied.
  GPreferenceManager(const GPreferenceManager& other) = delete;
  CmObject* clone() const override { return nullptr; }
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &classInfo; }
  ~GPreferenceManager() override;

  // The process-wide manager, or null.
  static GPreferenceManager* instance();

  GTree* getTree() const { return tree; }

  // `path` is a null-terminated array of folder names (null: the root); `group` may be null.
  // Takes over the caller's reference: on failure the preference is released and false answered.
  bool addPreference(GPreference* preference, const char* const* path, const char* group);
  // The folder entry of the path, made level by level with `create`; null when a level is
  // missing. Names compare byte by byte.
  GTreeEntry* findFolder(const char* const* path, bool create);
  // Adds the data objects of the folder's direct entries; whether the container then holds any.
  bool collectPreferences(const char* const* path, CmContainer& container);
  // The data object of the entry the path names, or null.
  GPreference* getPreference(const char* const* path);
  void loadAll();
  void storeAll();

  void setCommandsEnabled(bool on);
  bool areCommandsEnabled() const { return commandsEnabled != 0; }
  void setConfigurationsEnabled(bool on) { configurationsEnabled = on ? 1 : 0; }
  bool areConfigurationsEnabled() const { return configurationsEnabled != 0; }
  // Set while the editor shows its "Store" column: configurations then hold only marked entries.
  void setStoreMarkedOnly(bool on) { storeMarkedOnly = on ? 1 : 0; }
  bool isStoreMarkedOnly() const { return storeMarkedOnly != 0; }

  // Opens the preference editor on the folder or page the path text names; false when there is
  // no editor. Nothing until the editor installs its hook.
  bool runEditor(const char* path);
  using EditorHook = bool (*)(GPreferenceManager& manager, const char* path);
  static void setEditorHook(EditorHook hook);

  // A configuration: one nested set per preference with a storage name.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  // "Interpret" and "CanInterpret" for actions of the category "Preferences".
  int32_t handleMessage(FMessage& message) override;

  // A choice list in the translated folders, stored under the preference's group and name; the
  // preference's sync hears its value with its id.
  void addListPreference(const ListPreference& preference) override;

  // The settings store's hooks.
  static void loadHook();
  static void saveHook();

 private:
  const char* entryName(const GTreeEntry* entry) const;

  GTree* tree = nullptr;  // one reference
  uint8_t configurationsEnabled = 0;
  uint8_t storeMarkedOnly = 0;
  uint8_t commandsEnabled = 0;
};
