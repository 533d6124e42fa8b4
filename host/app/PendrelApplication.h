// PendrelApplication: the standalone host as a program. At start-up it finds the instrument
// library beside the program under the program's own name, opens the instrument's editor as its
// main window and then either plays it on an audio driver with MIDI from its own receiver, or,
// when a ReWire mixer runs, serves the mixer as its slave. Shut-down runs the reverse. It builds
// the File and Help menus and answers their commands. User-interface thread only.
//
// Every step that reaches the outside world (the ReWire engine, the plug-in host, the MIDI
// drivers, the audio driver, the settings file) is a virtual operation of its own, so that a
// test can record the order and stand in for the parts it does not run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/workbench/GApplication.h"

class GHTMLBrowser;
class HostAudioEngine;
class HostMidiReceiver;
class PStudio;
class UMenu;
class UWindow;
class VstPlug;
class VstPlugHost;
struct VstTimeInfo;

class PendrelApplication : public GApplication {
 public:
  CM_CLASS_NAME_OPERATIONS(PendrelApplication, GApplication)
  // Registered under its own name; its record's parent is the root class.
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &classInfo; }

  static constexpr const char* kSettingsGroup = "Pendrel";
  // The host's folder in the settings folder: its settings, last session and recorded audio.
  static constexpr const char* kDataFolder = "Pendrel";
  static constexpr const char* kFirstStartKey = "First Start";
  static constexpr const char* kHybridKey = "HybridRewireMode";
  static constexpr const char* kHomePageKey = "Home Page";
  static constexpr const char* kForumKey = "Users Forum";
  static constexpr const char* kUpdatesKey = "Product Updates";
  static constexpr const char* kSlaveSuffix = " (ReWire Slave Mode)";
  static constexpr const char* kHybridSuffix = " (Hybrid ReWire Slave Mode)";
  static constexpr const char* kNotFoundText = "Plugin \"%s\" not found!";
  static constexpr const char* kNotLoadedText = "Plugin \"%s\" cannot be loaded: %s";
  static constexpr const char* kNoEditorText = "Failed to open Plugin Editor!";
  static constexpr const char* kNoEngineText = "Audio Engine could not be started !";
  static constexpr const char* kQuitQuestion = "Do you want to quit %s?";
  // The splash picture among the program's resources, and the band at its bottom that shows the
  // instrument's name once it is loaded.
  static constexpr int32_t kSplashPicture = 1000;
  static constexpr int32_t kSplashTextHeight = 25;
  // Where the Preferences panel opens, from the main window's top left corner.
  static constexpr int32_t kSetupOffsetX = 40;
  static constexpr int32_t kSetupOffsetY = 60;

  // The menu tags of the host's own items.
  enum Tag : int32_t {
    kTagPreferences = 1001, kTagSaveProgram, kTagLoadProgram, kTagSaveBank, kTagLoadBank,
    kTagResetMidi = 1007, kTagHomePage = 1009, kTagForum, kTagUpdates, kTagHelp,
  };
  // The plug-in's help and about boxes, through its vendor-specific call.
  static constexpr int32_t kVendorIndex = 0x716B5242;  // 'qkRB'
  static constexpr intptr_t kAskHelp = 0x3F48656C;     // '?Hel'
  static constexpr intptr_t kAskAbout = 0x3F41626F;    // '?Abo'
  static constexpr intptr_t kShowHelp = 0x5348656C;    // 'SHel'
  static constexpr intptr_t kShowAbout = 0x5341626F;   // 'SAbo'

  // The program's file (absolute): its leaf without extension names the application and the
  // library it loads. Empty: the running program.
  explicit PendrelApplication(const char* programPath = nullptr);
  ~PendrelApplication() override;

  // "<program's leaf without extension> Standalone".
  static std::string applicationNameFor(const std::string& programPath);
  // The application of the process when it is a PendrelApplication, else null.
  static PendrelApplication* running();

  // --- What the command line sets before start-up ----------------------------------------------
  // Written into the settings store right after its stored values are restored (so they win).
  // A value of digits only is stored as an integer, anything else as text.
  void addSettingOverride(const std::string& group, const std::string& key, const std::string& value);
  // A port the receiver connects to for this run once the engine runs (in slave mode once the
  // mixer's first block reached the plug-in), found by its name among the ALSA MIDI device's inputs; the stored choice
  // stays as it was.
  void setRunPort(const std::string& portName) { runPort = portName; }
  // Ends the loop without the quit question, and every modal loop that runs or opens until it
  // has ended (a dialog open then is cancelled). `cause` says who asked, on stderr when verbose.
  void requestQuit(const char* cause);
  // While a requested quit waits for modal loops to end: ends the one that runs.
  void endModalLoopsForTheQuit();
  // The shut-down in its order; the destructor runs it unless it ran (a subclass whose steps
  // are its own calls it from its destructor).
  void shutDown() { shutDownHost(); }
  // Runs once at the start of shut-down, while the editor is still open.
  void setShutDownHook(std::function<void(PendrelApplication&)> hook) { shutDownHook = std::move(hook); }

  // --- The framework's operations ---------------------------------------------------------------
  bool start() override;
  void started() override;
  void loadSettings() override {}  // start-up's step 2 reads the store
  bool canQuit() override;
  bool handleKey(const UKeyCode& key) override;
  UMenuBar* createMenuBar() override;
  UMenu* getFileMenu() const override { return fileMenu; }
  // The splash: at start-up it stays until hidden, afterwards (the About command the instrument
  // leaves to the host) it stays until clicked.
  void showAbout(bool atStartUp) override;
  // Only once the plug-in host exists: the splash stays up while the instrument loads.
  void closeAboutDialog() override;
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* sender, int32_t code) override;

  // --- State ------------------------------------------------------------------------------------
  bool isSlaveMode() const { return slaveMode; }
  // Start-up ended in a failure it told the user of (no instrument, no editor, no engine).
  bool hasStartFailed() const { return startFailed; }
  // Where the instrument's state is kept between runs (in the settings folder).
  static std::string instrumentStatePath(VstPlug& plugin);
  VstPlugHost* getPlugHost() const { return plugHost.get(); }
  VstPlug* getPlug() const { return plug; }
  HostMidiReceiver* getReceiver() const { return receiver.get(); }
  HostAudioEngine* getEngine() const { return engine.get(); }
  // The open Preferences panel, null when none is open.
  CmObject* getSetupDialog() const { return setupDialog; }
  const std::string& getProgramPath() const { return programPath; }
  // The splash last shown after start-up (the About the instrument leaves to the host), null
  // before.
  UWindow* getAboutBox() const { return aboutBox; }
  // The Help items of normal mode, after start-up.
  void addHelpItems();
  // A setting of the group "Pendrel", 0 when absent.
  static int32_t hostSetting(const char* key);

 protected:
  // --- Start-up's steps, in their order ---------------------------------------------------------
  virtual void restoreSettings();
  // Obtains and opens the ReWire slave connection: true when a mixer accepted it.
  virtual bool probeSlaveMode();
  // Closes the connection (made on first use for this); with `destroy` deletes it as well.
  virtual void closeSlaveConnection(bool destroy);
  // Shut-down's last word on it: deletes the connection when one exists, closing nothing again.
  virtual void deleteSlaveConnection();
  virtual void attachSlave(VstPlug& plugin, HostMidiReceiver* midi);
  // Whether the mixer hears the attached slave: a block of the mixer's reached the plug-in.
  virtual bool isSlaveHeard();
  virtual std::unique_ptr<VstPlugHost> createPlugHost();
  virtual VstPlug* loadPlugin(VstPlugHost& host);
  virtual bool openEditorWindow(VstPlug& plugin);
  virtual void startReceiver(HostMidiReceiver& midi);
  // The engine for the plug-in, started; null when it does not start.
  virtual std::unique_ptr<HostAudioEngine> startAudioEngine(VstPlug& plugin, VstTimeInfo& timeInfo,
                                                             HostMidiReceiver* midi);
  virtual void openSetupDialog();
  // --- Shut-down's steps ------------------------------------------------------------------------
  virtual void stopAudioEngine(HostAudioEngine& audio);
  virtual void closeReceiver(HostMidiReceiver& midi);
  virtual void clearStudio(PStudio& devices);
  virtual void unloadPlugins(VstPlugHost& host, VstPlug* plugin);
  virtual void writeSettings();
  // The instrument's state of the last run, given back at start-up and kept at shut-down.
  virtual void restoreInstrumentState(VstPlugHost& host, VstPlug& plugin);
  virtual void storeInstrumentState(VstPlugHost& host, VstPlug& plugin);
  // The web page of a Help item: its setting's address, nothing when empty.
  virtual void openWebPage(const char* address);
  // The file dialog of a program or bank command; false when cancelled.
  virtual bool askFile(bool save, bool bank, std::string& path);

 private:
  void startUpHost();
  void shutDownHost();
  bool runFileCommand(int32_t tag);
  void alert(const char* text);
  std::string hostTitleSuffix() const;

  std::string programPath;
  bool quitConfirmed = false;
  bool endRequested = false;
  bool slaveMode = false;
  bool hasShutDown = false;
  bool startFailed = false;
  std::unique_ptr<VstPlugHost> plugHost;
  VstPlug* plug = nullptr;
  std::unique_ptr<HostMidiReceiver> receiver;
  std::unique_ptr<HostAudioEngine> engine;
  PStudio* studio = nullptr;        // one reference
  GHTMLBrowser* browser = nullptr;  // owned
  CmObject* setupDialog = nullptr;  // while open, not counted
  UMenu* fileMenu = nullptr;        // the bar's
  UWindow* aboutBox = nullptr;      // the last splash shown after start-up, counted
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> overrides;
  std::string runPort;
  std::function<void(PendrelApplication&)> shutDownHook;
  std::string storedPortChoice;
  bool portForRun = false;
  bool runPortWaiting = false;  // the run's port, connected once the engine runs
  void playRunPort();
  CmObject* portWatch = nullptr;  // counted; its timer runs while the receiver exists
  CmObject* portWatchTimer = nullptr;
  // From a requested quit until the loop has ended: ends the modal loops in the way.
  CmObject* quitWatch = nullptr;  // counted
  CmObject* quitWatchTimer = nullptr;
  // Stops a ticker's timer and lets the ticker go.
  static void stopTicker(CmObject*& ticker, CmObject*& timer);
  // audioMasterIdle: the instrument's own loop (its dialog, its menu) lends the host its wait.
  static intptr_t serveWhileTheInstrumentWaits(void* application);
  // The ReWire mixer's quit, handed on by the slave connection.
  static void quitForTheMixer(void* application, const char* cause);

 public:
  // The MIDI ports that came since the last look are listed, and the stored input is connected
  // once it is among them. Called by a timer on the user-interface thread (JACK tells of new
  // ports), and with `now` as a list of the ports opens (the ALSA sequencer's list is read again
  // then).
  void watchMidiPorts(bool now = false);
  void watchMidiPortsAtTick() { watchMidiPorts(false); }
};
