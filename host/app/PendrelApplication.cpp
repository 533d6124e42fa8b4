#include "host/app/PendrelApplication.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/desk/windows/dialogs/UAboutDialog.h"
#include "framework/ui/windows/controller/GHTMLBrowser.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controller/UWaitCursor.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/PDirectMusicDevice.h"
#include "host/PMmeMidiDevice.h"
#include "host/PPortRegistry.h"
#include "host/PStudio.h"
#include "host/ReWireSlaveHost.h"
#include "host/VstPlugHost.h"
#include "host/app/PendrelSetup.h"
#include "host/app/VstPlugEditorWind.h"
#include "platform/system/MakeFolder.h"
#include "platform/system/ModulePath.h"
#include "platform/system/Resources.h"
#include "platform/system/SetAside.h"
#include "platform/system/StateFolder.h"
#include "platform/system/Verbose.h"
#include "platform/ui/Window.h"

namespace plat::ui {
const ResourceRecord* pendrelResourceTable();
}  // namespace plat::ui

CM_CLASS_INFO_RECORD(PendrelApplication, CmObject, &::cm::createInstance<PendrelApplication>, 0)

namespace {

const char* hostText(const char* key) { return ITranslator::get().translate(key); }

std::string runningProgram() { return plat::sys::programFilePath(); }

std::string formatted(const char* format, const std::string& value) {
  char text[1024];
  std::snprintf(text, sizeof text, format, value.c_str());
  return text;
}

bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

const FFileType& programType() {
  static const FFileType type("VST Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.Quillmark-vst-effect-program",
                              nullptr);
  return type;
}

const FFileType& bankType() {
  static const FFileType type("VST Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank",
                              nullptr);
  return type;
}

// The receiver of one of the application's timers: each tick calls one operation.
template <void (PendrelApplication::*Tick)()>
class ApplicationTicker final : public CmObject {
 public:
  explicit ApplicationTicker(PendrelApplication& application) : application(application) {}
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Timer")) return 0;
    (application.*Tick)();
    return 1;
  }

 private:
  PendrelApplication& application;
};

// Looks at the MIDI ports twice a second: sources started after Pendrel are listed and a stored
// choice among them is connected.
using MidiPortWatch = ApplicationTicker<&PendrelApplication::watchMidiPortsAtTick>;
constexpr int32_t kPortWatchMilliseconds = 500;
// Ticks from a requested quit until its loop has ended: a modal loop (a dialog, a question) goes
// on through a quit, so each tick ends the one that runs.
using QuitWatch = ApplicationTicker<&PendrelApplication::endModalLoopsForTheQuit>;
constexpr int32_t kQuitWatchMilliseconds = 20;

}  // namespace

PendrelApplication::PendrelApplication(const char* path)
    : GApplication(UController::kApplicationMode,
                   applicationNameFor(path && *path ? std::string(path) : runningProgram()).c_str()),
      programPath(path && *path ? std::string(path) : runningProgram()) {
  // The host's settings are kept with its other files (last session, recorded audio), whatever
  // name the program was started under.
  setTexts(getInfoText(), kDataFolder);
  if (!GPreferenceManager::instance()) new GPreferenceManager;  // the framework releases it
  studio = new PStudio;
  browser = new GHTMLBrowser(0);
  // The mixer's quit is a quit from outside like a signal: it ends the modal loops, the
  // instrument's own among them, which the controller's quit alone leaves running.
  ReWireSlaveHost::setQuitHandler(&quitForTheMixer, this);
}

PendrelApplication::~PendrelApplication() {
  shutDownHost();
  ReWireSlaveHost::clearQuitHandler(this);
  if (aboutBox) {
    aboutBox->close();
    aboutBox->release();
    aboutBox = nullptr;
  }
  delete browser;
  browser = nullptr;
}

std::string PendrelApplication::applicationNameFor(const std::string& path) {
  std::string leaf = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  const size_t dot = leaf.rfind('.');
  if (dot != std::string::npos && dot > 0) leaf.resize(dot);
  return leaf + " Standalone";
}

