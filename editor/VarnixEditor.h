// VarnixEditor: the instrument's editor: its value tables, its named controllers, the custom
// views it makes for the skin, its notifications and its idle poll. Only its player edition
// (VarnixPlayerEditor) is ever made.
//
// Files: the chain, the window, notifications and idle (VarnixEditor.cpp); the parameter proxies
// and the "param:" lookup (VarnixEditorParameters.cpp); the value table, the skin's lookups,
// conditions, custom views and menus (VarnixEditorValues.cpp); the command router with the Page,
// Edit and Navigate handlers (VarnixCommandRouter.cpp), the Program handlers
// (VarnixProgramCommands.cpp) and the Global and Sample ones (VarnixGlobalCommands.cpp), which the
// rows of commands/VarnixCommandTables.cpp bind to their commands and keys.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/VSTPluginEditor.h"
#include "editor/commands/ContentPopupSelector.h"
#include "engine/model/ZoneRange.h"
#include "framework/ui/views/values/FValueTable.h"

class EditorChildWindow;
class FFileType;
class FMessage;
class GAction;
class IMenu;
class ProgramNode;
class SamplerEngine;
class SamplerInstrument;
class UMenu;
class UMenuItem;
class VstPath;
class UValue;
class UView;
class VsEditorController;
class VsClipboard;
class VsQuickControlsEditor;
class VstSamplerParameter;
class Zone;
struct EditorEvent;

class VarnixEditor : public VSTPluginEditor, public TrackballListener {
 public:
  CM_CLASS_NAME_OPERATIONS(VarnixEditor, VSTPluginEditor)

  // The tags of the editor's own values ("values"); the proxies use the parameter id.
  enum ValueTag : int32_t {
    kTagLearn = 203,
    kTagLearning = 204,
    kTagFxUsed = 205,
    kTagDiskStatusReset = 206,
    kTagMidiActivity1 = 207,  // ..222
    kTagDiskStatus = 223,
    kTagMidiSelected1 = 224,  // ..239
    kTagVoicesAllocated = 240,
    kTagPerformancePeak = 243,
    kTagKeyzoneLocked = 244,
    kTagCurrentProgramName = 245,
    kTagCurrentSampleName = 246,
    kTagProgramList = 247,
    kTagSampleList = 248,
    kTagSampleOutput = 249,
    kTagProgCategory = 250,
    kTagProgSubCategory = 251,
    kTagSustenutoPedal = 252,
    kTagSoftPedal = 253,
    kTagSustainPedal = 254,
    kTagAbout = 255,
    kTagShowOptions = 500,
    kTagAboutContent = 501,
    kTagOutputsEdit = 502,
    kTagShowBrowser = 503,
    kTagShowMacro = 504,
  };
  // The pages, in the order of their skin templates (pageTemplate). The page switch shows the
  // pages the skin has (the player's: the macro page and the Browser page) and leaves the others.
  enum Page : int32_t {
    kGlobalPage = 0,
    kKeyzonesPage = 1,
    kLoopPage = 2,
    kSoundPage = 3,
    kImportPage = 4,
    kOptionsPage = 5,
    kMacroPage = 6,
  };
  // The Browser page's template and its controller's name (also its settings group).
  static constexpr const char* kBrowserTemplate = "importEditor";
  // The skin template of a page, null for a number that names none.
  static const char* pageTemplate(int32_t page);
  static constexpr const char* kBrowserController = "browser";
  // The page's fixed size.
  static constexpr int32_t kPageWidth = 769;
  static constexpr int32_t kPageHeight = 460;
  // The poll runs on every 32nd "Idle".
  static constexpr int32_t kPollInterval = 32;

  // The instrument is borrowed and outlives the editor; the editor attaches its interface to it.
  explicit VarnixEditor(SamplerInstrument* instrument);
  ~VarnixEditor() override;

