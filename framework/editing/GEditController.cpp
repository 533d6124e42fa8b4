/*
 * Connects an editing window to the units shown in it: the controller builds the window, keeps the
 * list of units and routes messages, while each unit keeps its views and tools. A message reaches
 * the controller first, which handles window events, undo, tool choice and context menus itself
 * and routes the rest to the active unit and then the others; a unit passes it on to its views the
 * same way. Answers share one convention: 1 is done, -1 is refused, 0 is not handled, and 2 asks
 * the controller to perform the message's action through the undo processor. Units, views and
 * tools are reference counted, and the lists here own a reference to their entries. The context
 * menu is filled by putting a "CanInterpret" question for the commands found and adding those that
 * are accepted.
 */
#include "framework/editing/GEditController.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/app/UMenuBar.h"
#include "framework/app/UTranslator.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTool.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/editing/GViewer.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/UWindowController.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"

// Decides which right click opens the tools: with false it takes a held modifier key, with true a
// click without one. See rightMouseClick.
bool GEditController::popupToolbox = false;

namespace {

GEditController::ApplicationProcessorHook applicationProcessorHook = nullptr;

// Set while a right click builds its menu: the question reaching the controller abandons the menu.
bool buildingRightClickMenu = false;
bool rightClickMenuAbandoned = false;

// Only these two end a walk. 0 lets the next object try, and 2 is kept while the rest are still
// told.
bool isRunningAnswer(int32_t answer) { return answer == 1 || answer == -1; }

// Asks `first`, then the others in order: 1 or -1 ends the walk; once the answer is 2 the rest
// are only told. Each is held while asked, since an answer may take it out of its list.
int32_t askInTurn(CmObject* first, const std::vector<CmObject*>& all, FMessage& message) {
  // All references are taken before the first question, because that question may already change
  // the caller's list or drop an object from it.
  std::vector<CmRef<CmObject>> held;
  for (CmObject* object : all) {
    object->addRef();
    held.emplace_back(object);
  }
  int32_t answer = 0;
  if (first) {
    answer = first->handleMessage(message);
    if (isRunningAnswer(answer)) return answer;
  }
  for (auto& object : held) {
    // The first object normally stands in the list too, and must not get the message twice.
    if (object.get() == first) continue;
    const int32_t given = object->handleMessage(message);
    // Once a 2 has been given, later answers are dropped. With answers 0, 2, 1 the third object
    // still gets the message, but the result is 2.
    if (answer == 2) continue;
    answer = given;
    if (isRunningAnswer(answer)) return answer;
  }
  return answer;
}

}  // namespace

void GEditController::setApplicationProcessorHook(ApplicationProcessorHook hook) { applicationProcessorHook = hook; }

// --- GEditController ---------------------------------------------------------------------------

GEditController::GEditController()
    : toolIndexValue(new UIntValue(0, 0)), windowController(new UWindowController(this)) {
  toolIndexValue->setObject(this, kToolIndexTag, false);
}

// The copy shares the undo processor and the tool index value with the original, each with a
// reference of its own, but gets its own window controller and clones of the units. A unit whose
// clone is null is left out, and if that was the active one, the copy starts with no active unit.
GEditController::GEditController(const GEditController& other)
    : FController(),
      actionProcessor(other.actionProcessor),
      toolIndexValue(other.toolIndexValue),
      windowController(new UWindowController(*other.windowController)),
      controllerFlags(other.controllerFlags) {
  // The copied window controller must be pointed at this object, or it would go on serving the
  // original.
  windowController->setServedController(this);
  if (actionProcessor) actionProcessor->addRef();
  if (toolIndexValue) toolIndexValue->addRef();
  for (GEditUnitController* unit : other.units) {
    auto* copy = static_cast<GEditUnitController*>(unit->clone());
    if (!copy) continue;
    units.push_back(copy);
    copy->setController(this);
    if (unit == other.activeUnit) activeUnit = copy;
  }
}

GEditController::~GEditController() {
  // The list is emptied before any unit is let go, so a call coming back during the teardown finds
  // no units and no active unit.
  std::vector<GEditUnitController*> leaving;
  leaving.swap(units);
  activeUnit = nullptr;
  for (GEditUnitController* unit : leaving) {
    unit->setController(nullptr);
    unit->release();
  }
  cmRelease(actionProcessor);
  // Copies share this value, so it is detached only by the controller it is registered with;
  // another copy's destructor must leave that link alone.
  if (toolIndexValue && toolIndexValue->getController() == this) toolIndexValue->setObject(nullptr, kToolIndexTag, false);
  cmRelease(toolIndexValue);
  if (windowController) {
    // The window controller is reference counted and may outlive this object, so its back pointer
    // is cleared before the release.
    windowController->setServedController(nullptr);
    windowController->release();
  }
}