PendrelApplication* PendrelApplication::running() {
  UApplication* application = UApplication::instance;
  return application && application->isKindOf("PendrelApplication") ? static_cast<PendrelApplication*>(application)
                                                                    : nullptr;
}

int32_t PendrelApplication::hostSetting(const char* key) {
  int32_t value = 0;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->queryInt(kSettingsGroup, key, value);
  return value;
}

void PendrelApplication::addSettingOverride(const std::string& group, const std::string& key, const std::string& value) {
  overrides.push_back({group, {key, value}});
}

void PendrelApplication::requestQuit(const char* cause) {
  UController* controller = getController();
  // The shut-down closes the editor's window, which asks again: its loop has ended already.
  if (!hasShutDown) plat::sys::sayVerbose("quit", "asked for: %s", cause ? cause : "(no cause given)");
  endRequested = true;
  if (!controller) return;
  controller->quit();
  plat::ui::postQuitMessage(0);
  if (hasShutDown) return;
  if (!quitWatch) quitWatch = new (std::nothrow) QuitWatch(*this);
  if (quitWatch && !quitWatchTimer) quitWatchTimer = controller->startTimer(quitWatch, 0, kQuitWatchMilliseconds);
  endModalLoopsForTheQuit();
}

void PendrelApplication::endModalLoopsForTheQuit() {
  UController* controller = getController();
  if (!endRequested || !controller || !controller->isModalLoop()) return;
  plat::sys::sayVerbose("quit", "a modal loop runs: it ends for the quit");
  controller->stopModal();
}

intptr_t PendrelApplication::serveWhileTheInstrumentWaits(void* context) {
  auto* application = static_cast<PendrelApplication*>(context);
  UController* controller = application->getController();
  // A plug-in's call from its audio thread gets nothing.
  if (!controller || !controller->isMainThread()) return 0;
  controller->serveLentWait();
  // A quit asked meanwhile (a signal, --quit-after) is the host's normal quit
  // once the instrument's loops are out of the way.
  if (!application->endRequested) return 0;
  plat::sys::sayVerbose("quit", "the instrument runs a loop of its own: it ends for the quit");
  return kVstIdleEndYourLoops;
}

void PendrelApplication::quitForTheMixer(void* context, const char* cause) {
  static_cast<PendrelApplication*>(context)->requestQuit(cause);
}

void PendrelApplication::stopTicker(CmObject*& ticker, CmObject*& timer) {
  if (timer && UController::instance) UController::instance->stopTimer(timer);
  timer = nullptr;
  cmRelease(ticker);
}

void PendrelApplication::alert(const char* text) {
  FAlertFromThread::show(FAlertFromThread::kNotice, text, nullptr, nullptr, nullptr, nullptr);
}

std::string PendrelApplication::hostTitleSuffix() const {
  return hostText(hostSetting(kHybridKey) != 0 ? kHybridSuffix : kSlaveSuffix);
}

// --- Start-up ---------------------------------------------------------------------------------------

// The framework's start without the document program's start-up action: the host opens no
// documents, its main window is the instrument's editor.
bool PendrelApplication::start() {
  if (!runStartUp()) return false;
  run();
  // The end asked for was this loop's: a later quit asks again.
  stopTicker(quitWatch, quitWatchTimer);
  endRequested = false;
  loopEnded();
  return true;
}

void PendrelApplication::started() {
  GApplication::started();
  startUpHost();
}