  // ---- The editor's own operations ----
  // The proxy of plug-in parameter `id`, made when missing.
  virtual VstSamplerParameter* getParameterValue(int32_t id);
  // One-time set-up at the plug-in's first open: skin, values, controllers.
  virtual void initialize();
  // The main popup menu; false when none was shown.
  virtual bool showGlobalMenu();
  virtual bool showProgramMenu(ProgramNode* node, const UPointCoords* where);
  virtual bool showSampleMenu(Zone* zone);
  virtual bool showLoopMenu(Zone* zone);
  virtual bool interpretCommand(const char* category, const char* name);
  virtual bool doProgramCommand(ProgramNode* node, const char* category, const char* name);
  virtual bool openFile(const char* path, bool reportErrors, bool clear);
  virtual bool menuItemSelected(CmObject* item);
  virtual bool doGlobalCommand(const char* category, const char* name);
  virtual bool doSampleCommand(Zone* zone, const char* category, const char* name);
  virtual bool doZoneCommand(Zone* zone, const char* category, const char* name);
  // How the import dialog placed programs: the chosen slot and the mode (1 merge, 2 insert at
  // the target, 3 use empty programs, 0 none). False when it was cancelled.
  struct ImportChoice {
    int32_t targetSlot = -1;
    int32_t mode = 0;
  };
  virtual bool askImportOptions(ImportChoice& choice);
  // The instrument's counters and flags into the display values.
  virtual void idlePoll();
  // Forgets the custom views of a window that closes or is rebuilt.
  virtual void resetViews();
  // Fills `values` and `controllers`.
  virtual void registerValues();
  // Makes and registers the proxy of plug-in parameter `id`.
  virtual VstSamplerParameter* createParameterValue(int32_t id);

  // The proxy for a parameter name (the text after "param:"), made on first use; null when no
  // parameter has that name.
  VstSamplerParameter* findParameterValueByName(const char* parameterName);

  // ---- Commands (commands/) ----
  // What a command's handler runs on: its row's name and argument (the variant the row asks for:
  // a page, a save mode, on or off), the node of a Program or Edit command (a handler may move it
  // to the selection), the zone of a Sample command and the key a Program command maps from.
  struct CommandCall {
    const char* name = nullptr;
    int32_t argument = 0;
    ProgramNode* node = nullptr;
    Zone* zone = nullptr;
    int32_t key = 0;
  };
  // The handler column of the command tables (commands/VarnixCommandTables.cpp).
  using CommandHandler = void (VarnixEditor::*)(CommandCall& call);
  // Runs the handler of the command's row with the call's target; false when no row carries the
  // command out.
  bool runCommand(const char* category, const char* name, CommandCall call);
  bool runCommand(const char* category, const char* name);
  // An item of the registered command (never created here), its first key as the shortcut; an
  // unregistered command gives an item without target and key.
  UMenuItem* addCommandItem(UMenu* menu, const char* category, const char* name, const char* title, int32_t tag);
  // The key chosen on the keyboard, 48 without one; Program commands map from it.
  int32_t mappingKey() const;

