// The instrument's command tables with their default keys: three of the full editor (pages, edits,
// navigation and global commands; program commands; sample and loop commands) and the plug-in
// application's own, which describes what the player edition offers. Two start-up hooks hand them
// to the command registry; the second replaces the first, so the registry the player runs with
// holds the application's table alone.
#pragma once

#include <cstdint>

#include "framework/app/GCommandManager.h"

namespace varnix_commands {

extern const GCommandTableRow kEditorCommands[];
extern const int32_t kEditorCommandCount;
extern const GCommandTableRow kProgramCommands[];
extern const int32_t kProgramCommandCount;
extern const GCommandTableRow kSampleCommands[];
extern const int32_t kSampleCommandCount;
extern const GCommandTableRow kPlayerCommands[];
extern const int32_t kPlayerCommandCount;

// The two hooks' work: each empties the registry first.
bool registerEditorCommands();
bool registerPlayerCommands();

}  // namespace varnix_commands
