// VarnixEditor: the editor's value table and controllers, the skin's lookups (values, controllers,
// custom views, conditions, view messages), the trackball's listener, key marks, the channel
// radio, the editor's switches and the output, category and sample menus.
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/EditorContent.h"
#include "editor/VarnixEditor.h"
#include "editor/VarnixPlayerEditor.h"
#include "editor/VstSamplerParameter.h"
#include "editor/controllers/VsEditorController.h"
#include "editor/controllers/VsCategoryMenu.h"
#include "editor/controllers/VsEffectsController.h"
#include "editor/controllers/VsGlobalEditorController.h"
#include "editor/controllers/VsKeyMarks.h"
#include "editor/controllers/VsKeyZonesController.h"
#include "editor/controllers/VsOutputMenu.h"
#include "editor/controllers/VsQuickControlsEditor.h"
#include "editor/views/CImage.h"
#include "editor/views/CTrackBallView.h"
#include "editor/views/KeyboardView.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "framework/app/GAction.h"
#include "framework/app/UMenu.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "plugin/SamplerInstrument.h"

namespace {

// Tags count the channels from 0 and the value names from 1, so "midiActivity10" lies under
// kTagMidiActivity1 + 9. registerValues and selectChannelValues both step through sixteen tags in
// a row, which have to stay consecutive.
constexpr int32_t kMidiChannels = 16;

// The effect racks' controllers, in the order the editor offers them.
struct EffectsControllerName {
  const char* name;
  int32_t kind;
};
constexpr EffectsControllerName kEffectsControllers[] = {{"insertFx", VsEffectsController::kInsertEffects},
                                                         {"sendFx", VsEffectsController::kSendEffects},
                                                         {"programFx", VsEffectsController::kProgramEffects}};

// The views whose right click opens the main menu.
// The categories of the commands the editor carries out.
const char* const kCommandCategories[] = {"Player", "Page", "Edit", "Navigate", "Program", "Global", "Sample", "Loop"};

// The image element makes a scaled, repeated or tiled image when its style asks for one; a skin
// paints most of its backgrounds so, and a right click there is a click on the background too.
const char* const kMenuViewClasses[] = {"CFrame",         "UImage",            "UScaledImage",
                                        "URepeatedImage", "UTiledMarginImage", "UTiledBorderImage",
                                        "UBaseView",      "UView",             "UChildWindow",
                                        "ULabel"};

// The object the program tip writes into: one text value, "tipValue".
VsEditorController* createTipDisplay(VarnixEditor* editor) {
  auto* tip = new VsEditorController(editor);
  tip->addStringValue(tip, 0, "tipValue");
  return tip;
}

// Takes over the caller's reference: once the list has the controller, the reference from its
// creation is given up. Callers can pass a fresh object straight in and must not release it
// afterwards. A null controller is skipped.
void addController(FControllerList& list, const char* name, VsEditorController* controller) {
  if (!controller) return;
  list.addController(name, controller);
  controller->release();
}

}  // namespace

