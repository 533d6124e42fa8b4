// The command tables as data; the rows have no terminating entry, their counts are passed.
#include "editor/commands/VarnixCommandTables.h"

#include "editor/VarnixPlayerEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "framework/core/FInitializer.h"

namespace varnix_commands {

namespace {
// Framework key numbers and modifier bits of the tables.
constexpr uint8_t kBackspace = 1, kLeft = 11, kUp = 12, kRight = 13, kDown = 14, kPgUp = 15, kPgDown = 16, kDel = 22;
// The numbers run on without a gap, F-key n being 39 + n, so F9 is 48. Such keys stand in a row's
// fourth field with the third at 0, while letters and digits stand in the third with the fourth at
// 0.
constexpr uint8_t kF6 = 45, kF7 = 46, kF8 = 47, kF9 = 48, kF10 = 49, kF11 = 50, kF12 = 51;
// Separate bits, joined with | in the fifth field: Ctrl with Shift is 5, and 0 means the key
// alone.
constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4;

using Editor = VarnixEditor;
// The player's own handlers run only from the player's router, on a player.
using Player = VarnixPlayerEditor;
// The cast makes a pointer to a member of the derived class fit the handler type of the base
// class. C++ allows the call only on an object that really is a VarnixPlayerEditor; on another
// editor it is undefined behaviour. findCommand() gives out these rows to whoever asks, so the
// caller has to know its editor.
constexpr Editor::CommandHandler kLoadBank = static_cast<Editor::CommandHandler>(&Player::onLoadBank);
// The player's "Load Program" uses this one, while the editor's row of the same name, in the
// category "Program", uses onProgramLoad.
constexpr Editor::CommandHandler kLoadReplacing = static_cast<Editor::CommandHandler>(&Player::onLoadReplacing);
// Bound by the last row of the player's table, under the same condition as the two above.
constexpr Editor::CommandHandler kLearn = static_cast<Editor::CommandHandler>(&Player::onLearn);
// Which programs the exports write, and whether with their samples.
constexpr int32_t kAll = Editor::kExportAll, kWithSamples = Editor::kExportWithSamples;
// What the program model's edits tell afterwards.
constexpr int32_t kTree = Editor::kModelTellsTree;
// Both bits, for the three "Root to" commands; most other model edits tell the tree only.
constexpr int32_t kTreeAndZone = Editor::kModelTellsTree | Editor::kModelTellsZone;
}  // namespace

// A row holds the category, the name, the character, the key number, the modifiers, the handler
// and its argument. Rows without a handler are registered with their keys all the same, but
// findCommand() passes over them. One command may take several rows to get several keys, as
// "Delete" does for Del and Backspace. The argument tells rows of one handler apart: the export
// rows join kAll and kWithSamples, so 0 stands for the 16 channel programs without samples.
// "Envelope", "Modulation", "Megatrig" and "FX" all pass kSoundPage, so there the argument does
// not distinguish them.
const VarnixCommandRow kEditorCommands[] = {
    {"Page", "Global", 0, kF6, 0, &Editor::onPage, Editor::kGlobalPage},
    {"Page", "Keyzone", 0, kF7, 0, &Editor::onPage, Editor::kKeyzonesPage},
    {"Page", "Loop", 0, kF8, 0, &Editor::onPage, Editor::kLoopPage},
    {"Page", "Sound", 0, kF9, 0, &Editor::onPage, Editor::kSoundPage},
    {"Page", "Browser", 0, kF10, 0, &Editor::onPage, Editor::kImportPage},
    {"Page", "Options", 0, kF11, 0, &Editor::onPage, Editor::kOptionsPage},
    {"Page", "Macro", 0, kF12, 0, &Editor::onPage, Editor::kMacroPage},
    {"Page", "Envelope", 0, kF9, kShift, &Editor::onPage, Editor::kSoundPage},
    {"Page", "Modulation", 0, kF10, kShift, &Editor::onPage, Editor::kSoundPage},
    {"Page", "Megatrig", 0, kF11, kShift, &Editor::onPage, Editor::kSoundPage},
    {"Page", "FX", 0, kF12, kShift, &Editor::onPage, Editor::kSoundPage},
    {"Page", "QuickControls", 0, 0, 0},
    {"Edit", "Key Activate", 'A', 0, kAlt | kShift, &Editor::onKeyActivate},
    {"Edit", "Select None", 'A', 0, kCtrl | kShift},
    {"Edit", "Select All", 'A', 0, kCtrl, &Editor::onSelectAll},
    {"Edit", "Inverse Selection", 0, 0, 0, &Editor::onSelectAll, 1},
    {"Edit", "Undo", 'Z', 0, kCtrl, &Editor::onUndo},
    {"Edit", "Copy", 'C', 0, kCtrl, &Editor::onCopy},
    {"Edit", "Cut", 'X', 0, kCtrl, &Editor::onCut},
    {"Edit", "Paste", 'V', 0, kCtrl, &Editor::onPaste},
    {"Edit", "Delete", 0, kDel, 0, &Editor::onDelete},
    {"Edit", "Delete", 0, kBackspace, 0, &Editor::onDelete},
    {"Navigate", "Zoom In", 'H', 0, 0},
    {"Navigate", "Zoom Out", 'G', 0, 0},
    {"Navigate", "Zoom In Vertical", 'H', 0, kShift},
    {"Navigate", "Zoom Out Vertical", 'G', 0, kShift},
    {"Navigate", "Left", 0, kLeft, 0},
    {"Navigate", "Right", 0, kRight, 0},
    // The channel steps take the vertical arrows, not the horizontal ones.
    {"Navigate", "Select Left", 0, kUp, 0, &Editor::onStepChannel, -1},
    {"Navigate", "Select Right", 0, kDown, 0, &Editor::onStepChannel, 1},
    {"Navigate", "Move Left", 0, kLeft, kShift},
    {"Navigate", "Move Right", 0, kRight, kShift},
    {"Navigate", "Move Up", 0, kUp, kShift, &Editor::onStepChannel, -1},
    {"Navigate", "Move Down", 0, kDown, kShift, &Editor::onStepChannel, 1},
    {"Navigate", "Size HiKey Left", 0, kLeft, kAlt},
    {"Navigate", "Size HiKey Right", 0, kRight, kAlt},
    {"Navigate", "Size LoKey Left", 0, kLeft, kCtrl},
    {"Navigate", "Size LoKey Right", 0, kRight, kCtrl},
    {"Navigate", "Size HiVel Up", 0, kUp, kAlt},
    {"Navigate", "Size HiVel Down", 0, kDown, kAlt},
    {"Navigate", "Size LoVel Up", 0, kUp, kCtrl},
    {"Navigate", "Size LoVel Down", 0, kDown, kCtrl},
    {"Navigate", "Focus LoKey", 0, 0, 0, &Editor::onNothingToDo},
    {"Navigate", "Focus HiKey", 0, 0, 0, &Editor::onNothingToDo},
    {"Navigate", "Focus LoVel", 0, 0, 0, &Editor::onNothingToDo},
    {"Navigate", "Focus HiVel", 0, 0, 0, &Editor::onNothingToDo},
    {"Navigate", "Focus RootKey", 0, 0, 0, &Editor::onNothingToDo},
    {"Global", "Clear All", 0, 0, 0, &Editor::onClearAll},
    {"Global", "Clear Current Program", 0, 0, 0, &Editor::onClearCurrentProgram},
    {"Global", "Save All Programs with Samples", 0, 0, 0, &Editor::onExportPrograms, kAll | kWithSamples},
    {"Global", "Save All Programs without Sample", 0, 0, 0, &Editor::onExportPrograms, kAll},
    {"Global", "Save 16 CH Programs with Samples", 0, 0, 0, &Editor::onExportPrograms, kWithSamples},
    {"Global", "Save 16 CH Programs without Sample", 0, 0, 0, &Editor::onExportPrograms, 0},
    {"Global", "Save Bank", 0, 0, 0, &Editor::onSaveBank},
    {"Global", "Save as Default Bank", 0, 0, 0, &Editor::onSaveDefaultBank},
    {"Global", "Save Content File", 0, 0, 0, &Editor::onSaveContentFile},
    {"Global", "Save Content File (16 CH Programs)", 0, 0, 0, &Editor::onSaveContentFile, 1},
    {"Global", "Search in Directories", 0, 0, 0, &Editor::onSearchDirectories},
    {"Global", "Help", 0, 0, 0, &Editor::onHelp},
    {"Global", "History", 0, 0, 0, &Editor::onHistory},
    {"Global", "Upgrade", 0, 0, 0, &Editor::onWebLink},
    {"Global", "HomePage Quillmark", 0, 0, 0, &Editor::onWebLink},
    {"Global", "HomePage Product", 0, 0, 0, &Editor::onWebLink},
    {"Global", "Product Update", 0, 0, 0, &Editor::onWebLink},
    {"Global", "Users Forum", 0, 0, 0, &Editor::onWebLink},
    {"Global", "HomePage IMSTA", 0, 0, 0, &Editor::onWebLink},
    {"Global", "About Content", 0, 0, 0, &Editor::onAboutContent},
    {"Global", "About", 0, 0, 0, &Editor::onAbout},
};
// Taken from the array itself, so adding a row needs no second change. It must stand where the
// array's full size is known, and as a constant expression it has its value before any start-up
// code runs.
const int32_t kEditorCommandCount = static_cast<int32_t>(sizeof kEditorCommands / sizeof kEditorCommands[0]);

// Fills in the category and zeros for the character, the key number and the modifiers, so none of
// these commands has a key of its own. What follows the name is the handler and, where needed, its
// argument: "Rename" becomes {"Program", "Rename", 0, 0, 0, handler}. The macro is undefined again
// right after the table.
#define VARNIX_PROGRAM(name, ...) {"Program", name, 0, 0, 0, __VA_ARGS__}
// Many rows share onProgramModelEdit, and their argument says only what is told afterwards, not
// which edit is meant: "Hide" and "Expand" both pass kTree and differ in nothing but the name.
// Elsewhere the argument makes the choice, as with "Mute" and "Unmute" (1 and 0) or "Load Folder"
// and "Load Program" (1 and 0). Lookups compare names, so changing one here also changes what
// findCommand() answers to.
const VarnixCommandRow kProgramCommands[] = {
    VARNIX_PROGRAM("New Folder", &Editor::onProgramNewFolder),
    VARNIX_PROGRAM("Create Folder per Sample", &Editor::onProgramFolderPerSample),
    VARNIX_PROGRAM("Load Folder", &Editor::onProgramLoad, 1),
    VARNIX_PROGRAM("Save Folder", &Editor::onProgramSave, Editor::kPlainSave),
    VARNIX_PROGRAM("Load Program", &Editor::onProgramLoad, 0),
    VARNIX_PROGRAM("Save Folder with Samples", &Editor::onProgramSave, Editor::kFolderWithSamples),
    VARNIX_PROGRAM("Save Folder without Sample", &Editor::onProgramSave, Editor::kFolderWithoutSamples),
    VARNIX_PROGRAM("Preload Samples", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Reload Samples (from RAMSave)", &Editor::onProgramReload, 0),
    VARNIX_PROGRAM("Import Sample", &Editor::onProgramImport, 0),
    VARNIX_PROGRAM("Rename", &Editor::onProgramRename),
    VARNIX_PROGRAM("Always Preload", &Editor::onProgramModelEdit, Editor::kModelEditsProgram),
    VARNIX_PROGRAM("Always in RAM", &Editor::onProgramModelEdit, 0),
    VARNIX_PROGRAM("Mute", &Editor::onProgramMute, 1),
    VARNIX_PROGRAM("Unmute", &Editor::onProgramMute, 0),
    VARNIX_PROGRAM("Unmute All", &Editor::onProgramUnmuteAll),
    VARNIX_PROGRAM("Solo", &Editor::onProgramSolo),
    VARNIX_PROGRAM("Set as Active Program", &Editor::onProgramActivate),
    VARNIX_PROGRAM("Sort by Pitch", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Sort by Alpha", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Refresh (Loops and Tuning)", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Refresh (only Loops)", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Hide", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Hide Others", &Editor::onProgramHideOthers, 1),
    VARNIX_PROGRAM("Show Others", &Editor::onProgramHideOthers, 0),
    VARNIX_PROGRAM("Show", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Expand", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Map Chromatic", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Map on Black Keys", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Map on White Keys", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Map Velocity", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Fill Gaps (Pitch)", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Fill Gaps (Velocity)", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Fill Gaps (Pitch+Velo)", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Fill Gaps (Velo+Pitch)", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Root to Low Key", &Editor::onProgramModelEdit, kTreeAndZone),
    VARNIX_PROGRAM("Root to Mid Key", &Editor::onProgramModelEdit, kTreeAndZone),
    VARNIX_PROGRAM("Root to High Key", &Editor::onProgramModelEdit, kTreeAndZone),
    VARNIX_PROGRAM("X-Fade Pitch", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("X-Fade Velocity", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Delete Pitch X-Fade", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Delete Velocity X-Fade", &Editor::onProgramModelEdit, kTree),
    VARNIX_PROGRAM("Paste Parameters", &Editor::onProgramPasteParameters),
    VARNIX_PROGRAM("Reset Parameters", &Editor::onProgramResetParameters),
    VARNIX_PROGRAM("Edit in External", &Editor::onNothingToDo),
    VARNIX_PROGRAM("Load Selected", &Editor::onProgramLoadSelected),
    VARNIX_PROGRAM("Unload Selected", &Editor::onProgramUnloadSelected),
    VARNIX_PROGRAM("Search and Replace", &Editor::onProgramSearchAndReplace),
    VARNIX_PROGRAM("Create KeySwitches per Sample", &Editor::onProgramKeySwitches, 1),
    VARNIX_PROGRAM("Create KeySwitches per Folder", &Editor::onProgramKeySwitches, 0),
};
#undef VARNIX_PROGRAM
// Counts the rows the macro produced; each use of it makes exactly one.
const int32_t kProgramCommandCount = static_cast<int32_t>(sizeof kProgramCommands / sizeof kProgramCommands[0]);

// Some names occur in the program table too, such as "Rename", "X-Fade Pitch" and "Reset
// Parameters", but with other handlers, so a command is known only by its category and name
// together. Pairs share a handler and differ in the argument: "Locate" passes 1 and "Replace" 0,
// "Bring to Front" 1 and "Send to Back" 0. The "Loop" rows have no handler; they bring only names
// and keys to the registry. Their "Select All" uses Ctrl+A like the one under "Edit", and both are
// registered together.
const VarnixCommandRow kSampleCommands[] = {
    {"Sample", "Locate", 0, 0, 0, &Editor::onSampleLocate, 1},
    {"Sample", "Search in Directories", 0, 0, 0, &Editor::onSampleSearch},
    {"Sample", "Replace", 0, 0, 0, &Editor::onSampleLocate, 0},
    {"Sample", "Always in RAM", 0, 0, 0, &Editor::onSampleKeepInMemory},
    {"Sample", "Unload", 0, 0, 0, &Editor::onSampleUnload},
    {"Sample", "Load", 0, 0, 0, &Editor::onSampleLoad},
    {"Sample", "Rename", 0, 0, 0, &Editor::onSampleRename},
    {"Sample", "X-Fade Pitch", 0, 0, 0, &Editor::onSampleCrossfade, 1},
    {"Sample", "X-Fade Velocity", 0, 0, 0, &Editor::onSampleCrossfade, 0},
    {"Sample", "Exclude from Automation", 0, 0, 0, &Editor::onSampleExcludeFromAutomation},
    {"Sample", "Mute", 0, 0, 0, &Editor::onSampleMute},
    {"Sample", "Solo/Unmute All", 0, 0, 0, &Editor::onSampleSolo},
    {"Sample", "Bring to Front", 0, 0, 0, &Editor::onSampleMove, 1},
    {"Sample", "Send to Back", 0, 0, 0, &Editor::onSampleMove, 0},
    {"Sample", "Center in Keyzone", 0, 0, 0, &Editor::onSampleCenter},
    {"Sample", "Edit in External", 0, 0, 0, &Editor::onNothingToDo},
    {"Sample", "Edit in Host", 0, 0, 0, &Editor::onSampleEditInHost},
    {"Sample", "Reset Parameters", 0, 0, 0, &Editor::onSampleResetParameters},
    {"Sample", "Copy Parameters", 0, 0, 0, &Editor::onSampleCopyParameters},
    {"Sample", "Paste Parameters", 0, 0, 0, &Editor::onSamplePasteParameters},
    {"Sample", "Play", 'P', 0, 0, &Editor::onSamplePlay},
    {"Loop", "Zoom to Loop", 0, 0, 0},
    {"Loop", "Zoom to Start/End Offsets", 0, 0, 0},
    {"Loop", "Zoom Full", 'F', 0, kShift},
    {"Loop", "Start/End Offsets to Loop", 0, 0, 0},
    {"Loop", "Loop to Start/End Offsets", 0, 0, 0},
    {"Loop", "Copy Loop to Release Loop", 0, 0, 0},
    {"Loop", "Copy Release Loop to Loop", 0, 0, 0},
    {"Loop", "Locate Start Loop", 0, kPgUp, 0},
    {"Loop", "Locate End Loop", 0, kPgDown, 0},
    {"Loop", "Select Loop", '1', 0, 0},
    {"Loop", "Select Release Loop", '2', 0, 0},
    {"Loop", "Play Loop", 'P', 0, kAlt},
    {"Loop", "Select All", 'A', 0, kCtrl},
};
// Includes the "Loop" rows, which share this table and are registered with it.
const int32_t kSampleCommandCount = static_cast<int32_t>(sizeof kSampleCommands / sizeof kSampleCommands[0]);

// In this table Del and Backspace clear the current program instead of deleting the selection.
const VarnixCommandRow kPlayerCommands[] = {
    {"Global", "Clear All", 0, 0, 0, &Editor::onClearAll},
    {"Global", "Clear Current Program", 0, kDel, 0, &Editor::onClearCurrentProgram},
    {"Global", "Clear Current Program", 0, kBackspace, 0, &Editor::onClearCurrentProgram},
    {"Global", "Save Bank", 0, 0, 0, &Editor::onSaveBank},
    {"Global", "HomePage Quillmark", 0, 0, 0, &Editor::onWebLink},
    {"Global", "HomePage Product", 0, 0, 0, &Editor::onWebLink},
    {"Global", "Product Update", 0, 0, 0, &Editor::onWebLink},
    {"Global", "Users Forum", 0, 0, 0, &Editor::onWebLink},
    {"Global", "Upgrade", 0, 0, 0, &Editor::onWebLink},
    {"Global", "Help", 0, 0, 0, &Editor::onHelp},
    {"Global", "History", 0, 0, 0, &Editor::onHistory},
    {"Global", "HomePage IMSTA", 0, 0, 0, &Editor::onWebLink},
    {"Global", "About", 0, 0, 0, &Editor::onAbout},
    {"Program", "Save Folder", 0, 0, 0, &Editor::onProgramSave, Editor::kPlainSave},
    {"Global", "Save as Default Bank", 0, 0, 0, &Editor::onSaveDefaultBank},
    {"Program", "Import Sample", 0, 0, 0, &Editor::onProgramImport, 0},
    {"Program", "Import Sample (Clear)", 0, 0, 0, &Editor::onProgramImport, 1},
    {"Navigate", "Select Left", 0, kUp, 0, &Editor::onStepChannel, -1},
    {"Navigate", "Select Right", 0, kDown, 0, &Editor::onStepChannel, 1},
    {"Player", "Load Program", 0, 0, 0, kLoadReplacing},
    {"Player", "Load Bank", 0, 0, 0, kLoadBank},
    {"Player", "About Content", 0, 0, 0, &Editor::onAboutContent},
    // The player's product page: none is known, so it opens the plug-in info's link of that
    // title when the edition names one.
    {"Player", "Website", 0, 0, 0, &Editor::onWebLink},
    {"Edit", "Undo", 'Z', 0, kCtrl, &Editor::onUndo},
    {"Edit", "Copy", 'C', 0, kCtrl, &Editor::onCopy},
    {"Edit", "Cut", 'X', 0, kCtrl, &Editor::onCut},
    {"Edit", "Paste", 'V', 0, kCtrl, &Editor::onPaste},
    {"Edit", "Select All", 'A', 0, kCtrl, &Editor::onSelectAll},
    {"Program", "Reload Samples (from RAMSave)", 0, 0, 0, &Editor::onProgramReload, 0},
    {"Player", "Learn", 0, 0, 0, kLearn},
};
// Counts rows, not commands: "Clear Current Program" takes two, one for each of its keys.
const int32_t kPlayerCommandCount = static_cast<int32_t>(sizeof kPlayerCommands / sizeof kPlayerCommands[0]);

// No registration function passes this table on, so these commands never reach the command manager
// and have no keys; they are found by name through findCommand(). Two of them are variants of
// listed commands with the argument 1: "Redo" is onUndo, and the reload of only the unmuted
// samples is onProgramReload, which the listed row calls with 0.
const VarnixCommandRow kUnlistedCommands[] = {
    {"Edit", "Redo", 0, 0, 0, &Editor::onUndo, 1},
    {"Global", "Repair FXP", 0, 0, 0, &Editor::onRepairPrograms},
    {"Global", "Set Data Folder", 0, 0, 0, &Editor::onNothingToDo},
    {"Program", "Reload Samples (from RAMSave) only unmuted", 0, 0, 0, &Editor::onProgramReload, 1},
};
const int32_t kUnlistedCommandCount = static_cast<int32_t>(sizeof kUnlistedCommands / sizeof kUnlistedCommands[0]);

namespace {

// A view of one of the arrays above, which it does not own. The count has to travel with the
// pointer because no row marks the end.
struct Table {
  const VarnixCommandRow* rows;
  int32_t count;
};
// The order is the order of the search. A table added here can be found by name, but gets its keys
// only when one of the registration functions passes it on as well.
const Table kTables[] = {{kEditorCommands, kEditorCommandCount},
                         {kProgramCommands, kProgramCommandCount},
                         {kSampleCommands, kSampleCommandCount},
                         {kPlayerCommands, kPlayerCommandCount},
                         {kUnlistedCommands, kUnlistedCommandCount}};

// Row by row: a row is more than the registry's row.
void registerRows(GCommandManager& manager, const VarnixCommandRow* rows, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Each row is converted into the registry's own row type first.
    const GCommandTableRow binding = rows[i].binding();
    // One at a time, because the registry would step through an array by the size of its own row,
    // which does not fit the larger rows of these tables.
    manager.registerCommands(&binding, 1);
  }
}

}  // namespace

// Searches the tables in turn and returns the first match, or null. The result points into a
// constant array, so it stays valid and is not to be freed. A null category or name matches
// nothing. Commands listed for both the editor and the player are found in the editor's tables:
// "Clear Current Program" comes back as the editor's row without a key, though with the same
// handler.
const VarnixCommandRow* findCommand(const char* category, const char* name) {
  for (const Table& table : kTables)
    for (int32_t i = 0; i < table.count; ++i) {
      const VarnixCommandRow& row = table.rows[i];
      // The handler is tested first, so a row that only carries a key does not count as found:
      // "Navigate" with "Left" gives null although it is registered. Of the two "Delete" rows the
      // first one, with Del, is returned.
      if (row.handler && editor_texts::same(category, row.category) && editor_texts::same(name, row.name)) return &row;
    }
  return nullptr;
}

// Fills the registry for the full editor from three tables. The player's table and the unlisted
// commands are left out.
bool registerEditorCommands() {
  GCommandManager& manager = GCommandManager::instance();
  // Emptying the registry first means that calling this again does not double the rows, and that
  // nothing of the player's set stays behind.
  manager.removeAllCommands();
  registerRows(manager, kEditorCommands, kEditorCommandCount);
  registerRows(manager, kProgramCommands, kProgramCommandCount);
  registerRows(manager, kSampleCommands, kSampleCommandCount);
  return true;
}

// Replaces the whole set instead of adding to it, so that keys with another meaning in the player
// do not collide: Del is "Delete" in the editor's tables and "Clear Current Program" here.
bool registerPlayerCommands() {
  GCommandManager& manager = GCommandManager::instance();
  manager.removeAllCommands();
  registerRows(manager, kPlayerCommands, kPlayerCommandCount);
  return true;
}

namespace {
// The editor's tables follow the application's start; the player's replace them.
[[maybe_unused]] FInitializer editorCommandsStart(&registerEditorCommands, "VarnixInitKeyCommands", "GApplication");
// The last argument repeats the name given to the entry above, and that text is what puts this one
// after it, so the two must stay equal. The order matters because each function empties the
// registry first: the one that runs last leaves its commands. Run the other way round, the
// editor's set would remain.
[[maybe_unused]] FInitializer playerCommandsStart(&registerPlayerCommands, "VarnixPlayerCommands", "VarnixInitKeyCommands");
}  // namespace

}  // namespace varnix_commands