  // ---- The command handlers: one per action, run through runCommand ----
  // Pages and the channel steps (argument -1 or 1); a command taken that has nothing to do.
  void onPage(CommandCall& call);
  void onStepChannel(CommandCall& call);
  void onNothingToDo(CommandCall& call);
  // Edit commands on the program target (argument 1: redo, invert the selection).
  void onKeyActivate(CommandCall& call);
  void onUndo(CommandCall& call);
  void onCut(CommandCall& call);
  void onCopy(CommandCall& call);
  void onDelete(CommandCall& call);
  void onPaste(CommandCall& call);
  void onSelectAll(CommandCall& call);
  // Global commands (exports: argument kExportAll | kExportWithSamples; content: 1 for the 16
  // channels' programs only; web links: the link titled as the command).
  static constexpr int32_t kExportAll = 1, kExportWithSamples = 2;
  void onClearAll(CommandCall& call);
  void onClearCurrentProgram(CommandCall& call);
  void onSaveBank(CommandCall& call);
  void onExportPrograms(CommandCall& call);
  void onSaveDefaultBank(CommandCall& call);
  void onSearchDirectories(CommandCall& call);
  void onRepairPrograms(CommandCall& call);
  void onSaveContentFile(CommandCall& call);
  void onHelp(CommandCall& call);
  void onHistory(CommandCall& call);
  void onAbout(CommandCall& call);
  void onAboutContent(CommandCall& call);
  void onWebLink(CommandCall& call);
  // Sample commands on the call's zone (locate: 1 locate, 0 replace; move: 1 to the front; fade:
  // 1 over the keys, 0 over the velocities).
  void onSampleKeepInMemory(CommandCall& call);
  void onSampleLoad(CommandCall& call);
  void onSampleUnload(CommandCall& call);
  void onSampleLocate(CommandCall& call);
  void onSampleSearch(CommandCall& call);
  void onSampleRename(CommandCall& call);
  void onSampleMove(CommandCall& call);
  void onSampleCrossfade(CommandCall& call);
  void onSampleExcludeFromAutomation(CommandCall& call);
  void onSampleMute(CommandCall& call);
  void onSampleSolo(CommandCall& call);
  void onSampleCenter(CommandCall& call);
  void onSampleEditInHost(CommandCall& call);
  void onSampleCopyParameters(CommandCall& call);
  void onSamplePasteParameters(CommandCall& call);
  void onSampleResetParameters(CommandCall& call);
  void onSamplePlay(CommandCall& call);
  // Program commands on the call's node (load: 1 folder mode; save: a SaveMode; reload: 1 only
  // the unmuted; import: 1 clears first; mute, hide others: 1 on, 0 off; key switches: 1 one key
  // per sample, 0 per folder). The edits the program model carries out by the command's own name
  // tell what their argument's kModel bits say.
  static constexpr int32_t kModelTellsTree = 1, kModelTellsZone = 2, kModelEditsProgram = 4;
  void onProgramNewFolder(CommandCall& call);
  void onProgramFolderPerSample(CommandCall& call);
  void onProgramLoad(CommandCall& call);
  void onProgramSave(CommandCall& call);
  void onProgramReload(CommandCall& call);
  void onProgramImport(CommandCall& call);
  void onProgramRename(CommandCall& call);
  void onProgramModelEdit(CommandCall& call);
  void onProgramMute(CommandCall& call);
  void onProgramUnmuteAll(CommandCall& call);
  void onProgramSolo(CommandCall& call);
  void onProgramActivate(CommandCall& call);
  void onProgramHideOthers(CommandCall& call);
  void onProgramPasteParameters(CommandCall& call);
  void onProgramResetParameters(CommandCall& call);
  void onProgramLoadSelected(CommandCall& call);
  void onProgramUnloadSelected(CommandCall& call);
  void onProgramSearchAndReplace(CommandCall& call);
  void onProgramKeySwitches(CommandCall& call);
  // Saving a node: a plain program file, or a folder with or without its samples.
  enum SaveMode : int32_t { kPlainSave = 0, kFolderWithSamples = 1, kFolderWithoutSamples = 2 };
  // Exporting the bank: one bank file, or a folder of program files with a bank.
  enum BankMode : int32_t { kBankFile = 0, kBankFolder = 1 };
  // False when the import dialog was cancelled.
  bool loadProgramInto(ProgramNode* node, bool folderMode);
  // The chosen files into the node (a sub-folder each in folder mode), else into the choice's
  // slot and the empty slots after it; a failed file is reported and the rest go on.
  bool loadProgramFiles(ProgramNode* node, const std::vector<std::string>& files, bool folderMode,
                        const ImportChoice& choice);
  bool saveProgram(ProgramNode* node, int32_t mode);
  // Told of each program file before it is written, with the copy it is written from.
  using ExportedProgram = std::function<void(const std::string& file, ProgramNode* copy)>;
  // True when at least one program was written. A target folder (a content file's) takes the
  // dialog's place; the programs' samples then go below its folder "Samples".
  bool exportBank(int32_t mode, bool allPrograms, bool withSamples, const char* target = nullptr,
                  const ExportedProgram& told = {});
  // The programs (all, or the 16 channels' only) with their samples as a content file; true when
  // something was exported.
  bool saveContentFile(bool sixteenOnly);
  // The zones at and below the node whose samples lie in mounted content files; each such content
  // file's name joins the list once.
  int32_t countForeignSamples(ProgramNode* node, std::vector<std::string>& contentFiles);
  // Calls visit for each zone of the node's tree whose sample lies inside a mounted content file,
  // with that content file's name.
  static void forEachForeignSample(ProgramNode* node, const std::function<void(Zone&, const char*)>& visit);
  // The content popup at a screen point: the node picked (a reference for the caller), or null.
  CmObject* selectContent(const UPointCoords& where, const ContentPopupSelector::Key* filterKey,
                          const ContentPopupSelector::Key* preferred);
  // Loads each chosen program file and writes it again in the current format; a file whose
  // rewrite fails stays as it was.
  void repairPrograms();
  // Reads one program file, finds its samples again relative to it and writes it back in the
  // current format (through a file beside it, so a failed write leaves it as it was).
  enum class RepairResult { kRepaired, kUnreadable, kUnwritten };
  RepairResult repairProgramFile(const char* path);
  // The program slot of a top-level node, -1 for any other.
  int32_t slotOf(const ProgramNode* node) const;
  bool playedByAChannel(int32_t slot) const;
  // How imported audio files go onto keys: the key range of the first file, the mode of the
  // mapping dialog (0 chromatic, 1 note name, 2 note number, 3 white keys, 4 black keys, 5
  // stacked, 6 velocity layers) and whether the files' root keys are used.
  struct ImportMapping {
    ZoneRange range{36, 36, 0, 127};
    int32_t mode = 0;
    bool useRootKey = true;
  };
  // False when the mapping dialog was cancelled.
  bool importSamplesInto(ProgramNode* node, int32_t key, bool clear);
  bool askMapping(ImportMapping& mapping);
  bool importFiles(ProgramNode* node, const std::vector<std::string>& files, ImportMapping mapping, bool overwrite,
                   bool folderPerFile);
  Zone* importFile(ProgramNode* node, const std::string& file, const ImportMapping& mapping, bool overwrite, bool select);
  // The key a file name names in mode 1 (a note name) or 2 (a number 1-127), else the fallback.
  static int32_t keyFromFileName(const char* fileName, int32_t mode, int32_t fallback);
  // Gives the zone a sample file the user chooses: "Locate" (locate, keep the loops) or "Replace"
  // (neither), the start and end offsets reset on request; the other zones of the old file follow.
  // True when the zone took the file.
  bool locateOrReplaceSample(Zone* zone, bool locate, bool keepLoop, bool resetOffsets);
  // Hands the zone's description to the host's file editor; false when none was sent.
  bool editInHost(Zone* zone);
  // The plug-in info's web link of that title; false when there is none.
  bool openWebLink(const char* title);
  void clearCurrentProgram();
  void clearAllPrograms();
  // The mounted content files, or an alert when there are none.
  void showContentInformation();
  static std::string versionText();
  // The about box's version line: the version text and, when the engine renders on more than
  // one thread, twenty blanks and "Optimized for %d CPU(s)" with that count.
  static std::string aboutVersionText(int32_t processingThreads);
  // The audition of "Play" holds its note this long.
  static constexpr uint32_t kAuditionMs = 1000;
  int32_t getAuditionKey() const { return auditionKey; }
  // The keyboard's menu of a key: one item per zone, "Clear Key" and the key's line; the zones
  // listed (at most 20) in `listed`.
  static constexpr int32_t kClearKeyTag = -1000;
  int32_t fillKeyMenu(UMenu& menu, int32_t key, int32_t velocity, Zone** listed);
  static std::string keyMenuTitle(const Zone& zone, const ProgramNode* top);