// --- The window ----------------------------------------------------------------------------------

UWindow* GEditController::createWindow(const URectCoords& rect, uint32_t style) {
  // Our windows carry no native frame: the requested rectangle is the outer size.
  UBaseView* base = createBaseView(URectCoords{0, 0, rect.width(), rect.height()});
  if (!base) return nullptr;
  CmStr title;
  // Without a title from the active unit the base view's name is used, and an empty text if it has
  // none.
  if (!getTitle(title)) title = base->getName() ? base->getName() : "";
  auto* window = new (std::nothrow) UDocWindow(rect, static_cast<uint32_t>(base->getWindowStyle()) | style, title.text());
  if (!window) {
    // No window has taken over the base view yet, so its reference has to be dropped here.
    base->release();
    return nullptr;
  }
  window->setController(this);
  base->setAttachment(UView::kAttachAll);
  window->addSubview(base);
  // The limits start as the requested rectangle because getSizeLimits derives the default minimum
  // height from it.
  URectCoords limits = rect;
  if (getSizeLimits(limits)) window->setSizeLimits(limits);
  CmStr stateName;
  int32_t version = 0;
  // The name and version under which the window's state is stored; a unit that doesn't override
  // getDefaultsName gives its class name and 0.
  if (getStateName(stateName, version)) {
    window->setStorageName(stateName.text());
    window->setStorageId(version);
  }
  return window;
}

UBaseView* GEditController::createBaseView(const URectCoords& rect) {
  CmStr title;
  getTitle(title);
  auto* base = new (std::nothrow) UBaseView(rect, 0x31FF, title.text());
  if (!base) return nullptr;
  base->setController(this);
  if (UView* toolbar = createToolbar()) {
    setToolbar(toolbar, base);
    // setToolbar adds the base view's own reference, so the one that came from createToolbar is
    // given up.
    toolbar->release();
  }
  int32_t top = 0;
  // setToolbar inserts at position 0, so looking at the first subview is enough. The content
  // starts at the toolbar's bottom edge, or at 0 without a toolbar.
  if (UView* toolbar = base->countSubviews() > 0 ? base->getSubviews().front() : nullptr)
    if (toolbar->getName() && std::strcmp(toolbar->getName(), kToolbarName) == 0) top = toolbar->getFrame().bottom;
  if (UView* content = createContentView(URectCoords{0, top, base->getWidth(), base->getHeight()})) {
    content->setAttachment(UView::kAttachAll);
    base->addSubview(content);  // takes the reference
  }
  return base;
}

UView* GEditController::createToolbar() {
  // The default toolbar and content come from a unit only when it is the sole one. A controller
  // with several units has to arrange them in its own override.
  return units.size() == 1 && activeUnit ? activeUnit->createToolbar() : nullptr;
}

UView* GEditController::createContentView(const URectCoords& rect) {
  if (units.size() != 1 || !activeUnit) return nullptr;
  UView* content = activeUnit->createContentView(rect);
  if (content) {
    content->setAttachment(UView::kAttachAll);
    // The unit remembers its content view as its frame, which getWindow later uses to find the
    // window.
    activeUnit->setFrame(content);
  }
  return content;
}

bool GEditController::getSizeLimits(URectCoords& limits) {
  int32_t minHeight = 0;
  int32_t minWidth = 0;
  // Mind the order of the arguments: the height comes before the width.
  if (!activeUnit || !activeUnit->getMinimumSize(minHeight, minWidth)) {
    minWidth = kDefaultMinimumWidth;
    // The default minimum lies a fixed allowance below the incoming height and never under 0, so a
    // low window doesn't get a negative limit.
    minHeight = std::max(0, limits.height() - kMinimumHeightAllowance);
  }
  const URectCoords desktop = UDesktop::getDesktopRect();
  // The rectangle carries limits, not a position: left and top are the smallest width and height,
  // right and bottom the largest. A desktop of 1920 by 1080 gives a maximum of 2880 by 1620.
  limits = URectCoords{minWidth, minHeight, desktop.width() * 3 / 2, desktop.height() * 3 / 2};
  return true;
}

bool GEditController::getTitle(CmStr& out) { return activeUnit && activeUnit->getTitle(out); }

bool GEditController::getStateName(CmStr& name, int32_t& version) {
  return activeUnit && activeUnit->getDefaultsName(name, version);
}

void GEditController::updateTitle() {
  CmStr title;
  if (!getTitle(title)) return;
  UWindow* window = findWindow();
  if (!window) return;
  const char* current = window->getName() ? window->getName() : "";
  // The window is touched only when the text differs, since this runs at every change of the
  // active unit.
  if (title.compare(current) != 0) window->setTitle(title.text());
}

bool GEditController::getWindowName(CmStr& out) { return activeUnit && activeUnit->getWindowName(out); }