void PendrelApplication::startUpHost() {
  restoreSettings();
  // A settings file that could not be read was set aside: say where it went.
  for (const std::string& note : plat::sys::takeSetAsideNotes()) alert(note.c_str());
  slaveMode = probeSlaveMode();
  plugHost = createPlugHost();
  plugHost->setSlaveMode(slaveMode);
  plugHost->setIdleHandler(&serveWhileTheInstrumentWaits, this);
  {
    UWaitCursor waiting;
    plug = loadPlugin(*plugHost);
  }
  if (!plug) {
    startFailed = true;
    const std::string& problem = plugHost->getLoadProblem();
    if (problem.empty()) {
      alert(formatted(hostText(kNotFoundText), plugHost->getExpectedModuleName()).c_str());
    } else {
      char text[2048];
      std::snprintf(text, sizeof text, hostText(kNotLoadedText), plugHost->getExpectedModuleName().c_str(), problem.c_str());
      alert(text);
    }
    // Closed now, deleted at shut-down.
    closeSlaveConnection(false);
    closeAboutDialog();
    requestQuit("start-up failed: the instrument did not load");
    return;
  }
  closeAboutDialog();
  VstPlugEditorWind::setSlaveMode(slaveMode);
  // The instrument as the last run left it, before its editor shows it.
  if (!slaveMode) restoreInstrumentState(*plugHost, *plug);
  if (!openEditorWindow(*plug)) {
    startFailed = true;
    alert(hostText(kNoEditorText));
    requestQuit("start-up failed: the editor did not open");
    return;
  }
  UWaitCursor waiting;
  if (slaveMode) {
    if (hostSetting(kHybridKey) != 0) {
      receiver = std::make_unique<HostMidiReceiver>();
      startReceiver(*receiver);
    }
    // The run's file waits for the mixer's first block: the handshake and the mixer's start take
    // their time, and notes played before would pile up in the receiver and sound together.
    attachSlave(*plug, receiver.get());
    if (auto* window = static_cast<UWindow*>(plug->getEditorWindow())) {
      const std::string title = std::string(window->getName() ? window->getName() : "") + hostTitleSuffix();
      window->setTitle(title.c_str());
    }
    return;
  }
  closeSlaveConnection(true);
  receiver = std::make_unique<HostMidiReceiver>();
  startReceiver(*receiver);
  engine = startAudioEngine(*plug, plugHost->getTimeInfo(), receiver.get());
  if (!engine) {
    startFailed = true;
    alert(hostText(kNoEngineText));
    requestQuit("start-up failed: the audio engine did not start");
    return;
  }
  // A file given for the run plays from its start once it can be heard: started earlier, its
  // first notes would pile up in the receiver until the driver's first block. A driver that is
  // waited for starts it at the port watch's tick after it opened.
  if (engine->isRunning()) playRunPort();
  int32_t stored = 0;
  FDefaultPool* pool = FDefaultPool::instance();
  if (pool && !pool->queryInt(kSettingsGroup, kFirstStartKey, stored) && !pool->getString(kSettingsGroup, kFirstStartKey)) {
    FMessage preferences("Interpret");
    preferences.setObject("Action", new GAction("File", "Preferences"), true);
    handleMessage(preferences);
    pool->setInt(kSettingsGroup, kFirstStartKey, 1);
    if (auto* window = static_cast<UWindow*>(plug->getEditorWindow())) window->toFront();
  }
  addHelpItems();
}

void PendrelApplication::restoreSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  if (!pool->isLoaded()) {
    pool->loadFile();
    pool->restore();
  }
  for (const auto& [group, entry] : overrides) {
    if (allDigits(entry.second))
      pool->setInt(group.c_str(), entry.first.c_str(), static_cast<int32_t>(std::strtol(entry.second.c_str(), nullptr, 10)));
    else
      pool->setString(group.c_str(), entry.first.c_str(), entry.second.c_str());
  }
}

bool PendrelApplication::probeSlaveMode() {
  ReWireSlaveHost* connection = ReWireSlaveHost::obtain();
  return connection && connection->open();
}

void PendrelApplication::closeSlaveConnection(bool destroy) {
  if (ReWireSlaveHost* connection = ReWireSlaveHost::obtain()) connection->close();
  if (destroy) ReWireSlaveHost::destroy();
}