// Fills the two tables the lookups below read: values for findValue, controllers for
// findController and for the messages handleViewMessage passes on. The values have this editor as
// target and a tag, by which code such as selectChannelValues sets them without their names.
void VarnixEditor::registerValues() {
  values.addBoolValue(this, kTagAbout, "about");
  char name[32];
  for (int32_t n = 1; n <= kMidiChannels; ++n) {
    std::snprintf(name, sizeof name, "midiActivity%d", static_cast<int>(n));
    values.addBoolValue(this, kTagMidiActivity1 + n - 1, name);
    std::snprintf(name, sizeof name, "midiSelected%d", static_cast<int>(n));
    values.addBoolValue(this, kTagMidiSelected1 + n - 1, name);
  }
  values.addIntValue(0, 1024, this, kTagVoicesAllocated, "VoicesAllocated");
  values.addFloatValue(0, 100, this, kTagPerformancePeak, "PerformancePeak");
  values.addBoolValue(this, kTagKeyzoneLocked, "KeyzoneLocked");
  values.addIntValue(0, 4, this, kTagDiskStatus, "diskStatus");
  values.addBoolValue(this, kTagFxUsed, "FxUsed");
  values.addBoolValue(this, kTagDiskStatusReset, "diskStatusReset");
  values.addStringValue(this, kTagCurrentProgramName, "currentProgramName");
  values.addStringValue(this, kTagCurrentSampleName, "currentSampleName");
  values.addBoolValue(this, kTagProgramList, "programList");
  values.addBoolValue(this, kTagSampleList, "sampleList");

  auto* outputs = new UMenu;
  fillOutputMenu(outputs, 0, 0, this);
  values.addValue(new UMenuValue(outputs, true), this, kTagSampleOutput, "sampleOutput");
  outputs->release();
  auto* categories = new UMenu;
  fillCategoryMenu(categories, -1, 0, this, true);
  values.addValue(new UMenuValue(categories, true), this, kTagProgCategory, "progCategory");
  categories->release();
  auto* subCategories = new UMenu;
  UValue* subCategory = values.addValue(new UMenuValue(subCategories, true), this, kTagProgSubCategory, "progSubCategory");
  subCategories->release();
  if (subCategory) subCategory->setValue(0);

  // makeKeyboard and setPatternFill look this controller up by the name "keyzones" and the class
  // name "VsKeyZonesController" and then cast it statically, so name and class here must go on
  // matching theirs.
  addController(controllers, "keyzones", new VsKeyZonesController(this));
  for (const EffectsControllerName& effects : kEffectsControllers)
    addController(controllers, effects.name, new VsEffectsController(this, effects.kind));
  // After the program effects, whose values the quick controls bind to.
  quickControls = new VsQuickControlsEditor(this);
  addController(controllers, "quickControls", quickControls);
  addController(controllers, "tipDisplay", createTipDisplay(this));

  values.addBoolValue(this, kTagSustenutoPedal, "sustenutoPedal");
  values.addBoolValue(this, kTagSoftPedal, "softPedal");
  values.addBoolValue(this, kTagSustainPedal, "sustainPedal");
  int32_t shown = 1;
  ISkinLookup* lookup = ISkinLookup::get();
  if (!lookup || !lookup->findVariable("ShowSampleRangeKeyboard", shown)) shown = 1;
  showSampleRange = shown != 0;
  values.addBoolValue(this, kTagLearn, "Learn");
  values.addBoolValue(this, kTagLearning, "Learning");
}

VsEditorController* VarnixPlayerEditor::createGlobalController() { return new VsPlayerGlobalController(this); }

// ---- The skin's lookups ---------------------------------------------------------------------------

bool VarnixEditor::routeKeyToBrowser(const GAction& action) {
  const int64_t packed = action.getInt64Argument("KeyCommand");
  if (packed == 0) return false;
  UKeyCode key;
  key.fromPacked(static_cast<int32_t>(packed));
  const bool back = key.virtualKey == UKeyCode::kBackspace, del = key.virtualKey == UKeyCode::kDelete;
  // Backspace and Delete count only without modifiers: Delete with a modifier held answers false
  // here and is treated by handleViewMessage as an ordinary command.
  if (key.modifiers != 0 || (!back && !del)) return false;
  // Only a browser already made: a key is no reason to build one.
  FControllerInterface* browser = controllers.findController(kBrowserController);
  if (!browser) return false;
  // The browser takes Edit commands only while one of its views has the keyboard focus.
  GAction probe("Edit", "Delete");
  // Both keys put the same question, since what matters is the browser's focus and not the
  // command. An answer of 0 or below leaves the key to the editor.
  FMessage can("CanInterpret");
  can.setObject("Action", &probe, false);
  if (browser->handleMessage(can) <= 0) return false;
  // Backspace becomes Browser/Up, Delete stays Edit/Delete. The answer to this second message is
  // not looked at: the browser has said it takes the key, so the editor does not run a command of
  // its own for it as well.
  GAction run(back ? "Browser" : "Edit", back ? "Up" : "Delete");
  FMessage perform("Interpret");
  perform.setObject("Action", &run, false);
  browser->handleMessage(perform);
  return true;
}