FDefaults* GEditController::getDefaults() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return nullptr;
  CmStr name;
  int32_t version = 0;
  if (getStateName(name, version)) return pool->getDefaults(name.text(), version, true);
  if (activeUnit && activeUnit->getDefaultsName(name, version)) return pool->getDefaults(name.text(), version, true);
  return nullptr;
}

// --- Units ---------------------------------------------------------------------------------------

bool GEditController::addUnit(GEditUnitController* unit) {
  // On success the list takes over the caller's reference. On false, for null or a unit already
  // listed, the caller still owns it and must release it.
  if (!unit || std::find(units.begin(), units.end(), unit) != units.end()) return false;
  units.push_back(unit);
  unit->setController(this);
  // The first unit becomes active by itself. Its controller is already set at this point, so its
  // activated call can update the title.
  if (units.size() == 1) setActiveUnit(unit);
  resetToolIndex();
  return true;
}

bool GEditController::removeUnit(GEditUnitController* unit) {
  const auto found = std::find(units.begin(), units.end(), unit);
  if (found == units.end()) return false;
  // Keeps the unit alive until the function returns, although the list lets go of it below.
  CmRef<GEditUnitController> holder(unit);  // the list's reference, released when this ends
  unit->setController(nullptr);
  units.erase(found);
  if (activeUnit == unit) {
    // Clearing the pointer first keeps setActiveUnit from sending a deactivation to the unit that
    // has just left. The first remaining unit takes over, or none.
    activeUnit = nullptr;
    setActiveUnit(units.empty() ? nullptr : units.front());
  }
  return true;
}

bool GEditController::setActiveUnit(GEditUnitController* unit) {
  if (unit == activeUnit) return false;
  GEditUnitController* previous = activeUnit;
  // The new unit is stored before either one is told, so a title update made from activated(false)
  // already reads the new unit's title.
  activeUnit = unit;
  if (previous) previous->activated(false);
  if (unit) unit->activated(true);
  return true;
}

GEditUnitController* GEditController::getUnit(int32_t index) const {
  return index >= 0 && index < countUnits() ? units[static_cast<size_t>(index)] : nullptr;
}

bool GEditController::hasUnitWithTools() const {
  // A unit with a single tool offers nothing to choose, so it doesn't count.
  return std::any_of(units.begin(), units.end(), [](const GEditUnitController* u) { return u->getTools().size() > 1; });
}

// --- Undo ----------------------------------------------------------------------------------------

GActionProcessorBase* GEditController::getActionProcessor() {
  // The order of choice is none if the controller wants no undo, then its own processor, then the
  // shared default, and only then a new one. Once created it is kept, and it goes before a default
  // that is set later.
  if (hasNoActionProcessor()) return nullptr;
  if (actionProcessor) return actionProcessor;
  if (GActionProcessorBase::defaultProcessor) return GActionProcessorBase::defaultProcessor;
  // Without an application (the plug-in) the window keeps a history of its own.
  actionProcessor = new (std::nothrow) GActionProcessor;
  return actionProcessor;
}

void GEditController::setActionProcessor(GActionProcessorBase* processor) {
  // The caller's reference is taken over in each case. Without this test, setting the same
  // processor again would release it and then store it.
  if (processor == actionProcessor) {
    if (processor) processor->release();  // the caller's reference; ours stays
    return;
  }
  cmRelease(actionProcessor);
  actionProcessor = processor;
}

bool GEditController::activate(bool active) {
  // On deactivation the hook gets null, so the application no longer points at this window's
  // history. Without a processor the hook isn't called at all.
  if (applicationProcessorHook && UApplication::instance && UApplication::instance->isKindOf("GApplication"))
    if (GActionProcessorBase* processor = getActionProcessor()) applicationProcessorHook(active ? processor : nullptr);
  for (GEditUnitController* unit : units) unit->windowActivated(active);
  return true;
}

bool GEditController::setToolbar(UView* toolbar, UView* baseView) {
  if (!baseView) return false;
  for (UView* sub : baseView->getSubviews()) {
    if (sub->getName() && std::strcmp(sub->getName(), kToolbarName) == 0) {
      // Removing changes the list being walked, so the loop has to stop right after it.
      if (baseView->removeSubview(sub)) sub->release();  // the base view's reference
      break;
    }
  }
  // A null toolbar just removes the old one, and that counts as success.
  if (!toolbar) return true;
  // A toolbar that has no height yet gets the default one, since the content is placed below its
  // bottom edge.
  const int32_t height = toolbar->getFrame().height() != 0 ? toolbar->getFrame().height() : kDefaultToolbarHeight;
  toolbar->setFrame(URectCoords{0, 0, baseView->getWidth() - 1, height}, false);
  toolbar->setAttachment(UView::kAttachLeft | UView::kAttachRight);
  toolbar->setName(kToolbarName);
  toolbar->addRef();  // the base view's reference
  baseView->insertSubview(0, toolbar);
  return true;
}

