// GAlternateKeySets: named snapshots of the key table, one "KeyCommands" document per file in a
// folder ("Alt_Keycommands" in the user's application-data folder), so that the user can switch
// between keyboard layouts. The key command editor stores, loads and deletes them; the command
// "Toggle Alternate Key Commands" loads one after another through loadNextSet. A start-up hook
// gives a user who has no such folder a copy of the one beside the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FAttributes;
class GCommandManager;

class GAlternateKeySets {
 public:
  static constexpr const char* kFolderName = "Alt_Keycommands";
  static constexpr const char* kDocumentRoot = "KeyCommands";
  static constexpr int32_t kLoadedMessageMilliseconds = 1400;

  // The sets in a folder given by its native path; it is made when missing whenever it is used.
  explicit GAlternateKeySets(std::string folderText);
  // The user's sets.
  static GAlternateKeySets user();

  const std::string& folderText() const { return folder; }
  // The set files' native paths, in the order the folder lists them; a row of the editor's list
  // is an index into it.
  std::vector<std::string> setFiles() const;
  // File names without their extension.
  std::vector<std::string> setNames() const;

  // What a set holds: the editor fills it from its marked rows; false when it stored nothing.
  using StoringRule = std::function<bool(FAttributes& attributes)>;
  // The whole table and the macros, for callers without marks.
  static StoringRule wholeTable(GCommandManager& manager);
  // Asks for a name ("Name"), then writes the set under it, replacing a set of that name. False
  // when cancelled, when the rule stored nothing or the file could not be written.
  bool storeSet(const StoringRule& rule);
  bool storeSetAs(const char* name, const StoringRule& rule);
  // Asks before it removes the set file of the row.
  bool deleteSet(int32_t row);
  // True when the registry restored itself from the row's set.
  bool loadSet(int32_t row, GCommandManager& manager);
  // The next set at the cycling position, wrapping after the last; false when there is no set.
  // True also when the set could not be read (the position then stays).
  bool loadNextSet(GCommandManager& manager);

  // The process-wide cycling position (0 at start).
  static int32_t cyclingPosition();
  static void setCyclingPosition(int32_t position);

  // The start-up copy: when `userFolder` does not exist and `moduleFolder` does, the module's
  // folder is copied there with all its contents. True when it copied.
  static bool copyModuleSets(const std::string& moduleFolder, const std::string& userFolder);
  // The same for the user's and the program's folders; the start-up hook "GCommandEditController".
  static bool supplyUserSets();

 private:
  bool ensureFolder() const;
  bool readSet(const std::string& file, GCommandManager& manager) const;

  std::string folder;
};