// Sorts the view messages by kind: a right click may open the main menu, CanInterpret is answered
// from the category list, and Interpret runs the command. What is not settled here goes on to the
// controllers, whose answer is returned. A right click on a listed class ends here even if the
// menu does not open, with -1.
int32_t VarnixEditor::handleViewMessage(FMessage& message) {
  if (message.isMessage("RightMouseClick")) {
    CmObject* view = message.getObject("MouseView");
    if (view) {
      for (const char* className : kMenuViewClasses)
        if (view->isClass(className)) return showGlobalMenu() ? 1 : -1;
    }
    // The instrument's own views take their clicks themselves once they exist.
  } else if (message.isMessage("CanInterpret")) {
    // The category alone decides, so this can answer 1 for a command name that interpretCommand
    // then refuses; Interpret passes such a command on to the controllers.
    if (auto* action = dynamic_cast<GAction*>(message.getObject("Action")))
      for (const char* category : kCommandCategories)
        if (std::strcmp(action->category().text(), category) == 0) return 1;
  } else if (message.isMessage("Interpret")) {
    if (auto* action = dynamic_cast<GAction*>(message.getObject("Action"))) {
      // The browser is asked first, or its Delete would reach interpretCommand as an Edit command
      // of the editor.
      if (routeKeyToBrowser(*action)) return 1;
      // The flag covers this one interpretCommand call and stays false while a menu is open. It is
      // lowered before the result is looked at, so it is not still up when interpretCommand is
      // next called from elsewhere.
      commandFromAction = !menuOpen;
      const bool done = interpretCommand(action->category().text(), action->name().text());
      commandFromAction = false;
      if (done) return 1;
    }
  }
  return controllers.handleMessage(message);
}

UValue* VarnixEditor::findValue(const char* name) {
  if (!name || !*name) return nullptr;
  if (UValue* own = values.findValue(name)) return own;
  if (std::strncmp(name, "param:", 6) != 0) return nullptr;
  // The six characters of "param:" are skipped: "param:Cutoff" asks for the parameter named
  // "Cutoff", whose proxy is made on first use.
  return findParameterValueByName(name + 6);
}

// The page conditions compare with currentPage, which setPage changes before it posts its message,
// so a test made while buildPage runs sees the new page. A name that is not listed is false.
bool VarnixEditor::testCondition(const char* name) {
  if (!name) return false;
  if (std::strcmp(name, "isGlobalEditor") == 0) return currentPage == kGlobalPage;
  if (std::strcmp(name, "isSoundEditor") == 0) return currentPage == kSoundPage;
  if (std::strcmp(name, "isMacroEditor") == 0) return currentPage == kMacroPage;
  if (std::strcmp(name, "isNoResize") == 0) return false;
  return std::strcmp(name, "isVarnixPlayerRetail") == 0 || std::strcmp(name, "RAMSaveOption") == 0;
}

FControllerInterface* VarnixEditor::findController(const char* name) {
  if (!name || !*name) return nullptr;
  if (FControllerInterface* found = controllers.findController(name)) return found;
  // The Browser page's controller is made when the page is first built and goes with the editor.
  if (std::strcmp(name, kBrowserController) != 0) return nullptr;
  // The list is given the controller before the reference from createFileBrowser is released, so
  // the pointer returned lives on the list's hold. Without an EditorContent, or if the object made
  // is no controller, the answer is null and nothing is registered.
  EditorContent* content = EditorContent::get();
  CmObject* made = content ? content->createFileBrowser(instrument, kBrowserController) : nullptr;
  auto* face = dynamic_cast<FControllerInterface*>(made);
  if (face) controllers.addController(name, face);
  cmRelease(made);
  return face;
}

// The checked lookup behind the static casts in this file: an object that is not a
// VsEditorController, or not of the named class, gives null. A null className leaves out the
// second check. Asking for the browser's name can build the browser, as the call goes through
// findController.
VsEditorController* VarnixEditor::findNamedController(const char* name, const char* className) {
  FControllerInterface* found = findController(name);
  CmObject* object = found ? found->getObject() : nullptr;
  auto* controller = dynamic_cast<VsEditorController*>(object);
  if (!controller) return nullptr;
  if (className && !controller->isKindOf(className)) return nullptr;
  return controller;
}