void GEditController::setTool(GTool* tool) {
  for (GEditUnitController* unit : units) unit->setTool(tool);
}

// --- Messages ------------------------------------------------------------------------------------

UWindow* GEditController::findWindow() {
  // A unit may know its window through its frame or a focus view. Failing that, the desktop is
  // searched for the window that has this controller.
  for (GEditUnitController* unit : units)
    if (UWindow* window = unit->getWindow()) return window;
  UDesktop* desktop = UDesktop::getDesktop();
  return desktop ? desktop->findWindowByController(this) : nullptr;
}

bool GEditController::canInterpret(FMessage& message) {
  // Only a positive answer is a yes. After 0 or -1 here, the command manager's handlers still get
  // the question.
  if (handleMessage(message) > 0) return true;
  return GCommandManager::instance().askHandlers(message) > 0;
}

int32_t GEditController::route(FMessage& message) {
  const int32_t answer = askInTurn(activeUnit, std::vector<CmObject*>(units.begin(), units.end()), message);
  // A 2 means that a unit has accepted the action and leaves the performing to the processor, so
  // that it enters the undo history; the sender then sees 1.
  if (answer != 2) return answer;
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (action)
    if (GActionProcessorBase* processor = getActionProcessor()) processor->perform(action);
  return 1;
}

int32_t GEditController::interpretAction(FMessage& message, bool onlyAsk) {
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  GActionProcessorBase* processor = getActionProcessor();
  // The action is used without a null test: handleMessage calls this only after checking that the
  // message carries a GAction.
  if (action->category() == "Edit") {
    const bool undo = action->name() == "Undo";
    if (undo || action->name() == "Redo") {
      if (!processor || processor->isLocked() || onlyAsk) return -1;
      if (undo)
        processor->undo();
      else
        processor->redo();
      return 1;
    }
    if (action->name() == "History") {
      // Only GActionProcessor can show its history. With another kind of processor, or none, the
      // command counts as not handled.
      auto* history = dynamic_cast<GActionProcessor*>(processor);
      if (!history) return 0;
      if (history->isLocked()) return -1;
      // The history can be shown as soon as there is something to undo or redo.
      if (onlyAsk) return history->lastUndoAction() || history->lastRedoAction() ? 1 : 0;
      history->showHistory();
      return 1;
    }
  }
  if (action->category() == "Tool") {
    if (action->name() == "Popup Tools") {
      if (!onlyAsk) openToolPopup();
      return 1;
    }
    // A tool command that isn't recognized goes on to the units like any other action.
    if (doToolCommand(action, onlyAsk)) return 1;
  }
  return route(message);
}

int32_t GEditController::rightMouseClick(FMessage& message) {
  const int32_t modifiers = UController::instance ? UController::instance->getModifierKeys() : 0;
  // With popupToolbox false, a plain click compares false with true, so it is routed on; with a
  // modifier held both sides are false and the code below runs. With popupToolbox true it is the
  // other way round.
  if (!hasUnitWithTools() || popupToolbox != (modifiers == 0)) return route(message);
  auto* window = dynamic_cast<UWindow*>(message.getObject("Window"));
  auto* mouseView = dynamic_cast<UView*>(message.getObject("MouseView"));
  // While this is set, handleMessage answers a "ContextMenu" message with -1 and notes it in the
  // other flag. The tools are then opened below in place of the menu.
  buildingRightClickMenu = true;
  rightClickMenuAbandoned = false;
  auto* menu = new (std::nothrow) UContextMenu(ITranslator::get().translate("Popup Menu"), window);
  if (menu) {
    menu->popup(mouseView ? mouseView : static_cast<UView*>(window), true);
    menu->release();
  }
  buildingRightClickMenu = false;
  if (rightClickMenuAbandoned || !menu) openToolPopup(true);
  // Both flags are shared by all controllers, so they must be back at false before the next click.
  rightClickMenuAbandoned = false;
  return 1;
}