  // ---- KeyboardListener ----
  void showKeyMenu(const UPointCoords& where, int32_t key, int32_t velocity) override;
  void selectKeyZones(int32_t key, bool addToSelection, bool select) override;
  void setRootKey(int32_t key) override;

  // ---- The window (UPluginEditor) ----
  URectCoords& getRect(URectCoords& rect) override;
  using VSTPluginEditor::getRect;
  bool openEditor(void* parentWindow) override;
  void closeEditor() override;
  // The host's idle, with the instrument held against a chunk restore on another thread.
  void idle() override;

  // ---- The skin's lookups (FControllerInterface) ----
  // "RightMouseClick" and "Interpret", then the controllers.
  int32_t handleViewMessage(FMessage& message);
  // Backspace and Delete typed while the file browser's views have the keyboard focus are the
  // browser's (up a folder; delete from disk after asking), never the key commands the editor
  // binds to them (clearing the current program, deleting zones). True when the browser took it.
  bool routeKeyToBrowser(const GAction& action);
  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  UView* createView(CmObject* node, void* extra) override;
  // The controller that findController gives; with a class name null unless it is of that class.
  VsEditorController* findNamedController(const char* name, const char* className = nullptr);

  // ---- CmObject ----
  // A change of one of the editor's own values, by its tag.
  void update(CmObject* sender, int32_t code) override;
  // "Idle", "setEditor", "MenuSelect" and what comes from the instrument on other threads; then
  // the skin's view messages.
  int32_t handleMessage(FMessage& message) override;