void PendrelApplication::deleteSlaveConnection() { ReWireSlaveHost::destroy(); }

void PendrelApplication::attachSlave(VstPlug& plugin, HostMidiReceiver* midi) {
  ReWireSlaveHost* connection = ReWireSlaveHost::obtain();
  if (!connection) return;
  connection->setMidiReceiver(midi);
  connection->attachPlugin(&plugin);
}

std::unique_ptr<VstPlugHost> PendrelApplication::createPlugHost() {
  return std::make_unique<VstPlugHost>(programPath.c_str());
}

VstPlug* PendrelApplication::loadPlugin(VstPlugHost& host) { return host.load(0); }

bool PendrelApplication::openEditorWindow(VstPlug& plugin) { return VstPlugEditorWind::openEditor(plugin); }

void PendrelApplication::startReceiver(HostMidiReceiver& midi) {
  if (!portWatch) portWatch = new (std::nothrow) MidiPortWatch(*this);
  if (portWatch && !portWatchTimer && UController::instance)
    portWatchTimer = UController::instance->startTimer(portWatch, 0, kPortWatchMilliseconds);
  PPortRegistry::instance()->setPortFinder([this] { watchMidiPorts(true); });
  FDefaultPool* pool = FDefaultPool::instance();
  const char* stored = pool ? pool->getString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey) : nullptr;
  const std::string before = stored ? stored : "";
  midi.restorePortChoice(*studio);
  // The run's port is not the user's choice: the stored one stays.
  storedPortChoice = before;
  runPortWaiting = !runPort.empty();
}

void PendrelApplication::playRunPort() {
  if (!runPortWaiting || !receiver) return;
  runPortWaiting = false;
  PDevice* alsa = studio ? studio->findDeviceByDeviceName(PMmeMidiDevice::kName) : nullptr;
  PPort* port = alsa ? alsa->findOutputPortByName(runPort.c_str()) : nullptr;
  if (port) receiver->connectTo(port);
  portForRun = port != nullptr;
}

bool PendrelApplication::isSlaveHeard() {
  const ReWireSlaveHost* connection = ReWireSlaveHost::existing();
  return connection && connection->getSampleCounter() > 0.0;
}

void PendrelApplication::watchMidiPorts(bool now) {
  if ((engine && engine->isRunning()) || (slaveMode && isSlaveHeard())) playRunPort();
  auto* jack = studio ? dynamic_cast<PDirectMusicDevice*>(studio->findDeviceByDeviceName(PDirectMusicDevice::kName))
                      : nullptr;
  bool came = jack && jack->refreshPorts(now);
  // The sequencer tells of no new port: its list is read again when a list of the ports opens.
  auto* alsa = studio && now ? dynamic_cast<PMmeMidiDevice*>(studio->findDeviceByDeviceName(PMmeMidiDevice::kName)) : nullptr;
  if (alsa && alsa->refreshPorts()) came = true;
  if (came && receiver) receiver->connectAwaited();
}

std::unique_ptr<HostAudioEngine> PendrelApplication::startAudioEngine(VstPlug& plugin, VstTimeInfo& timeInfo,
                                                                       HostMidiReceiver* midi) {
  auto audio = std::make_unique<HostAudioEngine>(plugin, timeInfo, midi);
  // A driver that does not open (its server is not running) or goes away is named with the
  // reason; the engine opens it again when it comes back.
  audio->setDriverLostHandler([this](const std::string& driver, const std::string& why) {
    std::string text = formatted(hostText(PendrelSetup::kDriverFailedText), driver);
    if (!why.empty()) text += " " + why;
    alert(text.c_str());
  });
  if (!audio->startAudio()) return nullptr;
  // The stored transport is the current one from the start, so that the plug-in's bars agree
  // with what the Preferences show.
  FDefaultPool* pool = FDefaultPool::instance();
  int32_t tempo = 120, numerator = 4, denominator = 4;
  if (pool) {
    pool->queryInt(kSettingsGroup, "Tempo", tempo);
    pool->queryInt(kSettingsGroup, "SigNumerator", numerator);
    pool->queryInt(kSettingsGroup, "SigDenominator", denominator);
  }
  PendrelSetup::current() = PendrelSetup::Transport{tempo, numerator, denominator};
  audio->setRateTempoAndSignature(0.0, tempo, numerator, denominator);
  return audio;
}