// Makes the three views the editor keeps pointers to, chosen by element name and placed by the
// element's rectangle. Each is made only while its pointer is null, so a second element of the
// same name gets null. The pointers must therefore be cleared before another page is built, or
// that page would lack the view; buildPage calls resetViews first.
UView* VarnixEditor::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  if (!element || !element->getName()) return nullptr;
  if (std::strcmp(element->getName(), "editorFrame") == 0 && !editorFrameView) {
    editorFrameView = new UView(element->getRect(), "editorFrame");
    return editorFrameView;
  }
  if (std::strcmp(element->getName(), "trackBall") == 0 && !trackballView) {
    // With "edit selected zones only" the ball glows on its own; else it sits on the red pad.
    const bool selectedOnly = instrument && instrument->hasOption(SamplerInstrument::kEditSelectedZonesOnly);
    CmRef<CImage> ball(CImage::createFromName(selectedOnly ? "bmTrackBallGlow" : "bmTrackBallGlow2"));
    CmRef<CImage> back(selectedOnly ? nullptr : CImage::createFromName("bmTrackBallRedBack"));
    trackballView = new CTrackBallView(element->getRect(), this, 0, ball.get(), back.get());
    trackballView->setAbsolutePosition(true);
    trackballView->setSpringBackX(true);
    trackballView->setWheelStep(0.05f);
    return trackballView;
  }
  if (std::strcmp(element->getName(), "keyboard") == 0 && !keyboardView) return makeKeyboard(element->getRect());
  return nullptr;
}

KeyboardView* VarnixEditor::makeKeyboard(const URectCoords& rect) {
  keyboardView = new KeyboardView(rect, this, instrument);
  // The keyzones controller's navigation gives the keyboard its scroll and zoom, now and later.
  if (auto* keyzones = static_cast<VsKeyZonesController*>(findNamedController("keyzones", "VsKeyZonesController"))) {
    keyzones->setKeyboard(keyboardView);
    keyzones->applyProgramNavigation();
  }
  UColor first, second;
  ISkinLookup* skin = ISkinLookup::get();
  if (skin && skin->findColor("kbUsedKey1", first) && skin->findColor("kbUsedKey2", second))
    keyboardView->setUsedKeyColors(makeColorRGBA(first), makeColorRGBA(second));
  // Every key with zones gets a line of its own, so neighbouring zones stay told apart.
  keyboardView->setGroupByCount(false);
  keyboardView->markDirty(true);
  // Both calls must come before the loop below: markKeys(false) ends with clearPressedKeys, which
  // would wipe the held keys if they were painted first.
  markKeys(true);
  markKeys(false);
  // The keys still held from before the window opened.
  for (int32_t key = 0; key < 128; ++key)
    if (pressedKeys[key]) keyboardView->setKeyPressed(key, true);
  return keyboardView;
}

void VarnixEditor::valueChanged(CTrackBallView* view) {
  // Only the editor's own ball drives the current channel.
  if (!view || view != trackballView || !instrument) return;
  // The part is read afresh on every move, so the ball follows a change of the current part. Both
  // axes are sent each time, even when one of them moved.
  const int32_t part = instrument->getCurrentPart();
  const TrackballBend bend = trackballPitchBend(view->getPosX());
  instrument->queuePitchBend(part, bend.low, bend.high);
  instrument->queueTrackballInput(part, trackballSecondInput(view->getPosY()));
}

// ---- Switches ----------------------------------------------------------------------------------

void VarnixEditor::setShowSampleRange(bool on) {
  showSampleRange = on;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt("General", "Show Samples Range on Keyboard", on ? 1 : 0);
  if (keyboardView) {
    // With the range switched off markKeys leaves the counts alone, so the old ones have to be
    // removed here.
    keyboardView->clearKeyCounts();
    keyboardView->markDirty(true);
  }
  markKeys(false);
}

void VarnixEditor::setPatternFill(bool on) {
  // The choice is stored even when no keyzones controller is there to take it. getPatternFill
  // reads the same entry and takes a missing one as on.
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt("keyzone", "PatternFill", on ? 1 : 0);
  if (auto* keyzones = static_cast<VsKeyZonesController*>(findNamedController("keyzones", "VsKeyZonesController")))
    keyzones->setPatternFill(on);
}

bool VarnixEditor::getPatternFill() {
  int32_t stored = 1;
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool || !pool->queryInt("keyzone", "PatternFill", stored)) stored = 1;
  return stored > 0;
}

// ---- Menus -------------------------------------------------------------------------------------

