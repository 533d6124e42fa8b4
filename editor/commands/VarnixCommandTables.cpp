// The command tables as data; the rows have no terminating entry, their counts are passed.
#include "editor/commands/VarnixCommandTables.h"

#include "framework/core/FInitializer.h"

namespace varnix_commands {

namespace {
// Framework key numbers and modifier bits of the tables.
constexpr uint8_t kBackspace = 1, kLeft = 11, kUp = 12, kRight = 13, kDown = 14, kPgUp = 15, kPgDown = 16, kDel = 22;
constexpr uint8_t kF6 = 45, kF7 = 46, kF8 = 47, kF9 = 48, kF10 = 49, kF11 = 50, kF12 = 51;
constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4;
}  // namespace

const GCommandTableRow kEditorCommands[] = {
    {"Page", "Global", 0, kF6, 0},
    {"Page", "Keyzone", 0, kF7, 0},
    {"Page", "Loop", 0, kF8, 0},
    {"Page", "Sound", 0, kF9, 0},
    {"Page", "Browser", 0, kF10, 0},
    {"Page", "Options", 0, kF11, 0},
    {"Page", "Macro", 0, kF12, 0},
    {"Page", "Envelope", 0, kF9, kShift},
    {"Page", "Modulation", 0, kF10, kShift},
    {"Page", "Megatrig", 0, kF11, kShift},
    {"Page", "FX", 0, kF12, kShift},
    {"Page", "QuickControls", 0, 0, 0},
    {"Edit", "Key Activate", 'A', 0, kAlt | kShift},
    {"Edit", "Select None", 'A', 0, kCtrl | kShift},
    {"Edit", "Select All", 'A', 0, kCtrl},
    {"Edit", "Inverse Selection", 0, 0, 0},
    {"Edit", "Undo", 'Z', 0, kCtrl},
    {"Edit", "Copy", 'C', 0, kCtrl},
    {"Edit", "Cut", 'X', 0, kCtrl},
    {"Edit", "Paste", 'V', 0, kCtrl},
    {"Edit", "Delete", 0, kDel, 0},
    {"Edit", "Delete", 0, kBackspace, 0},
    {"Navigate", "Zoom In", 'H', 0, 0},
    {"Navigate", "Zoom Out", 'G', 0, 0},
    {"Navigate", "Zoom In Vertical", 'H', 0, kShift},
    {"Navigate", "Zoom Out Vertical", 'G', 0, kShift},
    {"Navigate", "Left", 0, kLeft, 0},
    {"Navigate", "Right", 0, kRight, 0},
    // The channel steps take the vertical arrows, not the horizontal ones.
    {"Navigate", "Select Left", 0, kUp, 0},
    {"Navigate", "Select Right", 0, kDown, 0},
    {"Navigate", "Move Left", 0, kLeft, kShift},
    {"Navigate", "Move Right", 0, kRight, kShift},
    {"Navigate", "Move Up", 0, kUp, kShift},
    {"Navigate", "Move Down", 0, kDown, kShift},
    {"Navigate", "Size HiKey Left", 0, kLeft, kAlt},
    {"Navigate", "Size HiKey Right", 0, kRight, kAlt},
    {"Navigate", "Size LoKey Left", 0, kLeft, kCtrl},
    {"Navigate", "Size LoKey Right", 0, kRight, kCtrl},
    {"Navigate", "Size HiVel Up", 0, kUp, kAlt},
    {"Navigate", "Size HiVel Down", 0, kDown, kAlt},
    {"Navigate", "Size LoVel Up", 0, kUp, kCtrl},
    {"Navigate", "Size LoVel Down", 0, kDown, kCtrl},
    {"Navigate", "Focus LoKey", 0, 0, 0},
    {"Navigate", "Focus HiKey", 0, 0, 0},
    {"Navigate", "Focus LoVel", 0, 0, 0},
    {"Navigate", "Focus HiVel", 0, 0, 0},
    {"Navigate", "Focus RootKey", 0, 0, 0},
    {"Global", "Clear All", 0, 0, 0},
    {"Global", "Clear Current Program", 0, 0, 0},
    {"Global", "Save All Programs with Samples", 0, 0, 0},
    {"Global", "Save All Programs without Sample", 0, 0, 0},
    {"Global", "Save 16 CH Programs with Samples", 0, 0, 0},
    {"Global", "Save 16 CH Programs without Sample", 0, 0, 0},
    {"Global", "Save Bank", 0, 0, 0},
    {"Global", "Save as Default Bank", 0, 0, 0},
    {"Global", "Save Content File", 0, 0, 0},
    {"Global", "Save Content File (16 CH Programs)", 0, 0, 0},
    {"Global", "Search in Directories", 0, 0, 0},
    {"Global", "Help", 0, 0, 0},
    {"Global", "History", 0, 0, 0},
    {"Global", "Upgrade", 0, 0, 0},
    {"Global", "HomePage Quillmark", 0, 0, 0},
    {"Global", "HomePage Product", 0, 0, 0},
    {"Global", "Product Update", 0, 0, 0},
    {"Global", "Users Forum", 0, 0, 0},
    {"Global", "HomePage IMSTA", 0, 0, 0},
    {"Global", "About Content", 0, 0, 0},
    {"Global", "About", 0, 0, 0},
};
const int32_t kEditorCommandCount = static_cast<int32_t>(sizeof kEditorCommands / sizeof kEditorCommands[0]);

#define VARNIX_PROGRAM(name) {"Program", name, 0, 0, 0}
const GCommandTableRow kProgramCommands[] = {
    VARNIX_PROGRAM("New Folder"),
    VARNIX_PROGRAM("Create Folder per Sample"),
    VARNIX_PROGRAM("Load Folder"),
    VARNIX_PROGRAM("Save Folder"),
    VARNIX_PROGRAM("Load Program"),
    VARNIX_PROGRAM("Save Folder with Samples"),
    VARNIX_PROGRAM("Save Folder without Sample"),
    VARNIX_PROGRAM("Preload Samples"),
    VARNIX_PROGRAM("Reload Samples (from RAMSave)"),
    VARNIX_PROGRAM("Import Sample"),
    VARNIX_PROGRAM("Rename"),
    VARNIX_PROGRAM("Always Preload"),
    VARNIX_PROGRAM("Always in RAM"),
    VARNIX_PROGRAM("Mute"),
    VARNIX_PROGRAM("Unmute"),
    VARNIX_PROGRAM("Unmute All"),
    VARNIX_PROGRAM("Solo"),
    VARNIX_PROGRAM("Set as Active Program"),
    VARNIX_PROGRAM("Sort by Pitch"),
    VARNIX_PROGRAM("Sort by Alpha"),
    VARNIX_PROGRAM("Refresh (Loops and Tuning)"),
    VARNIX_PROGRAM("Refresh (only Loops)"),
    VARNIX_PROGRAM("Hide"),
    VARNIX_PROGRAM("Hide Others"),
    VARNIX_PROGRAM("Show Others"),
    VARNIX_PROGRAM("Show"),
    VARNIX_PROGRAM("Expand"),
    VARNIX_PROGRAM("Map Chromatic"),
    VARNIX_PROGRAM("Map on Black Keys"),
    VARNIX_PROGRAM("Map on White Keys"),
    VARNIX_PROGRAM("Map Velocity"),
    VARNIX_PROGRAM("Fill Gaps (Pitch)"),
    VARNIX_PROGRAM("Fill Gaps (Velocity)"),
    VARNIX_PROGRAM("Fill Gaps (Pitch+Velo)"),
    VARNIX_PROGRAM("Fill Gaps (Velo+Pitch)"),
    VARNIX_PROGRAM("Root to Low Key"),
    VARNIX_PROGRAM("Root to Mid Key"),
    VARNIX_PROGRAM("Root to High Key"),
    VARNIX_PROGRAM("X-Fade Pitch"),
    VARNIX_PROGRAM("X-Fade Velocity"),
    VARNIX_PROGRAM("Delete Pitch X-Fade"),
    VARNIX_PROGRAM("Delete Velocity X-Fade"),
    VARNIX_PROGRAM("Paste Parameters"),
    VARNIX_PROGRAM("Reset Parameters"),
    VARNIX_PROGRAM("Edit in External"),
    VARNIX_PROGRAM("Load Selected"),
    VARNIX_PROGRAM("Unload Selected"),
    VARNIX_PROGRAM("Search and Replace"),
    VARNIX_PROGRAM("Create KeySwitches per Sample"),
    VARNIX_PROGRAM("Create KeySwitches per Folder"),
};
#undef VARNIX_PROGRAM
const int32_t kProgramCommandCount = static_cast<int32_t>(sizeof kProgramCommands / sizeof kProgramCommands[0]);

const GCommandTableRow kSampleCommands[] = {
    {"Sample", "Locate", 0, 0, 0},
    {"Sample", "Search in Directories", 0, 0, 0},
    {"Sample", "Replace", 0, 0, 0},
    {"Sample", "Always in RAM", 0, 0, 0},
    {"Sample", "Unload", 0, 0, 0},
    {"Sample", "Load", 0, 0, 0},
    {"Sample", "Rename", 0, 0, 0},
    {"Sample", "X-Fade Pitch", 0, 0, 0},
    {"Sample", "X-Fade Velocity", 0, 0, 0},
    {"Sample", "Exclude from Automation", 0, 0, 0},
    {"Sample", "Mute", 0, 0, 0},
    {"Sample", "Solo/Unmute All", 0, 0, 0},
    {"Sample", "Bring to Front", 0, 0, 0},
    {"Sample", "Send to Back", 0, 0, 0},
    {"Sample", "Center in Keyzone", 0, 0, 0},
    {"Sample", "Edit in External", 0, 0, 0},
    {"Sample", "Edit in Host", 0, 0, 0},
    {"Sample", "Reset Parameters", 0, 0, 0},
    {"Sample", "Copy Parameters", 0, 0, 0},
    {"Sample", "Paste Parameters", 0, 0, 0},
    {"Sample", "Play", 'P', 0, 0},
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
const int32_t kSampleCommandCount = static_cast<int32_t>(sizeof kSampleCommands / sizeof kSampleCommands[0]);

// In this table Del and Backspace clear the current program instead of deleting the selection.
const GCommandTableRow kPlayerCommands[] = {
    {"Global", "Clear All", 0, 0, 0},
    {"Global", "Clear Current Program", 0, kDel, 0},
    {"Global", "Clear Current Program", 0, kBackspace, 0},
    {"Global", "Save Bank", 0, 0, 0},
    {"Global", "HomePage Quillmark", 0, 0, 0},
    {"Global", "HomePage Product", 0, 0, 0},
    {"Global", "Product Update", 0, 0, 0},
    {"Global", "Users Forum", 0, 0, 0},
    {"Global", "Upgrade", 0, 0, 0},
    {"Global", "Help", 0, 0, 0},
    {"Global", "History", 0, 0, 0},
    {"Global", "HomePage IMSTA", 0, 0, 0},
    {"Global", "About", 0, 0, 0},
    {"Program", "Save Folder", 0, 0, 0},
    {"Global", "Save as Default Bank", 0, 0, 0},
    {"Program", "Import Sample", 0, 0, 0},
    {"Program", "Import Sample (Clear)", 0, 0, 0},
    {"Navigate", "Select Left", 0, kUp, 0},
    {"Navigate", "Select Right", 0, kDown, 0},
    {"Player", "Load Program", 0, 0, 0},
    {"Player", "Load Bank", 0, 0, 0},
    {"Player", "About Content", 0, 0, 0},
    {"Player", "Website", 0, 0, 0},
    {"Edit", "Undo", 'Z', 0, kCtrl},
    {"Edit", "Copy", 'C', 0, kCtrl},
    {"Edit", "Cut", 'X', 0, kCtrl},
    {"Edit", "Paste", 'V', 0, kCtrl},
    {"Edit", "Select All", 'A', 0, kCtrl},
    {"Program", "Reload Samples (from RAMSave)", 0, 0, 0},
    {"Player", "Learn", 0, 0, 0},
};
const int32_t kPlayerCommandCount = static_cast<int32_t>(sizeof kPlayerCommands / sizeof kPlayerCommands[0]);

bool registerEditorCommands() {
  GCommandManager& manager = GCommandManager::instance();
  manager.removeAllCommands();
  manager.registerCommands(kEditorCommands, kEditorCommandCount);
  manager.registerCommands(kProgramCommands, kProgramCommandCount);
  manager.registerCommands(kSampleCommands, kSampleCommandCount);
  return true;
}

bool registerPlayerCommands() {
  GCommandManager& manager = GCommandManager::instance();
  manager.removeAllCommands();
  manager.registerCommands(kPlayerCommands, kPlayerCommandCount);
  return true;
}

namespace {
// The editor's tables follow the application's start; the player's replace them.
[[maybe_unused]] FInitializer editorCommandsStart(&registerEditorCommands, "VarnixInitKeyCommands", "GApplication");
[[maybe_unused]] FInitializer playerCommandsStart(&registerPlayerCommands, "VarnixPlayerCommands", "VarnixInitKeyCommands");
}  // namespace

}  // namespace varnix_commands