void PendrelApplication::openSetupDialog() {
  if (auto* open = static_cast<UWindow*>(setupDialog)) {
    open->toFront();
    return;
  }
  PendrelSetupDialog::registerTemplate();
  auto* dialog = new PendrelSetupDialog;
  if (slaveMode) {
    const std::string title = std::string(dialog->getName() ? dialog->getName() : "") + hostTitleSuffix();
    dialog->setTitle(title.c_str());
  }
  // The panel belongs to the instrument's window, the program's main window: the window manager
  // keeps it with that window, and it opens over the page, below the window's menu bar. A place
  // the user moved it to, stored when it closed, still wins when it opens.
  if (auto* editor = dynamic_cast<UWindow*>(plug ? plug->getEditorWindow() : nullptr);
      editor && editor->getHandle() && dialog->getHandle()) {
    plat::ui::setWindowLong(dialog->getHandle(), plat::ui::GWL_HWNDPARENT,
                            static_cast<intptr_t>(editor->getHandle().raw()));
    UPointCoords at{};
    editor->getPosition(at);
    dialog->setPosition(UPointCoords{at.x + kSetupOffsetX, at.y + kSetupOffsetY});
  }
  // Told when it closes: then another may open. The open window holds its own reference.
  dialog->addCloseListener(this);
  setupDialog = dialog;
  dialog->open();
}

void PendrelApplication::update(CmObject* sender, int32_t code) {
  if (sender && sender == setupDialog && code == 2) {
    sender->removeDependent(this);
    setupDialog = nullptr;
    return;
  }
  GApplication::update(sender, code);
}

// --- The splash -----------------------------------------------------------------------------------

void PendrelApplication::showAbout(bool atStartUp) {
  if (getAboutDialog()) return;
  (void)plat::ui::pendrelResourceTable();  // keeps the picture linked into the program
  auto* splash = new UAboutDialog(true, getName(), kSplashPicture, false);
  if (plug) {
    UPointCoords size;
    splash->getSize(size);
    UFont font(4, 12, 1, 0, 1.0f);
    if (UScheme* scheme = UScheme::getCurrent()) font.setColor(scheme->getColor(UScheme::kLabelColor));
    splash->addLabel(URectCoords{0, size.y - kSplashTextHeight, size.x, size.y}, plug->getName().c_str(), &font, 0);
  }
  splash->show();
  if (atStartUp) {
    // Held by the application until the hide-splash closes it.
    setAboutDialog(splash);
    splash->release();
    return;
  }
  // Forgotten once shown: it closes when clicked. The dialog does not free itself when it
  // closes, so the last one goes with the next or at shut-down.
  if (aboutBox) {
    aboutBox->close();
    aboutBox->release();
  }
  aboutBox = splash;
}

void PendrelApplication::closeAboutDialog() {
  if (plugHost) GApplication::closeAboutDialog();
}

// --- Quitting and shut-down -------------------------------------------------------------------------