int32_t GEditController::handleMessage(FMessage& message) {
  if (message.isMessage("MsgWindowSized")) {
    auto* window = dynamic_cast<UWindow*>(message.getObject("Window"));
    // The message may come without its window; if none is found either, the new size is an empty
    // rectangle.
    if (!window) window = findWindow();
    const URectCoords size = window ? URectCoords{0, 0, window->getWidth(), window->getHeight()} : URectCoords{};
    windowSized(message.getObject("OldSize"), size);
    windowController->handleMessage(message);
    return 1;
  }
  // The window controller goes before the units. Any answer of its own but 0, even -1, is reported
  // as 1, and the two size messages end here whatever it says.
  if (windowController->handleMessage(message) != 0 || message.isMessage("MsgWindowSizeStart") ||
      message.isMessage("MsgWindowSizeEnd"))
    return 1;
  if (message.isMessage("ContextMenu")) {
    if (buildingRightClickMenu) {
      rightClickMenuAbandoned = true;
      return -1;
    }
    // The menu bar's commands are added before the active unit gets the message, so the unit finds
    // them already in the menu.
    if (!addsNoMenuCommands())
      if (auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu")))
        addMenuCommands(*menu, dynamic_cast<UWindow*>(message.getObject("Window")));
    if (!activeUnit) return 1;
    // The unit can only veto the menu. Its usual 0 for "ContextMenu" still gives 1.
    return activeUnit->handleMessage(message) == -1 ? -1 : 1;
  }
  const bool asking = message.isMessage("CanInterpret");
  // Without a GAction the message isn't taken here and falls through to the units at the end.
  if ((asking || message.isMessage("Interpret")) && dynamic_cast<GAction*>(message.getObject("Action")))
    return interpretAction(message, asking);
  if (message.isMessage("Select Tool")) {
    const int32_t index = static_cast<int32_t>(message.getInt("Index"));
    // Choosing the current tool again changes nothing, so no change is sent out.
    if (toolIndexValue->getValue() != index) toolIndexValue->setValueEx(index, true);
    return 1;
  }
  const bool beginning = message.isMessage("Begin Manipulation");
  if (beginning || message.isMessage("End Manipulation")) {
    manipulationHook(beginning);
    // Every unit is told, whatever the others answer, so that a beginning and its end reach the
    // same units.
    for (GEditUnitController* unit : units) unit->handleMessage(message);
    return 1;
  }
  if (message.isMessage("RightMouseClick")) return rightMouseClick(message);
  if (message.isMessage("MsgWindowOnActivate")) {
    activate(message.getInt("State") != 0);
    return 1;
  }
  if (message.isMessage("MsgCloseRequest")) {
    // The first unit that can't close stops the request, and the units after it aren't asked.
    for (GEditUnitController* unit : units)
      if (!unit->canClose()) return -1;
    return 1;
  }
  if (message.isMessage("Before Open")) {
    for (GEditUnitController* unit : units) unit->handleMessage(message);
    return 1;
  }
  return route(message);
}

// --- Context menus -------------------------------------------------------------------------------

namespace {

// The commands of one menu level that the window can do, added as one item or a sub-menu.
class MenuCommandCollector {
 public:
  // One action and one message are reused for all questions; only the category and name change
  // between them.
  MenuCommandCollector(GEditController& controller, UContextMenu& menu)
      : controller(controller), menu(menu), probe(new GAction("", "")), question("CanInterpret") {
    // A separator is needed only if the menu already has entries, and it waits until there is
    // something to put after it.
    separatorPending = menu.countItems() > 0;
    question.setObject("Action", probe, false);
  }
  ~MenuCommandCollector() { probe->release(); }

  // Asks this controller and also the command manager's handlers, so commands handled outside the
  // window pass as well.
  bool accepts(const char* category, const char* name) {
    probe->setCategory(category);
    probe->setName(name);
    return controller.canInterpret(question);
  }
  // Asks only this controller with its units and views, not the command manager's handlers.
  bool acceptsHere(const char* category, const char* name) {
    probe->setCategory(category);
    probe->setName(name);
    return controller.handleMessage(question) > 0;
  }

  void separate() {
    if (!separatorPending) return;
    menu.addItem(UMenuItem::kSeparator, 0, nullptr);
    separatorPending = false;
  }

  // One menu of the bar (or a sub-menu of one), into `parent` or the context menu itself.
  void walk(UMenu& source, UMenu* parent) {
    // The menu's own commands are gathered first and its sub-menus walked afterwards, so direct
    // commands stand above nested ones.
    std::vector<UMenu*> subMenus;
    std::vector<std::pair<GCommand*, bool>> found;
    for (int32_t i = 0; i < source.countItems(); ++i) {
      UMenuItem* item = source.getItem(i);
      if (!item) continue;
      // An item whose sub-menu is the menu itself is not followed, which would never end.
      if (UMenu* sub = item->getSubMenu(); sub && sub != &source) {
        subMenus.push_back(sub);
        continue;
      }
      auto* command = dynamic_cast<GCommand*>(item->getTarget());
      // Leaves out items that carry no command, hidden ones and the whole "File" category, before
      // the costlier question is asked.
      if (!command || (item->getFlags() & UMenuItem::kHidden) || command->category() == "File") continue;
      if (accepts(command->category().text(), command->name().text())) found.emplace_back(command, item->isChecked());
    }
    if (!found.empty()) {
      separate();
      // One command gets no sub-menu but a combined title: if "Edit" has only "Paste" to offer,
      // the entry reads "Edit - Paste".
      if (found.size() == 1) {
        CmStr title = source.getTitle();
        title.append(" - ");
        title.appendString(found.front().first->title());
        add(parent, found.front().first, title.text(), found.front().second);
      } else {
        auto* group = new UMenu(source.getTitle().text(), 1024);
        for (auto& [command, checked] : found) add(group, command, command->title().text(), checked);
        attach(parent, group);
      }
    }
    for (UMenu* sub : subMenus) {
      int32_t nested = 0;
      for (int32_t i = 0; i < sub->countItems(); ++i)
        if (UMenuItem* item = sub->getItem(i); item && item->getSubMenu() && item->getSubMenu() != sub) ++nested;
      // A sub-menu with fewer than two sub-menus of its own is flattened into the current level.
      // With two or more, it gets a group that keeps its parts together.
      if (nested < 2) {
        walk(*sub, parent);
        continue;
      }
      auto* group = new UMenu(sub->getTitle().text(), 1024);
      // The separator goes to the context menu itself even from this inner walk. That keeps the
      // order right, as the group is attached only afterwards.
      walk(*sub, group);
      // An empty group was never attached, so nobody else owns it and it is released here.
      if (group->countItems() > 0)
        attach(parent, group);
      else
        group->release();
    }
  }

  // Without a menu bar: every category of the command manager but "File".
  void walkCategories() {
    GCommandManager& manager = GCommandManager::instance();
    for (int32_t c = 0; c < manager.countCategories(); ++c) {
      GCommandCategory* category = manager.categoryAt(c);
      if (!category || category->name() == "File") continue;
      std::vector<GCommand*> found;
      for (GCommand* command : category->allCommands())
        if (command && acceptsHere(category->name().text(), command->name().text())) found.push_back(command);
      if (found.empty()) continue;
      separate();
      if (found.size() == 1) {
        // With no menu to take a title from, the translated category name stands in for it.
        CmStr title(ITranslator::get().translate(category->name().text()));
        title.append(" - ");
        title.appendString(found.front()->title());
        menu.addCommand(category->name().text(), found.front()->name().text(), title.text());
        continue;
      }
      auto* group = new UMenu(ITranslator::get().translate(category->name().text()), 1024);
      for (GCommand* command : found) group->addCommand(category->name().text(), command->name().text(), command->title().text());
      attach(nullptr, group);
    }
  }

 private:
  void add(UMenu* parent, GCommand* command, const char* title, bool checked) {
    // Ordinary menus and the context menu mark a checked item through different interfaces, a flag
    // on one and a state bit on the other.
    if (parent) {
      UMenuItem* item = parent->addCommand(command->category().text(), command->name().text(), title);
      if (item && checked) item->setFlag(UMenuItem::kChecked, true);
      return;
    }
    IMenuItem* item = menu.addCommand(command->category().text(), command->name().text(), title);
    if (item && checked) item->setItemState(item->getItemState() | IMenuItem::kStateChecked);
  }
  void attach(UMenu* parent, UMenu* group) {
    if (parent) {
      // The two targets treat ownership differently, so the group is released only on the path
      // below.
      parent->addItem(group);  // takes the reference
      return;
    }
    menu.appendMenu(group);  // a reference of its own
    group->release();
  }

  GEditController& controller;
  UContextMenu& menu;
  GAction* probe;
  FMessage question;
  bool separatorPending = false;
};

}  // namespace

void GEditController::addMenuCommands(UContextMenu& menu, UWindow* window) {
  MenuCommandCollector collector(*this, menu);
  // The window's own menu bar goes first, then the application's. With neither, the commands are
  // taken from the command manager by category.
  UMenuBar* bar = window ? dynamic_cast<UMenuBar*>(window->getMenuBar()) : nullptr;
  if (!bar && UApplication::instance) bar = UApplication::instance->getMenuBar();
  if (!bar) {
    collector.walkCategories();
    return;
  }
  for (int32_t i = 0; i < bar->countMenus(); ++i)
    if (UMenu* source = bar->menuAt(i)) collector.walk(*source, nullptr);
}

// --- Persistence and the controller interface ----------------------------------------------------

bool GEditController::storeAttributes(FAttributes& attributes) const {
  for (const GEditUnitController* unit : units) attributes.appendStoredObjectToList("Controller", *unit);
  return true;
}

bool GEditController::loadAttributes(FAttributes& attributes) {
  // The state is read into the units already present, in list order, and none are created. Add the
  // units before loading, in the order in which they were stored.
  for (GEditUnitController* unit : units) attributes.restoreObjectFromList("Controller", *unit);
  attributes.resetList("Controller");
  return true;
}

UValue* GEditController::findValue(const char* name) {
  // The window controller's names win over the units', and an earlier unit wins over a later one
  // with the same name.
  if (UValue* value = windowController->findValue(name)) return value;
  for (GEditUnitController* unit : units)
    if (UValue* value = unit->findValue(name)) return value;
  return nullptr;
}

bool GEditController::testCondition(const char* name) {
  return std::any_of(units.begin(), units.end(), [name](GEditUnitController* u) { return u->testCondition(name); });
}

FControllerInterface* GEditController::findController(const char* name) {
  for (GEditUnitController* unit : units)
    if (FControllerInterface* found = unit->findController(name)) return found;
  return nullptr;
}

UView* GEditController::createView(CmObject* node, void* extra) {
  // A "toolGroup" element is built here from its rectangle, so the units are never asked about it.
  if (auto* element = dynamic_cast<UViewElement*>(node); element && element->getName() &&
                                                          std::strcmp(element->getName(), "toolGroup") == 0)
    return buildToolGroup(element->getRect());
  for (GEditUnitController* unit : units)
    if (UView* view = unit->createView(node, extra)) return view;
  return nullptr;
}

UView* GEditController::viewCreated(UView* view, CmObject* node) {
  // The first unit that returns something other than the given view decides the result, and later
  // units aren't asked. To leave the view as it is, a unit must return that same view.
  for (GEditUnitController* unit : units)
    if (UView* answer = unit->viewCreated(view, node); answer != view) return answer;
  return view;
}

void GEditController::viewReady(UView* view, CmObject* node) {
  for (GEditUnitController* unit : units) unit->viewReady(view, node);
}

// --- GEditUnitController -------------------------------------------------------------------------

GEditUnitController::GEditUnitController(GEditController* owner) {
  if (!owner) return;
  // addUnit takes over a reference when it succeeds, so one is added for it beforehand and dropped
  // again if it refuses. All this runs inside the constructor, when virtual calls on the unit
  // don't reach a derived class yet.
  addRef();  // the owner's reference
  if (!owner->addUnit(this)) release();
}

// Views and the current tool are shared with the original, while the tool list is cloned. The
// shared viewers aren't pointed at the copy, so their edit unit remains what it was.
GEditUnitController::GEditUnitController(const GEditUnitController& other)
    : CmObject(other), controller(other.controller), frame(other.frame), currentTool(other.currentTool) {
  if (currentTool) currentTool->addRef();
  for (UView* view : other.views) {
    view->addRef();
    views.push_back(view);
  }
  for (GTool* tool : other.tools)
    if (auto* copy = static_cast<GTool*>(tool->clone())) tools.push_back(copy);
}

GEditUnitController::~GEditUnitController() {
  cmRelease(currentTool);
  std::vector<UView*> leaving;
  leaving.swap(views);
  for (UView* view : leaving) {
    // A viewer may belong to another unit by now, for instance when a copy shares it, so only a
    // link to this unit is cleared. All links are cut before the first view is released.
    if (auto* viewer = dynamic_cast<GViewer*>(view); viewer && viewer->getEditUnit() == this)
      viewer->setEditUnit(nullptr);
  }
  for (UView* view : leaving) view->release();
  for (GTool* tool : tools) tool->release();
}

bool GEditUnitController::getDefaultsName(CmStr& name, int32_t& version) {
  // By default the class name is the key, so windows whose active units have the same class share
  // their stored state.
  name = getClassName();
  version = 0;
  return true;
}

void GEditUnitController::activated(bool active) {
  (void)active;
  // Called for both the unit that leaves and the one that arrives; the title is read from the
  // controller's active unit in either case.
  if (controller) controller->updateTitle();
}

bool GEditUnitController::activate() {
  if (!controller) return false;
  controller->setActiveUnit(this);
  return true;
}

bool GEditUnitController::isActive() const { return controller && controller->getActiveUnit() == this; }

void GEditUnitController::bringToFront(UView* view) {
  const auto found = std::find(views.begin(), views.end(), view);
  // Moves the view to the front and keeps the order of the rest: bringing C forward in A, B, C
  // gives C, A, B. getFocusView searches from the front, so this also decides which view is
  // preferred.
  if (found != views.end()) std::rotate(views.begin(), found, found + 1);
}

namespace {

// Each view that follows its unit's tool gets a copy of its own.
void handToolTo(UView* view, GTool* tool) {
  auto* viewer = dynamic_cast<GViewer*>(view);
  if (!viewer || !(viewer->getViewerFlags() & GViewer::kFollowsUnitTool)) return;
  // A null tool is handed on as null and takes the viewer's tool away. Otherwise each viewer works
  // on its own clone, so state kept in a tool isn't shared between views.
  auto* copy = tool ? static_cast<GTool*>(tool->clone()) : nullptr;
  viewer->setTool(copy);
  cmRelease(copy);
}

}  // namespace

void GEditUnitController::setTool(GTool* tool) {
  // The new reference is taken before the old one is dropped; when the same tool is set again,
  // releasing first could destroy it.
  if (tool) tool->addRef();
  cmRelease(currentTool);
  currentTool = tool;
  for (UView* view : views) handToolTo(view, tool);
}

bool GEditUnitController::addView(UView* view) {
  if (!view || hasView(view)) return false;
  // The list holds its own reference and the caller keeps the one it has, unlike addUnit and
  // addTool.
  view->addRef();
  views.push_back(view);
  if (auto* viewer = dynamic_cast<GViewer*>(view)) viewer->setEditUnit(this);
  // A view that joins late gets the current tool, just as the views present at setTool did.
  if (currentTool) handToolTo(view, currentTool);
  return true;
}

bool GEditUnitController::removeView(UView* view) {
  const auto found = std::find(views.begin(), views.end(), view);
  if (found == views.end()) return false;
  // The view leaves the list before it is detached and released, so calls made meanwhile no longer
  // find it here.
  views.erase(found);
  if (auto* viewer = dynamic_cast<GViewer*>(view); viewer && viewer->getEditUnit() == this) viewer->setEditUnit(nullptr);
  view->release();
  return true;
}

UView* GEditUnitController::getView(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(views.size()) ? views[static_cast<size_t>(index)] : nullptr;
}

UView* GEditUnitController::getFocusView() const {
  // The first view in list order that wants the focus and isn't disabled; null if there is none.
  for (UView* view : views)
    if (view->wantsFocus() && !(view->getFlags() & UView::kDisabled)) return view;
  return nullptr;
}

bool GEditUnitController::invalidateViews() {
  for (UView* view : views) view->invalidateAll();
  return true;
}

UWindow* GEditUnitController::getWindow() const {
  // The frame is tried first. If it is missing or not in a window yet, the window of the focus
  // view is used.
  if (frame)
    if (auto* window = dynamic_cast<UWindow*>(frame->getWindow())) return window;
  if (UView* focus = getFocusView()) return dynamic_cast<UWindow*>(focus->getWindow());
  return nullptr;
}

bool GEditUnitController::hasView(const UView* view) const {
  return std::find(views.begin(), views.end(), view) != views.end();
}

void GEditUnitController::addTool(GTool* tool) {
  // Takes over the caller's reference, which the destructor releases. Null is ignored.
  if (tool) tools.push_back(tool);
}

void GEditUnitController::update(CmObject* changedObject, int32_t code) {
  // Works on a copy of the list, since a view may add or remove views while it is being updated.
  const std::vector<UView*> told = views;
  for (UView* view : told) view->update(changedObject, code);
}

int32_t GEditUnitController::handleMessage(FMessage& message) {
  // Views aren't asked about context menus here. 0 counts as no objection, so the controller goes
  // on with the menu.
  if (message.isMessage("ContextMenu")) return 0;
  if (message.isMessage("Idle")) return 1;
  return askInTurn(getFocusView(), std::vector<CmObject*>(views.begin(), views.end()), message);
}

// --- GEditFrame ----------------------------------------------------------------------------------

GEditFrame::GEditFrame(const URectCoords& frame, GEditUnitController* unit) : UView(frame), unit(unit) {
  if (unit) unit->setFrame(this);
}

bool GEditFrame::mouseDown(const UPointCoords& where) {
  // The unit is made active before the click is handled, so whatever the click sets off already
  // finds the right active unit.
  if (unit) unit->activate();
  return UView::mouseDown(where);
}

int32_t GEditFrame::handleMessage(FMessage& message) {
  // A right click makes the unit active too, but the answer stays 0 so the message goes on.
  if (unit && message.isMessage("ContextMenu")) unit->activate();
  return 0;
}

// --- Direction names -----------------------------------------------------------------------------

bool directionOfCommand(const char* name, uint8_t& key, bool& extend) {
  // The name must match exactly, including upper and lower case. "Add Left" gives the left arrow
  // with extend true, "Top" gives Home with false. If false is returned, key and extend keep their
  // old values.
  if (!name) return false;
  struct Row {
    const char* name;
    uint8_t key;
    bool extend;
  };
  static constexpr Row kRows[] = {
      {"Left", UKeyCode::kLeftArrow, false},     {"Right", UKeyCode::kRightArrow, false},
      {"Up", UKeyCode::kUpArrow, false},         {"Down", UKeyCode::kDownArrow, false},
      {"Add Left", UKeyCode::kLeftArrow, true},  {"Add Right", UKeyCode::kRightArrow, true},
      {"Add Up", UKeyCode::kUpArrow, true},      {"Add Down", UKeyCode::kDownArrow, true},
      {"Top", UKeyCode::kHome, false},           {"Bottom", UKeyCode::kEnd, false},
  };
  for (const Row& row : kRows) {
    if (std::strcmp(row.name, name) != 0) continue;
    key = row.key;
    extend = row.extend;
    return true;
  }
  return false;
}
