// The instrument's command tables with their default keys and their actions: three of the full
// editor (pages, edits, navigation and global commands; program commands; sample and loop
// commands) and the plug-in application's own, which describes what the player edition offers.
// Two start-up hooks hand them to the command registry; the second replaces the first, so the
// registry the player runs with holds the application's table alone. The editor carries a command
// out by finding its row, whichever table is registered.
#pragma once

#include <cstdint>

#include "editor/VarnixEditor.h"
#include "framework/app/GCommandManager.h"

namespace varnix_commands {

// One command: its key binding (what the registry is given) and its action. A row without a
// handler is a key the editor leaves to others (the views take the zoom and loop commands).
struct VarnixCommandRow {
  const char* category;
  const char* name;
  uint8_t character;
  uint8_t virtualKey;
  uint8_t modifiers;
  VarnixEditor::CommandHandler handler = nullptr;
  int32_t argument = 0;

  GCommandTableRow binding() const { return {category, name, character, virtualKey, modifiers}; }
};

extern const VarnixCommandRow kEditorCommands[];
extern const int32_t kEditorCommandCount;
extern const VarnixCommandRow kProgramCommands[];
extern const int32_t kProgramCommandCount;
extern const VarnixCommandRow kSampleCommands[];
extern const int32_t kSampleCommandCount;
extern const VarnixCommandRow kPlayerCommands[];
extern const int32_t kPlayerCommandCount;
// Commands the editor carries out that no table registers: reached by name from other commands
// (the player's "Load Program") and callers that know them.
extern const VarnixCommandRow kUnlistedCommands[];
extern const int32_t kUnlistedCommandCount;

// The first row of all the tables that carries the command out; null when none does.
const VarnixCommandRow* findCommand(const char* category, const char* name);

// The two hooks' work: each empties the registry first.
bool registerEditorCommands();
bool registerPlayerCommands();

}  // namespace varnix_commands