bool PendrelApplication::canQuit() {
  // A loop whose end was asked for already (a start-up failure, the editor's window closed, the
  // mixer's quit in slave mode, the command line's time) ends without the question, which is the
  // Quit command's.
  UController* controller = getController();
  if (endRequested) return true;
  if (controller && controller->isQuitting()) {
    plat::sys::sayVerbose("quit", "the message loop was ended from the window layer (a WM_QUIT or the main window closed)");
    return true;
  }
  if (quitConfirmed || !plug || !plug->getEditorWindow()) {
    plat::sys::sayVerbose("quit", "asked for: the Quit command, with nothing to ask");
    return true;
  }
  const std::string question = formatted(hostText(kQuitQuestion), getName() ? getName() : "");
  const int32_t answer =
      FAlertFromThread::show(FAlertFromThread::kQuestion, question.c_str(), hostText("Quit"), hostText("Cancel"), nullptr, nullptr);
  // A quit asked for while the question was open ended it: that quit stands.
  if (endRequested) return true;
  if (answer != 1) return false;
  plat::sys::sayVerbose("quit", "asked for: the Quit command, answered Quit");
  quitConfirmed = true;
  return true;
}

void PendrelApplication::shutDownHost() {
  if (hasShutDown) return;
  hasShutDown = true;
  if (shutDownHook) shutDownHook(*this);
  // The Preferences act on the engine, the receiver and the plug-in: they go first.
  if (auto* open = static_cast<UWindow*>(setupDialog)) open->close();
  setupDialog = nullptr;
  // The session's settings are on disk before any step that talks to a driver, a device or the
  // plug-in: those are where a lost server or a faulty plug-in can end the process.
  if (engine) engine->storeSettings();
  writeSettings();
  if (slaveMode)
    closeSlaveConnection(false);
  else if (engine)
    stopAudioEngine(*engine);
  engine.reset();
  // With the engine stopped the instrument's state is still; the next run starts from it.
  if (!slaveMode && plugHost && plug && !startFailed) storeInstrumentState(*plugHost, *plug);
  stopTicker(portWatch, portWatchTimer);
  stopTicker(quitWatch, quitWatchTimer);
  PPortRegistry::instance()->setPortFinder(nullptr);
  if (receiver) closeReceiver(*receiver);
  receiver.reset();
  writeSettings();
  if (studio) {
    clearStudio(*studio);
    studio->release();
    studio = nullptr;
  }
  if (plugHost) {
    if (plug) VstPlugEditorWind::closeEditor(*plug);
    VstPlugEditorWind::unregisterChildClass();
    unloadPlugins(*plugHost, plug);
    plug = nullptr;
    plugHost.reset();
  }
  writeSettings();
  deleteSlaveConnection();
  VstPlugEditorWind::setSlaveMode(false);
}

void PendrelApplication::stopAudioEngine(HostAudioEngine& audio) { audio.stopAudio(); }

void PendrelApplication::closeReceiver(HostMidiReceiver& midi) {
  FDefaultPool* pool = FDefaultPool::instance();
  midi.storePortChoiceAndClose(studio);
  // A port given for this run only leaves the stored choice as it was.
  if (pool && portForRun)
    pool->setString(HostMidiReceiver::kSettingsGroup, HostMidiReceiver::kSettingsKey, storedPortChoice.c_str());
}

void PendrelApplication::clearStudio(PStudio& devices) { devices.removeAllDevices(); }

void PendrelApplication::unloadPlugins(VstPlugHost& host, VstPlug* plugin) {
  if (plugin) host.unload(plugin);
  host.unloadAll();
}

std::string PendrelApplication::instrumentStatePath(VstPlug& plugin) {
  return plat::sys::stateFolder() + "/" + kDataFolder + "/" + plugin.getName() + " Last Session.fxb";
}

void PendrelApplication::restoreInstrumentState(VstPlugHost& host, VstPlug& plugin) {
  const std::string path = instrumentStatePath(plugin);
  // None yet is a first run; one the instrument does not take is kept aside, as a damaged
  // settings file is.
  if (host.loadState(plugin, path.c_str()) != 0) return;
  plat::sys::setAsideDamagedFile(path);
  for (const std::string& note : plat::sys::takeSetAsideNotes()) alert(note.c_str());
}

void PendrelApplication::storeInstrumentState(VstPlugHost& host, VstPlug& plugin) {
  const std::string path = instrumentStatePath(plugin);
  plat::sys::makeFolder(path.substr(0, path.rfind('/')));
  if (host.saveState(plugin, path.c_str()) != 1) std::fprintf(stderr, "could not keep the instrument's state in %s\n", path.c_str());
}