  // ---- InstrumentEditorInterface ----
  void keyStateChanged(int32_t channel, int32_t key, int32_t unused, bool on) override;
  void setTrackballX(int32_t channel, float value) override;
  void setTrackballY(int32_t channel, float value) override;
  void notePlayed(int32_t channel, int32_t key, int32_t velocity, bool on) override;
  void pedalChanged(int32_t channel, int32_t pedal, bool down) override;
  void playNote(int32_t key, int32_t velocity, bool on) override;
  void clearKeys() override;
  bool progressTick() override;
  int32_t getPage() override { return currentPage; }
  // The page whose template the skin has becomes the current one; the open window shows it from
  // the editor's next message delivery on, so a control of the page that asked is not taken from
  // under its own click. Another page, or no skin, leaves the page as it is.
  void setPage(int32_t page) override;
  void optionsChanged() override;
  int32_t getSelectedKey() override { return selectedKey.load(std::memory_order_relaxed); }
  void showAbout() override;
  void openManual() override;
  // 2 applied and the bank loads, 1 applied without loading it, 0 cancelled.
  int32_t askOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) override;
  // After a load: -1 leaves the search to the instrument (not here), 1 when samples were found.
  int32_t searchAfterLoad(const char* path, bool isBank) override;
  // A program or bank file the instrument loaded on the thread of the opened editor (its
  // commands): the missing samples are searched for as after a host's chunk, beside the file
  // first, so a program saved with its samples and moved elsewhere finds them; 1001 and 1000
  // follow when some were found.
  void fileLoaded(const char* path) override;
  // The folder search for the zone's sample and every other missing one; false without a zone.
  bool searchSamples(Zone* zone, bool ask);
  // The search passes to run: all five, or the standard one alone, as the user or the settings say.
  std::vector<int32_t> searchPasses();
  // The idle reminder of missing samples; true when it asked.
  bool remindMissingSamples();
  // True when the counts are in force already or were stored for the next load.
  bool applyOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround);
  void pluginOpened(bool first) override;
  void parameterChanged(int32_t index, float value) override;
  void programEffectChanged(int32_t target, float value) override;
  void quickControlTargetChanged(ProgramNode* program, int32_t parameter, float value) override;
  void partParameterChanged(int32_t id, float value) override;
  void instrumentChanged(int32_t code) override;
  // Lowering the flag carries out a full redraw the window held meanwhile.
  bool setBusy(bool flag) override;
  bool isBusy() override { return busy.load(std::memory_order_acquire); }
  void navigationChanged(const NavigationState* state) override;
  void refresh() override;

  // ---- TrackballListener: the ball drives the current channel's pitch bend and second input ----
  void valueChanged(CTrackBallView* view) override;

  // ---- Switches of the options controller ----
  void setShowSampleRange(bool on);
  void setPatternFill(bool on);
  bool getPatternFill();

  // ---- Menus the values and the controllers fill ----
  // The output menu: kind 1 leads with "Program", kind 0 with the four inserts and the program
  // effects; the item ids are first channels of the instrument's outputs.
  void fillOutputMenu(UMenu* menu, int32_t kind, int32_t firstId, CmObject* target);
  // `category` -1: the top-level categories; else that category's sub-categories.
  void fillCategoryMenu(UMenu* menu, int32_t category, int32_t firstId, CmObject* target, bool withSubmenus);
  // The answer is the id of the current sample's item, -1 when it has none.
  // Answers the current sample's id (-1 when not listed); `listed` gets the zones in id order.
  int32_t fillSampleMenu(UMenu* menu, ProgramNode* node, int32_t firstId, Zone* currentSample,
                         std::vector<Zone*>* listed = nullptr);
  // true: the key-switch marks; false: the zone counts per key (when shown) and no pressed keys.
  void markKeys(bool switches);
  // "midiSelected%d" on for the current part's MIDI channel only.
  void selectChannelValues();

  // ---- State ----
  SamplerInstrument* getInstrument() const { return instrument; }
  SamplerEngine* getEngine() const;
  FValueTable& getValues() { return values; }
  FValueTable& getParameterValues() { return parameterValues; }
  FControllerList& getControllers() { return controllers; }
  VsQuickControlsEditor* getQuickControls() const { return quickControls; }
  EditorChildWindow* getEditorWindow() const;
  bool isInitialized() const { return initialized; }
  int32_t getImportKey() const { return importKey; }
  void setImportKey(int32_t key) { importKey = static_cast<int16_t>(key); }
  bool isMenuOpen() const { return menuOpen; }
  ProgramNode* getProgramTarget() const { return programTarget; }
  Zone* getZoneTarget() const { return zoneTarget; }
  bool getShowSampleRange() const { return showSampleRange; }

  // The editor's thread: the one of the first open (until then the one that made the editor).
  bool onEditorThread() const;
  // Drains the instrument's event ring (the audio thread's notes, pedals, trackball and
  // controller records); run at every "Idle".
  void drainInstrumentEvents();
  // The ring's records, one at a time (tests feed it directly).
  void applyInstrumentEvent(const EditorEvent& event);
  // A controller arrived while the instrument's MIDI learn is on; the controller matrix takes it
  // at the options' next idle tick.
  virtual void controllerLearned(int32_t part, int32_t controller, float value);
  // The controller learned since the last call, or -1; the call forgets it.
  int32_t takeLearnedController() { return std::exchange(learnedController, -1); }

  // The process-wide flags of the RAM preload that the low-memory alert reads.
  static void preloadStarted();
  static void setMemoryShort(bool on);
  static bool isAlertArmed();
  // Lets the next editor load the skin again (tests: a fresh process).
  static void forgetSkinLoaded();
  // Loads the skin once per process (with the define "Windows"), where the first editor's open
  // would: the DXi page builds its header from the skin before it opens the editor. False when
  // it failed.
  static bool loadInstrumentSkin();
  // The editor's program (.fxp) and bank (.fxb) file types, which other windows of the
  // instrument hand their file dialogs too.
  static FFileType programFileType();
  static FFileType bankFileType();

  // The keys of the current channel that the keyboard shows pressed; kept while the window is
  // closed too, so a keyboard made at the next open starts from them.
  bool isKeyPressed(int32_t key) const { return key >= 0 && key < 128 && pressedKeys[key]; }
  int32_t countPressedKeys() const;
  // The key-switch mark the keyboard shows on the key: 1, 2, 3 … for the current program's
  // key-switch keys, -1, -2 … for its reset keys, 0 for none.
  int32_t getKeyMark(int32_t key) const { return key >= 0 && key < 128 ? keyMarks[key] : 0; }

 protected:
  // The skin's "keyboard": the used-key colours of the skin, the marks and zone counts of the
  // current program and the keys held meanwhile.
  KeyboardView* makeKeyboard(const URectCoords& rect);
  // "Edit" commands on the program target; false for a name it does not know.
  bool doEditCommand(const char* name);
  // A Program or Edit command's node moved to the first selected node below its top program when
  // the command came as an action and the top program itself is not selected.
  ProgramNode* selectionTarget(ProgramNode* node) const;
  // The instrument's program clipboard; null without an instrument.
  VsClipboard* commandClipboard() const;
  void resetChannel(int32_t part);
  void auditionZone(Zone* zone);
  bool loadSkin() { return loadInstrumentSkin(); }
  // The low-memory alert; a test seam.
  virtual void showLowMemoryAlert(const char* text);
  // The program list popup: one item per program slot; answers the current program's index, which
  // the popup preselects (-1 without one).
  int32_t fillProgramListMenu(UMenu& menu);
  // The chosen slot, or -1.
  virtual int32_t showProgramListMenu();
  // The current program's samples as a popup with the current one ticked; the chosen zone or null.
  Zone* showSampleListMenu();
  // The disk status of one poll from the sample manager's flags.
  int32_t pollDiskStatus(bool overload, int32_t pending, bool error);
  // Key and velocity learning at an "Idle".
  void learnFromPlayedKey();
  // Binds the window layer and the editor to the calling thread at the first open; false for an
  // open from another thread once bound.
  bool bindEditorThread();
  // The keyboard's pressed keys and the trackball's position, shown by their views.
  void keyboardPressed(int32_t key, bool on);
  void keyboardCleared();
  void trackballPosition(bool horizontal, float position);
  // A proxy reads the plug-in again at its next read.
  void forgetCachedValue(UValue* proxy);
  // The part that listens on a MIDI channel, -1 when none; a part's MIDI channel.
  int32_t partListeningOn(int32_t midiChannel) const;
  int32_t partChannel(int32_t part) const;
  // The option "keyActivatesSample": the zones under the played key become selected.
  void selectZonesUnderKey();
  // The open window's page view made anew from the current page's template; the message the
  // page switch posts to the editor for it.
  void buildPage();
  static constexpr const char* kShowPageMessage = "showPage";
  // One of the instrument's notices that arrived on another thread: which operation, and its
  // arguments in the operation's own order.
  struct PostedCall {
    enum Kind : uint8_t {
      kKeyStateChanged,  // a channel, b key, c on
      kSetTrackballX,    // a channel, value
      kSetTrackballY,    // a channel, value
      kNotePlayed,       // a channel, b key, c velocity << 1 | on
      kPedalChanged,     // a channel, b pedal, c down
      kPlayNote,         // a key, b velocity, c on
      kClearKeys,
      kOptionsChanged,
      kParameterChanged,      // a index, value
      kProgramEffectChanged,  // a target, value
      kPartParameterChanged,  // a id, value
      kInstrumentChanged,     // a code
      kRefresh,
      kKinds
    };
    Kind kind;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    float value = 0.0f;
  };
  // Runs one call that arrived on another thread, at the editor's next idle; false for a message
  // that carries none.
  bool runPostedCall(FMessage& message);
  void runPostedCall(const PostedCall& call);
  // Posts a call to the editor's thread when the caller is on another one; true when posted.
  bool postIfElsewhere(const PostedCall& call);

  SamplerInstrument* instrument;
  int32_t diskOverloadHold = 0;
  int32_t diskErrorHold = 0;
  UView* editorFrameView = nullptr;
  CTrackBallView* trackballView = nullptr;
  int32_t currentPage = kMacroPage;
  Zone* zoneTarget = nullptr;
  ProgramNode* programTarget = nullptr;
  int16_t importKey = 36;
  int32_t auditionKey = -1;
  int32_t learnChannel = -1;
  int32_t learnKey = -1;
  int32_t learnVelocity = -1;
  int32_t idleCount = 0;
  bool showSampleRange = true;
  bool commandFromAction = false;
  bool menuOpen = false;
  std::atomic<bool> busy{false};
  FValueTable values;
  FValueTable parameterValues;
  FControllerList controllers;
  VsQuickControlsEditor* quickControls = nullptr;

  bool initialized = false;
  // The host's window an open was answered for before the display knew it: the page is made
  // in it at an idle once it is known.
  void* awaitedParent = nullptr;
  bool skinLoaded = false;
  bool pluginWasOpened = false;
  bool pressedKeys[128] = {};
  int8_t keyMarks[128] = {};
  // The editor's thread, bound at the first open.
  std::atomic<std::thread::id> editorThread;
  std::atomic<bool> threadBound{false};
  // Set while the repair loads a file: it searches that file's node itself.
  bool loadSearchHeld = false;
  bool otherThreadReported = false;
  // The last controller MIDI learn caught, until the options take it; -1 for none.
  int32_t learnedController = -1;
  // The key the keyboard view has selected, for any thread.
  std::atomic<int32_t> selectedKey{-1};
  // The window a close during a modal loop keeps until the loop has ended.
  EditorChildWindow* windowAfterModal = nullptr;
};
