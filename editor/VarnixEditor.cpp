// VarnixEditor: the chain (window, skin, first open and its thread), the instrument's notices and
// the changes of the editor's own values, and the "Idle" poll.
#include "editor/VarnixEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "editor/EditorChildWindow.h"
#include "editor/EditorContent.h"
#include "editor/VSTParameterProxy.h"
#include "editor/controllers/VsEditorController.h"
#include "editor/controllers/VsKeyZonesController.h"
#include "editor/controllers/VsNavigation.h"
#include "editor/controllers/VsQuickControlsEditor.h"
#include "editor/views/CTrackBallView.h"
#include "editor/views/KeyboardView.h"
#include "engine/dsp/EngineMemoryPool.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/Zone.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FFileType.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "plugin/EditorEventRing.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstSystemHelpers.h"

namespace {

// Process-wide: one skin for every instance; only a load that worked counts.
bool gSkinLoaded = false;
// The RAM preload's two flags behind the low-memory alert.
std::atomic<bool> gAlertArmed{true};
// Set by idlePoll after a preload that left little memory. The alert needs this flag and the armed
// one, and disarms the latter as it shows, so one preload gives at most one alert.
std::atomic<bool> gMemoryShort{false};
// The activity light that runs along the 16 channels during a long operation.
int32_t gActivityLit = 0;
// Tick count of the light's last step. Like gActivityLit it is shared by the whole process, so
// several editors move one common position.
uint32_t gActivityStep = 0;

// Name of the message that carries a notice to the editor's thread; postIfElsewhere sends it and
// handleMessage recognises it.
constexpr const char* kPostedCall = "InstrumentCall";
// Serves as the number of parts as well as of MIDI channels. The two are still different numbers:
// partChannel and partListeningOn translate between them.
constexpr int32_t kChannels = 16;
// Free memory below this, while a preload ran, counts as short.
constexpr uint64_t kShortMemoryBytes = 64ull << 20;

// Builds the value's name from a format that must hold exactly one %d: "midiActivity%d" with 3
// sets "midiActivity3". The names count from 1, so callers with a zero-based channel add 1 first.
void setChannelValue(FValueTable& table, const char* format, int32_t channel, int32_t value) {
  char name[32];
  std::snprintf(name, sizeof name, format, channel);
  table.setIntByName(name, value);
}

// Depth-first: a node's own zones, then its folders'.
void collectZones(ProgramNode* node, std::vector<Zone*>& zones) {
  for (int32_t i = 0; i < node->getZoneCount(); ++i) zones.push_back(node->zoneAt(i));
  for (int32_t i = 0; i < node->getChildCount(); ++i) collectZones(node->childAt(i), zones);
}

// Both results are cleared first, so a false answer never leaves a value from an earlier call. A
// focused control without a value leaves control set but still answers false.
bool isFocusedControlOf(UControl*& control, UValue*& value) {
  control = nullptr;
  value = nullptr;
  UController* controller = UController::instance;
  UView* focus = controller ? controller->getFocusView() : nullptr;
  control = dynamic_cast<UControl*>(focus);
  value = control ? control->getValue() : nullptr;
  return value != nullptr;
}

// Whether a window belongs to the editor: owned (through its owners) by the editor's window, or
// bound to one of the editor's controllers.
struct OwnedWindowTest {
  UWindow* editorWindow;
  VarnixEditor* editor;
  std::vector<UWindow*> found;
};

// Collects every match (answers false to go on through the planes).
bool collectEditorWindows(UWindow* window, void* argument) {
  auto* test = static_cast<OwnedWindowTest*>(argument);
  // The editor's own window is left out, since closeEditor closes it separately after its dialogs.
  if (window == test->editorWindow) return false;
  bool mine = false;
  for (UWindow* owner = window->getOwner(); owner && !mine; owner = owner->getOwner())
    mine = owner == test->editorWindow;
  if (!mine) {
    if (FController* controller = window->getController()) {
      // Both sides are compared as FControllerInterface pointers: with several base classes, one
      // object can have a different address for each base, and a comparison through unlike types
      // could miss it.
      FControllerInterface* face = controller;
      mine = face == static_cast<FControllerInterface*>(test->editor);
      FControllerList& list = test->editor->getControllers();
      for (int32_t i = 0; i < list.countControllers() && !mine; ++i) mine = list.controllerAt(i) == face;
    }
  }
  // Matches are gathered here and closed by closeEditor after the walk, so the desktop's windows
  // do not change while it goes through them.
  if (mine) test->found.push_back(window);
  return false;
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

VarnixEditor::VarnixEditor(SamplerInstrument* instrument)
    : VSTPluginEditor(instrument), instrument(instrument), editorThread(std::this_thread::get_id()) {
  // From here on the instrument can send notices to this object. Until bindEditorThread has run,
  // the editor's thread is the one that constructs it.
  if (instrument) instrument->attachEditorInterface(this);
}

// The instrument is detached first so that no new notices arrive, then idle calls and waiting
// messages are taken back, as they would reach a destroyed object. An open window is closed after
// that, while the editor's members still exist.
VarnixEditor::~VarnixEditor() {
  if (instrument) instrument->attachEditorInterface(nullptr);
  if (UController* controller = UController::instance) controller->removeIdleReceiver(this);
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  if (getWindow()) closeEditor();
  quickControls = nullptr;
}

SamplerEngine* VarnixEditor::getEngine() const { return instrument ? instrument->getEngine() : nullptr; }

EditorChildWindow* VarnixEditor::getEditorWindow() const { return dynamic_cast<EditorChildWindow*>(getWindow()); }

// ---- The chain's defaults -------------------------------------------------------------------

bool VarnixEditor::showGlobalMenu() { return false; }
bool VarnixEditor::showProgramMenu(ProgramNode* node, const UPointCoords* where) {
  (void)node, (void)where;
  return false;
}
bool VarnixEditor::showSampleMenu(Zone* zone) {
  (void)zone;
  return false;
}
bool VarnixEditor::showLoopMenu(Zone* zone) {
  (void)zone;
  return false;
}
// These pointers refer to views of the page that is gone. Null is what the notices test for, so
// one that comes while the window is closed changes no view.
void VarnixEditor::resetViews() {
  keyboardView = nullptr;
  editorFrameView = nullptr;
  trackballView = nullptr;
}

// ---- Skin and first set-up -------------------------------------------------------------------

bool VarnixEditor::loadInstrumentSkin() {
  if (gSkinLoaded) return true;
  UIWizard::instance().addDefine("Windows");
  UApplication* application = UApplication::instance;
  UController* controller = UController::instance;
  if (!application || !controller) return false;
  const std::string folder = controller->getModuleFolder();
  // A slash is added only where one is lacking: "/a/b" leads to "/a/b/Skins/Varnix/skin.xml", and
  // an empty folder gives a path relative to the working directory.
  const std::string slash = !folder.empty() && folder.back() != '/' ? "/" : "";
  // Beside the library first, then in the module's own folder.
  const std::string installed = folder + slash + "Skins/Varnix/skin.xml";
  const std::string beside = folder + slash + "skin.xml";
  // The second path is tried only when the first load fails. If both fail the flag stays false,
  // and a later call tries again.
  gSkinLoaded = application->loadSkin(installed.c_str(), false) || application->loadSkin(beside.c_str(), false);
  return gSkinLoaded;
}

// Makes the next loadInstrumentSkin, from whichever instance it comes, read the skin again.
void VarnixEditor::forgetSkinLoaded() { gSkinLoaded = false; }

FFileType VarnixEditor::programFileType() {
  return FFileType("VarnixPlayer Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.Quillmark-vst-effect-program",
                   nullptr);
}

FFileType VarnixEditor::bankFileType() {
  return FFileType("VarnixPlayer Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank", nullptr);
}

// Runs once for each editor, from openEditor after the thread is bound. The flag is set before the
// work, so a call that comes back in during the set-up returns at once.
void VarnixEditor::initialize() {
  if (initialized) return;
  initialized = true;
  skinLoaded = loadSkin();
  if (EditorContent* content = EditorContent::get()) content->mountContentArchives();
  registerValues();
}

void VarnixEditor::pluginOpened(bool first) {
  // The set-up waits for the first open of the window, on the thread the host shows it from.
  if (first) pluginWasOpened = true;
}

// ---- Threads --------------------------------------------------------------------------------

bool VarnixEditor::onEditorThread() const { return editorThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

// The first successful open fixes the editor's thread for the life of the object. Later opens have
// to come from the same thread; a false answer makes openEditor refuse before it has touched the
// skin or a window.
bool VarnixEditor::bindEditorThread() {
  if (threadBound.load(std::memory_order_acquire)) {
    if (onEditorThread()) return true;
    // A host may repeat a refused open many times; the flag keeps the report to a single line for
    // each editor.
    if (!otherThreadReported) {
      otherThreadReported = true;
      std::fprintf(stderr, "VarnixPlayer: the editor's window lives on another thread; this open is refused\n");
    }
    return false;
  }
  // The window layer runs on the thread that made the instance; a host that shows editors from a
  // thread of its own gets the layer there, as long as nothing of it is in use.
  if (!plat::ui::adoptOwnerThread()) {
    std::fprintf(stderr, "VarnixPlayer: the window layer cannot move to the editor's thread\n");
    return false;
  }
  if (UController* controller = UController::instance) controller->adoptThread();
  // The thread's id is stored before the bound flag. With release here and acquire in the readers,
  // a thread that sees threadBound as true also sees the right id.
  editorThread.store(std::this_thread::get_id(), std::memory_order_release);
  threadBound.store(true, std::memory_order_release);
  return true;
}

// True means the call is on its way to the editor's thread and the caller must return at once.
// False means the caller carries on itself, either because it is on that thread already or because
// there is no messenger to post through.
bool VarnixEditor::postIfElsewhere(const PostedCall& call) {
  if (onEditorThread() || !FMessenger::instance) return false;
  auto* message = new FMessage(kPostedCall);
  // One fixed set of fields carries every kind of call, and runPostedCall reads it back by the
  // same names. A new field has to be added on both sides.
  message->setInt("Call", call.kind);
  message->setInt("A", call.a);
  message->setInt("B", call.b);
  message->setInt("C", call.c);
  message->setFloat("Value", call.value);
  FMessenger::instance->post(static_cast<CmObject*>(this), message, false);
  return true;
}

bool VarnixEditor::runPostedCall(FMessage& message) {
  if (!message.hasAttribute("Call")) return false;
  const int64_t kind = message.getInt("Call");
  // The number is checked before the cast, so a value outside the enumeration, including kKinds
  // itself, is turned down and never reaches the switch.
  if (kind < 0 || kind >= PostedCall::kKinds) return false;
  runPostedCall(PostedCall{static_cast<PostedCall::Kind>(kind), static_cast<int32_t>(message.getInt("A")),
                           static_cast<int32_t>(message.getInt("B")), static_cast<int32_t>(message.getInt("C")),
                           static_cast<float>(message.getFloat("Value"))});
  return true;
}

// Calls the same notice again, now on the editor's thread, where its postIfElsewhere answers false
// and its body runs. The order of a, b and c must match what the notice packed.
void VarnixEditor::runPostedCall(const PostedCall& call) {
  const auto [kind, a, b, c, value] = call;
  switch (kind) {
    case PostedCall::kKeyStateChanged:
      return keyStateChanged(a, b, 0, c != 0);
    case PostedCall::kSetTrackballX:
      return setTrackballX(a, value);
    case PostedCall::kSetTrackballY:
      return setTrackballY(a, value);
    case PostedCall::kNotePlayed:
      // Undoes the packing in notePlayed: 201 gives velocity 100 and on, 200 gives velocity 100
      // and off.
      return notePlayed(a, b, c >> 1, (c & 1) != 0);
    case PostedCall::kPedalChanged:
      return pedalChanged(a, b, c != 0);
    case PostedCall::kPlayNote:
      return playNote(a, b, c != 0);
    case PostedCall::kClearKeys:
      return clearKeys();
    case PostedCall::kOptionsChanged:
      return optionsChanged();
    case PostedCall::kParameterChanged:
      return parameterChanged(a, value);
    case PostedCall::kProgramEffectChanged:
      return programEffectChanged(a, value);
    case PostedCall::kPartParameterChanged:
      return partParameterChanged(a, value);
    case PostedCall::kInstrumentChanged:
      return instrumentChanged(a);
    case PostedCall::kRefresh:
      return refresh();
    case PostedCall::kKinds:
      return;
  }
}

// ---- Window ---------------------------------------------------------------------------------

URectCoords& VarnixEditor::getRect(URectCoords& rect) {
  rect = URectCoords{0, 0, kPageWidth, kPageHeight};
  return rect;
}

void VarnixEditor::idle() {
  // The lock object starts empty, so without an instrument nothing is locked. The mutex is
  // recursive because openEditor takes it again on the same thread.
  std::unique_lock<std::recursive_mutex> hold;
  if (instrument) hold = std::unique_lock<std::recursive_mutex>(instrument->editingLock());
  // Second part of an open that was answered before the display knew the parent: the same handle
  // is tried at each idle until a window exists or the wait is dropped.
  if (awaitedParent && !getWindow()) openEditor(awaitedParent);
  VSTPluginEditor::idle();
}

// Opens the page in the host's window. True means either that the window is open or that the open
// waits for idle; false means a window already exists, the thread was refused, or the parent or
// the new window could not be used.
bool VarnixEditor::openEditor(void* parentWindow) {
  if (getWindow()) return false;
  std::unique_lock<std::recursive_mutex> hold;
  if (instrument) hold = std::unique_lock<std::recursive_mutex>(instrument->editingLock());
  // The thread is settled before initialize and any window work, because those have to run on the
  // thread the window layer belongs to.
  if (!bindEditorThread()) return false;
  if (!initialized) initialize();
  URectCoords rect{};
  getRect(rect);
  const plat::ui::Hwnd parent = plat::ui::foreignWindow(reinterpret_cast<uintptr_t>(parentWindow));
  if (!parent) {
    // A host may make its window and call us before its connection has sent the window to the
    // server (nothing flushes it while the host waits for our answer): the open is answered, and
    // the page comes at an idle once the display knows the window. The headless layer knows
    // every window it will ever have.
    if (!parentWindow || plat::ui::runningBackend() != plat::ui::BackendKind::X11) return false;
    awaitedParent = parentWindow;
    return true;
  }
  // Cleared before the window is made, so that if the creation fails, idle does not try the same
  // parent again and again.
  awaitedParent = nullptr;
  auto* window = new EditorChildWindow(parent, rect, this);
  // Without a native handle the window is closed here, before setWindow has recorded it, so the
  // editor still counts as closed and a later open can be tried.
  if (!window->getHandle()) {
    window->close();
    return false;
  }
  setWindow(window, parentWindow);
  buildPage();
  window->show(true);
  // The header shows the current part, its program and sample from the first paint, not only
  // after the instrument's next change.
  if (instrument) {
    instrumentChanged(kPartProgramChanged);
    instrumentChanged(kCurrentZoneChanged);
    instrumentChanged(kCurrentPartChanged);
  }
  if (UController* controller = UController::instance) {
    // From now on "Idle" messages reach handleMessage, which drains the instrument's events and
    // runs the poll. closeEditor has to take back both receivers and the command handler added
    // here.
    controller->addIdleReceiver(this);
    if (VsEditorController* options = findNamedController("options")) controller->addIdleReceiver(options);
  }
  // Key commands and command menu items reach the editor as actions while its window is open.
  GCommandManager::instance().addCommandHandler(this);
  idleCount = 0;
  return true;
}

// Undoes openEditor in an order that matters: idle calls and commands stop, this editor's dialogs
// close, then the window goes, and the pointers into it are cleared last.
void VarnixEditor::closeEditor() {
  // Comes before the test for a window, so a close also drops an open that is still waiting for
  // its parent.
  awaitedParent = nullptr;
  UChildWindow* window = getWindow();
  if (!window) return;
  std::unique_lock<std::recursive_mutex> hold;
  if (instrument) hold = std::unique_lock<std::recursive_mutex>(instrument->editingLock());
  UController* controller = UController::instance;
  if (controller) {
    controller->removeIdleReceiver(this);
    if (VsEditorController* options = findNamedController("options")) controller->removeIdleReceiver(options);
  }
  GCommandManager::instance().removeCommandHandler(this);
  bool keep = false;
  if (controller && controller->isModalLoop()) {
    // Only this editor's dialogs: another instance's dialog may be the one the loop runs for.
    if (UDesktop* desktop = UDesktop::getDesktop()) {
      OwnedWindowTest test{window, this, {}};
      desktop->findWindow(&collectEditorWindows, &test);
      for (UWindow* dialog : test.found) {
        // close may give up the last reference to the dialog; the extra one keeps the object alive
        // until the call has returned.
        dialog->addRef();
        dialog->close();
        dialog->release();
      }
    }
    // The modal loop is still running further up the stack and may use the window after this
    // method returns. The extra reference keeps it alive, and releaseAfterModalLoop gives it back
    // later.
    window->addRef();
    keep = true;
  }
  // The link back to the editor is cut before closing, so the window does not call into an editor
  // that is being taken down.
  if (auto* editorWindow = dynamic_cast<EditorChildWindow*>(window)) editorWindow->forgetEditor();
  UPluginEditor::close();
  // Views and parameter values belong to the closed page. Once they are cleared, a late notice
  // finds null or an empty table and does nothing with them.
  resetViews();
  parameterValues.removeAllValues();
  // keep is set only inside the branch that has tested the controller, so the pointer is not null
  // here.
  if (keep) controller->releaseAfterModalLoop(window);
}

// ---- The instrument's notices ----------------------------------------------------------------

void VarnixEditor::keyStateChanged(int32_t channel, int32_t key, int32_t unused, bool on) {
  // The notices share this first step: a call from another thread is packed, posted and left. What
  // follows, such as reading the current part, then happens on the editor's thread, under the lock
  // that handleMessage holds.
  if (postIfElsewhere({PostedCall::kKeyStateChanged, channel, key, on ? 1 : 0})) return;
  (void)unused;
  // The page shows one part at a time, so keys of the other parts are dropped and not kept for
  // later.
  if (!instrument || channel != instrument->getCurrentPart()) return;
  keyboardPressed(key, on);
}

void VarnixEditor::setTrackballX(int32_t channel, float value) {
  if (postIfElsewhere({PostedCall::kSetTrackballX, channel, 0, 0, value})) return;
  if (!trackballView || !instrument || channel != instrument->getCurrentPart()) return;
  // The notice's value runs against the ball's position: 0.25 puts the ball at 0.75. Senders have
  // to turn their value round first, as applyInstrumentEvent does for the pitch bend.
  trackballPosition(true, 1.0f - value);
}

void VarnixEditor::setTrackballY(int32_t channel, float value) {
  if (postIfElsewhere({PostedCall::kSetTrackballY, channel, 0, 0, value})) return;
  if (!trackballView || !instrument || channel != instrument->getCurrentPart()) return;
  trackballPosition(false, 1.0f - value);
}

void VarnixEditor::notePlayed(int32_t channel, int32_t key, int32_t velocity, bool on) {
  // Velocity and the on flag share one field, the flag in the lowest bit: velocity 100 with on
  // becomes 201. runPostedCall takes them apart again.
  if (postIfElsewhere({PostedCall::kNotePlayed, channel, key, (velocity << 1) | (on ? 1 : 0)})) return;
  if (!instrument || channel != instrument->getCurrentPart()) return;
  // Kept for learnFromPlayedKey, which uses them up at the next "Idle"; another note before that
  // replaces them.
  learnChannel = channel;
  learnKey = key;
  learnVelocity = velocity;
  keyboardPressed(key, on);
}

void VarnixEditor::pedalChanged(int32_t channel, int32_t pedal, bool down) {
  if (postIfElsewhere({PostedCall::kPedalChanged, channel, pedal, down ? 1 : 0})) return;
  if (!instrument || channel != instrument->getCurrentPart()) return;
  // Pedal 1 is the sustenuto, 2 the soft pedal, and any other number counts as sustain. update
  // maps the tags back to 1, 2 and 0, so the two places have to change together.
  const int32_t tag = pedal == 1 ? kTagSustenutoPedal : pedal == 2 ? kTagSoftPedal : kTagSustainPedal;
  if (values.findValueByTag(tag)) values.setIntByTag(tag, down ? 1 : 0);
}

// Goes the other way from the notices around it: a note from the editor is queued in the
// instrument for the current part.
void VarnixEditor::playNote(int32_t key, int32_t velocity, bool on) {
  if (postIfElsewhere({PostedCall::kPlayNote, key, velocity, on ? 1 : 0})) return;
  if (!instrument) return;
  const int32_t part = instrument->getCurrentPart();
  SamplerEngine* engine = getEngine();
  // The curve belongs to the MIDI channel the part listens on, not to the part's number. Both
  // indexes are checked first; a velocity outside 0 to 127 skips the curve and is only clamped
  // below.
  if (engine && part >= 0 && part < kChannels && velocity >= 0 && velocity < 128)
    velocity = engine->velocityCurves[partChannel(part)][velocity];
  // The velocity is held at 1 or more, since MIDI reads a note-on with velocity 0 as a note-off; a
  // curve result of 0 is therefore sent as 1. A key of 130 is sent as 127.
  instrument->queueNote(part, std::clamp(key, 0, 127), std::clamp(velocity, 1, 127), on);
}

void VarnixEditor::clearKeys() {
  if (postIfElsewhere({PostedCall::kClearKeys})) return;
  keyboardCleared();
}

bool VarnixEditor::progressTick() {
  // On another thread neither the values nor the event loop may be touched, so the long operation
  // is just told to go on.
  if (!onEditorThread()) return true;
  const uint32_t now = plat::ui::tickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x000000F0
  // it is 256, and the light moves on.
  if (now - gActivityStep >= 250) {
    gActivityStep = now;
    setChannelValue(values, "midiActivity%d", gActivityLit + 1, 0);
    // The position counts from 0 and the names from 1, so after midiActivity16 (position 15) the
    // light returns to midiActivity1.
    gActivityLit = (gActivityLit + 1) % kChannels;
    setChannelValue(values, "midiActivity%d", gActivityLit + 1, 1);
  }
  UController* controller = UController::instance;
  return !controller || controller->poll();
}

void VarnixEditor::optionsChanged() {
  if (postIfElsewhere({PostedCall::kOptionsChanged})) return;
  if (VsEditorController* options = findNamedController("options")) options->update(this, 0);
}

void VarnixEditor::parameterChanged(int32_t index, float value) {
  if (postIfElsewhere({PostedCall::kParameterChanged, index, 0, 0, value})) return;
  // A value the user is just editing is left alone, so the instrument's answer does not pull it
  // out of the user's hand.
  if (UValue* proxy = parameterValues.findValueByTag(index); proxy && !proxy->isEditing()) proxy->changed(1);
  partParameterChanged(index, value);
}

void VarnixEditor::programEffectChanged(int32_t target, float value) {
  if (postIfElsewhere({PostedCall::kProgramEffectChanged, target, 0, 0, value})) return;
  (void)value;
  // The controls on the effect read it again from the program effects, which hold it.
  if (quickControls && target >= 355 && target <= 411) quickControls->programEffectChanged(target);
}

void VarnixEditor::quickControlTargetChanged(ProgramNode* program, int32_t parameter, float value) {
  (void)program, (void)value;
  // The quick controls' values bound to the parameter show it again.
  if (!quickControls || !onEditorThread()) return;
  quickControls->zoneParameterChanged(parameter);
}

void VarnixEditor::partParameterChanged(int32_t id, float value) {
  if (postIfElsewhere({PostedCall::kPartParameterChanged, id, 0, 0, value})) return;
  // parameterChanged passes global indexes on as well; they end here, because the rest deals with
  // a part's parameters.
  if (id < SamplerInstrument::kGlobalParameters) return;
  // A change of 154 or 158 also changes how the value two places below is shown, so 152 or 156 is
  // told to show itself again.
  if (id == 154 || id == 158) {
    if (UValue* rate = parameterValues.findValueByTag(id - 2)) rate->changed(1);
  }
  // 204 and 205 are set from a played key and 202 and 203 from its velocity in learnFromPlayedKey.
  // They change what the key zones page shows, and the two key limits also change the marks on the
  // keyboard.
  if (id == 202 || id == 203 || id == 204 || id == 205 || id == 384) {
    if (VsEditorController* keyzones = findNamedController("keyzones")) keyzones->changed(kCurrentZoneChanged);
    if (id == 204 || id == 205) markKeys(false);
  }
  // The quick controls count without the first 128 ids: 154 reaches them as 26.
  quickControlTargetChanged(instrument ? instrument->getCurrentProgram() : nullptr, id - 128, value);
}

// Brings the editor's own values up to date for the code and only then passes it on with changed,
// so dependents that read those values find the new ones.
void VarnixEditor::instrumentChanged(int32_t code) {
  if (postIfElsewhere({PostedCall::kInstrumentChanged, code})) return;
  if (!instrument) {
    changed(code);
    return;
  }
  ProgramNode* program = instrument->getCurrentProgram();
  switch (code) {
    case kCurrentZoneChanged: {
      // During a load the zone is not read. The break still leads to changed below, so dependents
      // hear of the code all the same.
      if (instrument->isLoading()) break;
      Zone* zone = instrument->currentZone();
      for (int32_t i = 0; i < parameterValues.countValues(); ++i) {
        UValue* proxy = parameterValues.getValueAt(i);
        // Tags below 128 are not the zone's and stay as they are, and so does a value under edit.
        if (!proxy || proxy->getTag() < 128 || proxy->isEditing()) continue;
        proxy->setEnabled(zone != nullptr);
        // The cache is emptied before the value is told to show itself, or it could go on showing
        // what it held for the previous zone.
        forgetCachedValue(proxy);
        proxy->changed(1);
      }
      values.setStringByTag(kTagCurrentSampleName, zone ? zone->name : "No Sample");
      const int32_t outputs = instrument->totalOutputs() + 9;
      // Turns the normalized parameter into an output number. With totalOutputs 16, outputs is 25
      // and 0.4 gives 10 - 10 = 0; the ends 0 and 1 give -10 and 15. Rounding removes the small
      // float error that would otherwise show a neighbouring output.
      const int32_t output =
          zone ? static_cast<int32_t>(std::lround(instrument->getCurrentZoneParameter(5) * static_cast<float>(outputs))) - 10 : 0;
      values.setIntByTag(kTagSampleOutput, output);
      values.enableByTag(kTagSampleOutput, zone != nullptr);
      markKeys(false);
      if (UController* controller = UController::instance) controller->flushPaintMessages();
      break;
    }
    case kPartProgramChanged: {
      values.setStringByTag(kTagCurrentProgramName, program ? program->nameText() : "No Program");
      values.setIntByTag(kTagProgCategory, program ? program->category : 0);
      values.setIntByTag(kTagProgSubCategory, program ? program->subCategory : 0);
      markKeys(true);
      markKeys(false);
      values.setIntByTag(kTagKeyzoneLocked, program && program->isLocked() ? 1 : 0);
      const int32_t part = instrument->getCurrentPart();
      // The sustain state is asked by MIDI channel but reported by part, since pedalChanged
      // compares its channel argument with the current part.
      pedalChanged(part, 0, instrument->isSustainDown(partChannel(part)));
      break;
    }
    case kCurrentPartChanged:
      selectChannelValues();
      break;
    case kKeySwitchesChanged:
      markKeys(true);
      break;
    case kClearPressedKeys:
      clearKeys();
      break;
    default:
      break;
  }
  changed(code);
}

bool VarnixEditor::setBusy(bool flag) {
  // The old state comes back from the same atomic step that sets the new one, so a caller can
  // restore it, and nested busy stretches do not end the outer one early.
  const bool was = busy.exchange(flag, std::memory_order_acq_rel);
  if (!flag && onEditorThread()) {
    // A redraw put off during the busy time is made up for here, on the editor's thread only.
    if (EditorChildWindow* window = getEditorWindow(); window && window->hasDeferredRedraw()) window->redraw(true);
  }
  return was;
}

void VarnixEditor::navigationChanged(const NavigationState* state) {
  auto* keyzones = static_cast<VsKeyZonesController*>(findNamedController("keyzones", "VsKeyZonesController"));
  if (state && keyzones) keyzones->getNavigation()->setState(*state, true);
}

void VarnixEditor::refresh() {
  if (postIfElsewhere({PostedCall::kRefresh})) return;
  instrumentChanged(kPartProgramChanged);
  instrumentChanged(kCurrentPartChanged);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::controllerLearned(int32_t part, int32_t controller, float value) {
  (void)part, (void)value;
  learnedController = controller;
}

// ---- What the keyboard and the trackball show ---------------------------------------------------

void VarnixEditor::keyboardPressed(int32_t key, bool on) {
  if (key < 0 || key >= 128) return;
  // The array is kept up even without a keyboard view, so countPressedKeys does not depend on an
  // open window.
  pressedKeys[key] = on;
  if (keyboardView) keyboardView->setKeyPressed(key, on);
}

void VarnixEditor::keyboardCleared() {
  std::fill(std::begin(pressedKeys), std::end(pressedKeys), false);
  if (keyboardView) keyboardView->clearPressedKeys();
}

int32_t VarnixEditor::countPressedKeys() const {
  return static_cast<int32_t>(std::count(std::begin(pressedKeys), std::end(pressedKeys), true));
}

void VarnixEditor::trackballPosition(bool horizontal, float position) {
  if (!trackballView) return;
  if (horizontal)
    trackballView->setPosX(position);
  else
    trackballView->setPosY(position);
  trackballView->markDirty(true);
}

void VarnixEditor::forgetCachedValue(UValue* proxy) {
  // The cast lets values of other kinds through untouched; only the parameter proxies have a cache
  // to empty.
  if (auto* parameter = dynamic_cast<VSTParameterProxy*>(proxy)) parameter->resetCache();
}

// ---- The audio thread's records ---------------------------------------------------------------

void VarnixEditor::applyInstrumentEvent(const EditorEvent& event) {
  switch (event.kind) {
    case EditorEvent::kNote:
      notePlayed(event.channel, event.a, event.b, event.flag != 0);
      break;
    case EditorEvent::kPedal:
      pedalChanged(event.channel, event.a, event.flag != 0);
      break;
    case EditorEvent::kPitchBend:
      // The engine's 14-bit bend, told as 1 − bend / 16384 so that the ball's posX is the bend.
      setTrackballX(event.channel, 1.0f - event.value / 16384.0f);
      break;
    case EditorEvent::kTrackballY:
      // Controller value 127 becomes 1.0, which setTrackballY shows at position 0; value 0 is
      // shown at position 1.
      setTrackballY(event.channel, event.value / 127.0f);
      break;
    case EditorEvent::kControllerLearned:
      controllerLearned(event.channel, event.a, event.value);
      break;
    default:
      break;
  }
}

// Runs at each "Idle" on the editor's thread, so the notices called from here do their work at
// once and are not posted. The queued events come first, then the channel values, then the
// parameter writes.
void VarnixEditor::drainInstrumentEvents() {
  if (!instrument) return;
  EditorEventRing& ring = instrument->getEditorEvents();
  EditorEvent event{};
  // A bounded pass: a ring the audio thread keeps full never holds the editor's thread.
  for (uint32_t n = 0; n < EditorEventRing::kCapacity && ring.pop(event); ++n) applyInstrumentEvent(event);
  ring.drainChannelValues([this](const EditorEvent& latest) { applyInstrumentEvent(latest); });
  // The host's parameter writes: the globals as they are, the current part's under its proxies'
  // ids; another part's parameters have no control on the page.
  const int32_t part = instrument->getCurrentPart();
  ring.drainParameters([this, part](int32_t index, float value) {
    if (index < SamplerInstrument::kGlobalParameters) return parameterChanged(index, value);
    // The parts' parameters follow the globals in blocks of kPartParameters. An index of globals +
    // 2 * block + 5 is parameter 5 of part 2; if that part is current it is passed on as globals +
    // 5, the id its proxy carries.
    const int32_t local = index - SamplerInstrument::kGlobalParameters;
    if (local / SamplerInstrument::kPartParameters != part) return;
    parameterChanged(SamplerInstrument::kGlobalParameters + local % SamplerInstrument::kPartParameters, value);
  });
}

// ---- Changes of the editor's own values -------------------------------------------------------

void VarnixEditor::update(CmObject* sender, int32_t code) {
  auto* value = dynamic_cast<UValue*>(sender);
  if (!value || !instrument) {
    VSTPluginEditor::update(sender, code);
    return;
  }
  const int32_t tag = value->getTag();
  const int32_t number = value->getValue();
  // For these tags the offset is the part itself, while the tags tested next stand for a MIDI
  // channel whose part has to be looked up.
  if (tag >= kTagMidiActivity1 && tag < kTagMidiActivity1 + kChannels) {
    instrument->setCurrentPart(tag - kTagMidiActivity1);
    return;
  }
  if (tag >= kTagMidiSelected1 && tag < kTagMidiSelected1 + kChannels) {
    if (number == 0) {
      // The radio stays on: a channel is switched off only by choosing another.
      value->setValueEx(1, false);
      return;
    }
    const int32_t part = partListeningOn(tag - kTagMidiSelected1);
    // With no part on that channel the button goes back to off and the current part stays.
    if (part < 0) value->setValueEx(0, false);
    else instrument->setCurrentPart(part);
    return;
  }
  ProgramNode* program = instrument->getCurrentProgram();
  switch (tag) {
    case kTagLearn: {
      const bool learning = number != 0;
      // kTagLearning holds the opposite of the switch: 0 while learning is on, 1 when it is off.
      values.setIntByTag(kTagLearning, learning ? 0 : 1);
      if (!learning) instrumentChanged(kPartProgramChanged);
      break;
    }
    case kTagFxUsed:
      if (number) instrument->updateEffectUse();
      break;
    case kTagDiskStatusReset:
      if (number) {
        // The hold has to go together with the shown status, or the next poll would bring the
        // error back.
        diskErrorHold = 0;
        values.setIntByTag(kTagDiskStatus, 0);
        value->setValueEx(0, false);
      }
      break;
    case kTagKeyzoneLocked:
      if (program) program->setLocked(number >= 1);
      if (auto* keyzones = static_cast<VsKeyZonesController*>(findNamedController("keyzones", "VsKeyZonesController")))
        keyzones->setLocked(number >= 1);
      break;
    case kTagCurrentProgramName:
      if (program) {
        CmStr text;
        values.getTextByTag(kTagCurrentProgramName, text);
        program->setName(text.text());
        instrumentChanged(kPartProgramChanged);
      }
      break;
    case kTagCurrentSampleName:
      if (Zone* zone = instrument->currentZone()) {
        CmStr text;
        values.getTextByTag(kTagCurrentSampleName, text);
        zone->setName(text.text());
        instrumentChanged(kCurrentZoneChanged);
      }
      break;
    case kTagProgramList:
      if (number) {
        // The button is put back to 0 before the menu opens, so that the next press is again a
        // change to a non-zero number. The sample list and the about button work the same way.
        value->setValueEx(0, false);
        const int32_t chosen = showProgramListMenu();
        if (chosen >= 0) instrument->setPartProgram(instrument->getCurrentPart(), chosen, true, false);
      }
      break;
    case kTagSampleList:
      if (number) {
        value->setValueEx(0, false);
        VsEditorBusyGuard busyGuard(this);
        if (Zone* chosen = showSampleListMenu()) {
          instrument->setCurrentZone(chosen);
          instrumentChanged(kCurrentZoneChanged);
        }
      }
      break;
    case kTagSampleOutput: {
      const int32_t outputs = instrument->totalOutputs() + 9;
      // Inverse of the reading in instrumentChanged, and the two must keep the same 9 and 10: with
      // 25 outputs, number 0 is stored as 10 / 25 = 0.4 and is read back as 0.
      instrument->setCurrentZoneParameter(5, static_cast<float>(number + 10) / static_cast<float>(outputs), false);
      instrument->updateEffectUse();
      break;
    }
    case kTagProgCategory:
      if (program) {
        program->category = static_cast<uint16_t>(number);
        // A subcategory has meaning only within its category, so a new category sets it to 0, in
        // the program here and in the shown value below.
        program->subCategory = 0;
      }
      values.setIntByTag(kTagProgSubCategory, 0);
      break;
    case kTagProgSubCategory:
      if (program) program->subCategory = static_cast<uint16_t>(number);
      break;
    case kTagSustenutoPedal:
    case kTagSoftPedal:
    case kTagSustainPedal: {
      const int32_t kind = tag == kTagSustenutoPedal ? 1 : tag == kTagSoftPedal ? 2 : 0;
      instrument->requestPedal(instrument->getCurrentPart(), kind, number >= 1);
      break;
    }
    case kTagAbout:
      if (number) {
        value->setValueEx(0, false);
        showAbout();
      }
      break;
    default:
      VSTPluginEditor::update(sender, code);
      break;
  }
}

// Parts are tried in ascending order, so when several listen on one channel the lowest wins. The
// answer is -1 when none does or when there is no engine.
int32_t VarnixEditor::partListeningOn(int32_t midiChannel) const {
  SamplerEngine* engine = getEngine();
  if (!engine) return -1;
  for (int32_t part = 0; part < kChannels; ++part) {
    if (SamplerPart* entry = engine->getPart(part); entry && entry->getChannel() == midiChannel) return part;
  }
  return -1;
}

// Lists every slot, the empty ones with an empty name, and returns the slot of the current
// program, or -1 if there is none.
int32_t VarnixEditor::fillProgramListMenu(UMenu& menu) {
  if (!instrument) return -1;
  int32_t current = -1;
  for (int32_t slot = 0; slot < SamplerInstrument::kPrograms; ++slot) {
    ProgramNode* node = instrument->programAt(slot);
    const char* name = node ? node->nameText() : "";
    int32_t channel = -1;
    // The first part that plays the slot supplies the channel; further parts on the same program
    // are not shown.
    for (int32_t part = 0; part < kChannels && channel < 0; ++part)
      if (instrument->getPartProgram(part) == slot) channel = partChannel(part);
    char text[128];
    // Slots are shown from 1 with at least two digits: slot 4 on channel 0 reads "05. Name [1]",
    // slot 11 without a part reads "12. Name". A name too long for the buffer is cut off by
    // snprintf.
    const int32_t position = slot + 1;
    if (channel >= 0)
      std::snprintf(text, sizeof text, position < 10 ? "0%d. %s [%d]" : "%d. %s [%d]", position, name, channel + 1);
    else
      std::snprintf(text, sizeof text, position < 10 ? "0%d. %s" : "%d. %s", position, name);
    menu.addItem(text, slot, nullptr);
    if (node && node == instrument->getCurrentProgram()) current = slot;
  }
  return current;
}

int32_t VarnixEditor::showProgramListMenu() {
  UMenu menu;
  const int32_t current = fillProgramListMenu(menu);
  UPointCoords where{0, 0};
  if (UController* controller = UController::instance) where = controller->getMousePosition();
  int32_t tag = -1;
  const int32_t chosen = menu.popup(where.x, where.y, current, &tag);
  // popup returns the row, but the slot is in the tag that fillProgramListMenu gave the item.
  return chosen < 0 ? -1 : tag;
}

Zone* VarnixEditor::showSampleListMenu() {
  ProgramNode* program = instrument ? instrument->getCurrentProgram() : nullptr;
  if (!program) return nullptr;
  UMenu menu;
  std::vector<Zone*> listed;
  const int32_t current = fillSampleMenu(&menu, program, 0, instrument->currentZone(), &listed);
  UPointCoords where{0, 0};
  if (UController* controller = UController::instance) where = controller->getMousePosition();
  int32_t tag = -1;
  const int32_t chosen = menu.popup(where.x, where.y, -1, &tag, current >= 0 ? current : UMenu::kNoTag);
  // The tag is an index into listed, the zones fillSampleMenu put there. It is checked because an
  // item without a zone of its own must not lead outside the list.
  if (chosen < 0 || tag < 0 || tag >= static_cast<int32_t>(listed.size())) return nullptr;
  return listed[static_cast<size_t>(tag)];
}

int32_t VarnixEditor::partChannel(int32_t part) const {
  SamplerEngine* engine = getEngine();
  SamplerPart* entry = engine ? engine->getPart(part) : nullptr;
  // Without an engine or a part entry the part's own number serves as its channel.
  return entry ? entry->getChannel() : part;
}

// ---- Messages and the poll -------------------------------------------------------------------

int32_t VarnixEditor::handleMessage(FMessage& message) {
  // Held for the whole message, so the notices run from here see the instrument under its editing
  // lock. The mutex is recursive, so methods that lock again do not block.
  std::unique_lock<std::recursive_mutex> hold;
  if (instrument) hold = std::unique_lock<std::recursive_mutex>(instrument->editingLock());
  if (message.isMessage("Idle")) {
    drainInstrumentEvents();
    // The poll runs at every kPollInterval-th idle: with an interval of 4, the counts 0, 1 and 2
    // pass by and 3 polls and starts again at 0.
    if (idleCount++ >= kPollInterval - 1) {
      idleCount = 0;
      idlePoll();
    }
    // Comes after the events are drained, so a note that has just arrived is learned in the same
    // idle.
    learnFromPlayedKey();
    return 1;
  }
  if (message.isMessage(kPostedCall)) return runPostedCall(message) ? 1 : 0;
  if (message.isMessage("setEditor")) return 1;
  if (message.isMessage(kShowPageMessage)) {
    buildPage();
    return 1;
  }
  if (message.isMessage("MenuSelect")) {
    CmObject* item = message.getObject("MenuItem");
    if (!item) return -1;
    return menuItemSelected(item) ? 1 : 0;
  }
  // Any answer other than 0 is final; 0 leaves the message to the base class.
  if (const int32_t answer = handleViewMessage(message)) return answer;
  return UPluginEditor::handleMessage(message);
}

// Uses up the last played note. The key goes to the focused control if that takes keys, otherwise
// it may select the zones under it; the velocity is handled afterwards because that selection
// needs it as well.
void VarnixEditor::learnFromPlayedKey() {
  UControl* control = nullptr;
  UValue* value = nullptr;
  if (learnKey >= 0) {
    bool taken = false;
    if (isFocusedControlOf(control, value)) {
      if (value->isKindOf("VsKeyValue")) {
        value->setValueEx(learnKey, true);
        taken = true;
      } else if (value->isKindOf("VstSamplerParameter") &&
                 (value->getTag() == 204 || value->getTag() == 205 || value->getTag() == 147)) {
        // Parameters take the normalized form: key 60 becomes 60 / 127, about 0.472. A VsKeyValue
        // above takes the key number itself.
        value->setNormalizedEx(static_cast<float>(learnKey) / 127.0f, true);
        taken = true;
      }
      if (taken) {
        learnKey = -1;
        // Giving up the focus ends the learning, so the next played key does not overwrite the
        // value just taken.
        control->focusLost();
      }
    }
    if (!taken && instrument && instrument->hasOption(SamplerInstrument::kKeyActivatesSample)) selectZonesUnderKey();
    // Cleared whether or not the key was used, so one note acts once. It has to come after
    // selectZonesUnderKey, which reads learnKey.
    learnKey = -1;
  }
  if (learnVelocity != -1) {
    // The focus is asked for again, since taking the key above may have moved it.
    if (isFocusedControlOf(control, value) && value->isKindOf("VstSamplerParameter") &&
        (value->getTag() == 202 || value->getTag() == 203)) {
      value->setNormalizedEx(static_cast<float>(learnVelocity) / 127.0f, true);
      control->focusLost();
    }
    learnVelocity = -1;
  }
}

void VarnixEditor::selectZonesUnderKey() {
  ProgramNode* program = instrument->getCurrentProgram();
  // The part may have changed since the note was recorded; if the part noted with it no longer
  // plays the current program, the selection stays as it is.
  if (!program || learnChannel < 0 || instrument->partProgram(learnChannel) != program) return;
  VsEditorBusyGuard guard(this);
  std::vector<Zone*> zones;
  collectZones(program, zones);
  for (Zone* zone : zones) instrument->setZoneSelected(zone, false, false);
  if (program->isLocked()) return;
  Zone* first = nullptr;
  for (Zone* zone : zones) {
    const Zone::RangeRecord range = zone->getRangeRecord();
    // Both ends of the key and velocity ranges belong to the zone: a range of 48 to 60 still
    // matches key 60.
    if (learnKey < range.startKey || learnKey > range.endKey) continue;
    if (learnVelocity < range.startVelocity || learnVelocity > range.endVelocity) continue;
    // Selecting one zone may already have marked another; such a zone is not selected a second
    // time.
    if (zone->zoneFlags & Zone::kSelected) continue;
    instrument->setZoneSelected(zone, true, false);
    if (!first) first = zone;
  }
  // The selection notice is sent from here when no zone matched or when makeZoneCurrent answers
  // false.
  if (!first || !instrument->makeZoneCurrent(first)) instrumentChanged(kZoneSelectionChanged);
}

// Turns the momentary disk states into a number that stays visible for some polls. An overload or
// pending load adds 2 for this poll and the next; an error adds 2 and later 1, so both together
// show as 4.
int32_t VarnixEditor::pollDiskStatus(bool overload, int32_t pending, bool error) {
  if (overload) {
    diskOverloadHold = 2;
  } else if (pending != 0) {
    diskOverloadHold = 2;
    // Replaces the voice count that idlePoll has just written, so idlePoll must set its own count
    // before it calls this method.
    values.setIntByTag(kTagVoicesAllocated, pending);
  }
  if (error) diskErrorHold = 6;
  int32_t status = 0;
  if (diskOverloadHold >= 1) {
    status = 2;
    --diskOverloadHold;
  }
  const int32_t hold = diskErrorHold;
  if (hold >= 5) {
    status += 2;
    --diskErrorHold;
  } else if (hold >= 1) {
    status += 1;
    // An error sets the hold to 6. The polls then add 2, 2, 1, 1 while it falls to 2, where it
    // stops, so 1 remains until kTagDiskStatusReset clears it.
    if (hold > 2) --diskErrorHold;
  }
  return status;
}

void VarnixEditor::idlePoll() {
  if (!instrument) return;
  SamplerEngine* engine = getEngine();
  values.setIntByTag(kTagVoicesAllocated, engine ? engine->getPlayingVoiceCount() : 0);
  values.setIntByTag(kTagFxUsed, instrument->globalEffectsOn() || instrument->insertEffectsOn() ||
                                         instrument->sendEffectsOn()
                                     ? 1
                                     : 0);
  values.setFloatByTag(kTagPerformancePeak, instrument->takePerformancePeak() * 100.0f);
  const uint32_t activity = instrument->partActivity();
  // Bit n - 1 belongs to light n: an activity of binary 101 turns on midiActivity1 and
  // midiActivity3 and turns off the others.
  for (int32_t n = 1; n <= kChannels; ++n) setChannelValue(values, "midiActivity%d", n, (activity >> (n - 1)) & 1);
  bool overload = false;
  bool error = false;
  int32_t pending = 0;
  if (SampleManager* manager = instrument->getSampleManager()) {
    if (StreamingEngine* streaming = manager->getStreamingEngine()) {
      overload = streaming->takeUnderrun();
      pending = streaming->pendingLoads();
      error = streaming->takeOutOfBuffers();
    }
  }
  values.setIntByTag(kTagDiskStatus, pollDiskStatus(overload, pending, error));
  if (SampleManager::preloadRan()) {
    SampleManager::clearPreloadRan();
    // Has to come before the memory test, because it clears the short flag that the test may set.
    preloadStarted();
    VstMemoryStatus status{};
    // A failed readMemoryStatus does not count as short memory; in that case only the pool's own
    // answer decides.
    if (EngineMemoryPool::pool().isLowMemory() || (readMemoryStatus(&status) && status.availablePhysical < kShortMemoryBytes))
      setMemoryShort(true);
  }
  // The exchange runs only when memory is short, so a poll with enough memory leaves the alert
  // armed. Once it has shown, further polls stay quiet until the next preload.
  if (gMemoryShort.load() && gAlertArmed.exchange(false))
    showLowMemoryAlert(
        "Out of Ram Memory and Disk-Swapping will be used!\nPlease reduce the 'Preload into Ram' value in the Options "
        "Page.");
  remindMissingSamples();
}

void VarnixEditor::showLowMemoryAlert(const char* text) { UController::postNotification(UController::instance, text); }

// Both flags are process-wide, so a preload seen by one editor's poll arms the alert for all of
// them.
void VarnixEditor::preloadStarted() {
  gAlertArmed.store(true);
  gMemoryShort.store(false);
}

void VarnixEditor::setMemoryShort(bool on) { gMemoryShort.store(on); }

bool VarnixEditor::isAlertArmed() { return gAlertArmed.load(); }