void PendrelApplication::writeSettings() {
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->save();
}

// --- Menus ------------------------------------------------------------------------------------------

UMenuBar* PendrelApplication::createMenuBar() {
  auto* bar = new UMenuBar;
  GCommandManager::instance().findOrCreateCommand("File", "Preferences", nullptr);
  constexpr uint8_t ctrl = UKeyCode::kCtrl;
  auto letter = [](char c) { return UKeyCode(static_cast<uint8_t>(c), static_cast<uint8_t>(c + UKeyCode::kCharacterKeyOffset), UKeyCode::kCtrl); };
  auto* file = new UMenu(hostText("File"), 0x40);
  auto add = [&](const char* title, int32_t tag, const UKeyCode* key, const char* name) {
    UMenuItem* item = file->addItem(hostText(title), tag, this);
    if (item && key) item->setKeyCode(*key);
    if (item && name) item->setName(name);
  };
  const UKeyCode preferencesKey(0, UKeyCode::kF1, ctrl);
  const UKeyCode saveKey = letter('S'), openKey = letter('O'), resetKey = letter('R'), quitKey = letter('Q');
  add("Preferences...", kTagPreferences, &preferencesKey, "preferences item");
  file->addSeparator();
  add("Save Program", kTagSaveProgram, &saveKey, nullptr);
  add("Load Program", kTagLoadProgram, &openKey, nullptr);
  add("Save Bank", kTagSaveBank, nullptr, nullptr);
  add("Load Bank", kTagLoadBank, nullptr, nullptr);
  file->addSeparator();
  add("Reset MIDI", kTagResetMidi, &resetKey, nullptr);
  file->addSeparator();
  add("Quit", kTagQuit, &quitKey, "quit item");
  bar->addMenu(file);
  fileMenu = file;
  auto* help = new UMenu(hostText("Help"));
  help->setName("Help");
  bar->addMenu(help);
  return bar;
}

bool PendrelApplication::handleKey(const UKeyCode& key) {
  // Under a modal question or dialog the main window's commands wait for its answer: Load Program
  // must not open over the quit question.
  if (UController::instance && UController::instance->isModalLoop()) return false;
  if (GApplication::handleKey(key)) return true;
  // The framework offers the menus only keys with a character; Preferences has a function key.
  const bool functionKey = key.virtualKey >= UKeyCode::kF1 && key.virtualKey <= UKeyCode::kF12;
  UMenuBar* bar = getMenuBar();
  return key.character == 0 && functionKey && bar && bar->handleKey(key);
}

void PendrelApplication::addHelpItems() {
  UMenuBar* bar = getMenuBar();
  UMenu* help = bar ? bar->findMenu("Help") : nullptr;
  if (!help) return;
  if (plug && plug->dispatch(effVendorSpecific, kVendorIndex, kAskHelp, nullptr, 0.0f) == 1) {
    help->addItem(hostText("Help..."), kTagHelp, this);
    help->addSeparator();
  }
  help->addItem(hostText("Quillmark Home Page"), kTagHomePage, this);
  help->addItem(hostText("Users Forum"), kTagForum, this);
  help->addItem(hostText("Product Updates"), kTagUpdates, this);
  if (plug && plug->dispatch(effVendorSpecific, kVendorIndex, kAskAbout, nullptr, 0.0f) == 1) {
    help->addSeparator();
    const std::string title = formatted(hostText("About %s"), plug->getName());
    if (UMenuItem* about = help->addItem(title.c_str(), kTagAbout, this)) about->setName("about item");
  }
}

// --- Commands ---------------------------------------------------------------------------------------