void VarnixEditor::fillOutputMenu(UMenu* menu, int32_t kind, int32_t firstId, CmObject* target) {
  if (!menu || !instrument) return;
  ::fillOutputMenu(*menu, kind, firstId, target,
                   VsOutputCounts{instrument->getStereoOutputs(), instrument->getMonoOutputs(),
                                  instrument->getSurroundOutputs()});
}

void VarnixEditor::fillCategoryMenu(UMenu* menu, int32_t category, int32_t firstId, CmObject* target,
                                    bool withSubmenus) {
  if (menu) ::fillCategoryMenu(*menu, category, firstId, target, withSubmenus, false);
}

// Answers the id of currentSample's entry, or -1 if it is not in the tree. With firstId 100, one
// sub-folder of two zones and three zones in node itself, the folder's get 100 and 101 and the
// node's 102 to 104. listed is filled in step, so listed[id - firstId] is the zone of an id.
// Without a menu or node, listed is left as it was.
int32_t VarnixEditor::fillSampleMenu(UMenu* menu, ProgramNode* node, int32_t firstId, Zone* currentSample,
                                     std::vector<Zone*>* listed) {
  if (!menu || !node) return -1;
  int32_t answer = -1;
  int32_t id = firstId;
  // One running id over the whole tree, the folders' zones first.
  struct Walk {
    static void fill(UMenu& into, ProgramNode& from, int32_t& next, Zone* current, int32_t& found,
                     std::vector<Zone*>* zones) {
      for (int32_t i = 0; i < from.getChildCount(); ++i) {
        ProgramNode* child = from.childAt(i);
        if (!child) continue;
        if (UMenu* sub = into.addSubMenu(child->nameText())) fill(*sub, *child, next, current, found, zones);
      }
      char title[96];
      for (int32_t i = 0; i < from.getZoneCount(); ++i) {
        Zone* zone = from.zoneAt(i);
        if (!zone) continue;
        // The number shown is the zone's place in its own folder, starting again at 1 in each, and
        // is unrelated to the id.
        std::snprintf(title, sizeof title, "%d. %s", static_cast<int>(i + 1), zone->name);
        UMenuItem* item = into.addItem(title, next, nullptr);
        if (zone == current && item) {
          item->setFlag(UMenuItem::kChecked, true);
          found = next;
        }
        if (zones) zones->push_back(zone);
        ++next;
      }
    }
  };
  if (listed) listed->clear();
  Walk::fill(*menu, *node, id, currentSample, answer, listed);
  return answer;
}

// Does one of two jobs: with switches true it gathers the marks into keyMarks and paints them,
// otherwise it repaints the zone counts, if they are shown, and takes away the pressed keys.
// Without a program no key gets a count.
void VarnixEditor::markKeys(bool switches) {
  ProgramNode* program = instrument ? instrument->getCurrentProgram() : nullptr;
  if (switches) {
    collectKeyMarks(program, keyMarks);
    if (!keyboardView) return;
    keyboardView->clearKeyMarks();
    for (int32_t key = 0; key < 128; ++key)
      if (keyMarks[key] != 0) keyboardView->setKeyMark(key, keyMarks[key]);
    return;
  }
  if (!keyboardView) return;
  if (showSampleRange) {
    keyboardView->clearKeyCounts();
    // A key can find at most as many zones as the program has, and the extra entry keeps the
    // buffer from being empty for a program without zones. The zones found are not used, just
    // their count.
    std::vector<Zone*> found(program ? static_cast<size_t>(program->totalZoneCount()) + 1 : 1);
    for (int32_t key = 0; program && key < 128; ++key) {
      int32_t count = 0;
      program->findZonesAtKey(key, count, found.data(), static_cast<int32_t>(found.size()), true);
      if (count != 0) keyboardView->setKeyCount(key, count);
    }
  }
  keyboardView->clearPressedKeys();
}

void VarnixEditor::selectChannelValues() {
  if (!instrument) return;
  const int32_t channel = partChannel(instrument->getCurrentPart());
  // Every channel is written, so the one selected before goes out: channel 9 sets "midiSelected10"
  // to 1 and the other fifteen to 0.
  for (int32_t n = 0; n < kMidiChannels; ++n) values.setIntByTag(kTagMidiSelected1 + n, n == channel ? 1 : 0);
}