int32_t PendrelApplication::handleMessage(FMessage& message) {
  // The host's own items can be chosen when what they act on is there; the framework answers for
  // the rest (Quit).
  if (message.isMessage("MenuCanSelect")) {
    switch (static_cast<int32_t>(message.getInt("Tag"))) {
      case kTagPreferences:
        return 1;
      case kTagSaveProgram:
      case kTagLoadProgram:
      case kTagSaveBank:
      case kTagLoadBank:
      case kTagHelp:
        return plug ? 1 : 0;
      case kTagResetMidi:
        return receiver ? 1 : 0;
      case kTagHomePage:
      case kTagForum:
      case kTagUpdates:
        return browser ? 1 : 0;
      default:
        return GApplication::handleMessage(message);
    }
  }
  if (message.isMessage("MenuSelect")) {
    const auto tag = static_cast<int32_t>(message.getInt("Tag"));
    switch (tag) {
      case kTagPreferences:
        openSetupDialog();
        break;
      case kTagSaveProgram:
      case kTagLoadProgram:
      case kTagSaveBank:
      case kTagLoadBank:
        if (plug) runFileCommand(tag);
        break;
      case kTagResetMidi:
        if (receiver) receiver->resetMidi();
        break;
      case kTagHomePage:
      case kTagForum:
      case kTagUpdates: {
        const char* key = tag == kTagHomePage ? kHomePageKey : tag == kTagForum ? kForumKey : kUpdatesKey;
        FDefaultPool* pool = FDefaultPool::instance();
        const char* address = pool ? pool->getString(kSettingsGroup, key) : nullptr;
        if (browser && address && *address)
          openWebPage(address);
        else if (browser)
          alert(formatted("No web address is set for this item (setting %s).",
                          std::string(kSettingsGroup) + "/" + key).c_str());
        break;
      }
      case kTagHelp:
      case kTagAbout:
        if (plug && plug->dispatch(effVendorSpecific, kVendorIndex, tag == kTagHelp ? kShowHelp : kShowAbout, nullptr,
                                   1.0f) == 1)
          return 1;
        break;
      default:
        break;
    }
    return GApplication::handleMessage(message);
  }
  if (message.isMessage("WindowClosed")) {
    if (setupDialog && message.getObject("Window") == setupDialog) setupDialog = nullptr;
    return 1;
  }
  if (message.isMessage("Interpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (action && std::strcmp(action->category().text(), "File") == 0 &&
        std::strcmp(action->name().text(), "Preferences") == 0) {
      openSetupDialog();
      // The framework's own preferences editor has nothing of the host's to show.
      UApplication::handleMessage(message);
      return 1;
    }
  }
  return GApplication::handleMessage(message);
}

void PendrelApplication::openWebPage(const char* address) { browser->openURL(address); }

bool PendrelApplication::askFile(bool save, bool bank, std::string& path) {
  UFileSelector selector(save ? UFileSelector::kSave : UFileSelector::kOpen,
                         hostText(save ? (bank ? "Save Bank" : "Save Program") : (bank ? "Load Bank" : "Load Program")),
                         bank ? bankType() : programType(), nullptr);
  if (selector.run() < 1 || !selector.getResult(0)) return false;
  path = FNFileSystem::nativeText(*selector.getResult(0));
  return !path.empty();
}

bool PendrelApplication::runFileCommand(int32_t tag) {
  const bool save = tag == kTagSaveProgram || tag == kTagSaveBank;
  const bool bank = tag == kTagSaveBank || tag == kTagLoadBank;
  std::string path;
  if (!askFile(save, bank, path)) return false;  // cancelled: nothing to report
  int32_t answer = 0;
  switch (tag) {
    case kTagSaveProgram: answer = plugHost->saveProgram(*plug, path.c_str()); break;
    case kTagLoadProgram: answer = plugHost->loadProgram(*plug, path.c_str()); break;
    case kTagSaveBank: answer = plugHost->saveBank(*plug, path.c_str()); break;
    default: answer = plugHost->loadBank(*plug, path.c_str()); break;
  }
  return answer > 0;
}
