/*
 * Links the controls of a find panel to the editor showing a buffer, through a table of tagged
 * values. The constructor fills the table from the settings group and from the editor's selection,
 * and showFindPanel builds the panel with this object as its controller. Changed values arrive in
 * update, which picks search or closePanel by tag. The history lives twice: search changes the
 * list value in the table, and closePanel copies it into the list held by the settings group. The
 * view is asked of the buffer at each use, so a buffer without a view makes a search do nothing.
 */
#include "framework/ui/widgets/UTextFindConroller.h"

#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UTextEditor.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"

// The control names and the combobox's menu attribute repeat the names under which the constructor
// registers its values; change both together.
const char* const UTextFindConroller::kTemplate =
    "<template name=\"FindTextDialog\" title=\"Find\" style=\"panelstyle|rememberpos\" size=\"50,50,320,90\">"
    "<font name=\"label\">"
    "<control class=\"combobox\" name=\"findText\" menu=\"history\" size=\"10,10,200,20\" "
    "style=\"border|always-notify|no-navigation\" just=\"left\"/>"
    "</font>"
    "<checkbox name=\"matchCase\" title=\"Match case\" size=\"10,40,10,20\" attach=\"left\"/>"
    "<checkbox name=\"matchWholeWord\" title=\"Match whole word\" size=\"10,60,10,20\" attach=\"left\"/>"
    "<button name=\"findNext\" title=\"Find Next\" size=\"230,10,80,scheme.buttonheight\" attach=\"left\"/>"
    "<button name=\"close\" title=\"Close\" size=\"230,findNext.bottom+5,80,scheme.buttonheight\" attach=\"left\"/>"
    "</template>";

namespace {

constexpr const char* kFindHistoryKey = "FindHistory";
constexpr const char* kFindMatchCaseKey = "Match Case";
constexpr const char* kFindWholeWordKey = "Match Whole Word";

// Null when there is no pool, so callers must cope without settings.
FDefaults* findSettingsGroup(const CmStr& name) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getDefaults(name.text()) : nullptr;
}

const CmStr& findTextOf(FValueTable& values) {
  // Gives the reference something lasting to refer to when the value is missing or of another
  // kind.
  static const CmStr none;
  auto* text = dynamic_cast<UStringValue*>(values.findValueByTag(UTextFindConroller::kFindText));
  return text ? text->getString() : none;
}

}  // namespace

UTextFindConroller::UTextFindConroller(UTextEditorBuffer* document, const char* groupName)
    : buffer(document), name(groupName ? groupName : "") {
  if (buffer) buffer->addRef();
  FDefaults* group = findSettingsGroup(name);
  if (group) {
    history = static_cast<CmLinkedList*>(group->getObject(kFindHistoryKey, "CmLinkedList"));
    if (!history) {
      if (auto* made = new (std::nothrow) CmLinkedList) {
        // closePanel fills the list with strings it creates and does not free itself, so the list
        // has to own them.
        made->setOwnership(kCmOwned);
        group->setObject(kFindHistoryKey, made);
        history = made;
      }
    }
  }
  values.addStringValue(this, kFindText, "findText");
  values.addBoolValue(this, kFindNext, "findNext");
  values.addBoolValue(this, kClose, "close");
  values.addBoolValue(this, kMatchCase, "matchCase");
  values.addBoolValue(this, kMatchWholeWord, "matchWholeWord");
  values.addStringListValue(this, kHistory, "history");
  if (group) {
    values.setIntByTag(kMatchCase, group->getInt(kFindMatchCaseKey));
    values.setIntByTag(kMatchWholeWord, group->getInt(kFindWholeWordKey));
  }
  UStringListValue* list = getHistory();
  if (history && list) {
    // Takes at most 31 entries, from the front, where the latest searches are. Entries of another
    // class are skipped and do not count.
    for (int32_t i = 0; i < history->count() && list->countItems() < kHistoryLimit; ++i) {
      CmObject* entry = history->at(i);
      if (entry && entry->isKindOf("CmString")) list->addItem(static_cast<CmString*>(entry)->text());
    }
  }
  auto* field = dynamic_cast<UStringValue*>(values.findValueByTag(kFindText));
  UTextEditorView* view = buffer ? buffer->getView() : nullptr;
  CmBuffer selected;
  // A selection of 49 bytes still becomes the find text; one of 50 falls through to the branch
  // below, which offers the latest search instead.
  if (field && view && view->getSelectedText(selected) && selected.getSize() < kSelectionLimit) {
    field->setText(CmStr(reinterpret_cast<const char*>(selected.getData()), selected.getSize()).text());
  } else if (field && list && list->countItems() > 0) {
    field->setText(list->getItemText(0));
  }
}

UTextFindConroller::~UTextFindConroller() {
  // The values outlive no controller: they stop telling this one.
  for (int32_t i = 0; i < values.countValues(); ++i)
    if (UValue* value = values.getValueAt(i)) value->setObject(nullptr, value->getTag(), false);
  // Matches the addRef in the constructor. The history is not released here, since it is the
  // settings group's list.
  if (buffer) buffer->release();
}

UStringListValue* UTextFindConroller::getHistory() {
  return dynamic_cast<UStringListValue*>(values.findValueByTag(kHistory));
}

UControl* UTextFindConroller::findFocusableControlOf(UView* root, const UValue* value) {
  // Accepting null here lets callers pass the result of a failed cast or lookup straight in.
  if (!root || !value) return nullptr;
  for (UView* view : root->getSubviews()) {
    // Compares the value by identity. A view is tested before its own subviews, so an outer match
    // wins over a nested one; the root itself is not tested.
    if (auto* control = dynamic_cast<UControl*>(view); control && control->getValue() == value && control->acceptsFocus())
      return control;
    if (UControl* below = findFocusableControlOf(view, value)) return below;
  }
  return nullptr;
}

UBaseView* UTextFindConroller::showFindPanel(UWindow* owner, const char* templateName) {
  ITemplateFactory* factory = ITemplateFactory::get();
  if (!factory) return nullptr;
  if (!templateName) {
    // Merged only when absent, so a skin's own template of that name takes precedence over the
    // built-in one.
    if (!factory->hasTemplate(kTemplateName)) factory->mergeTemplates(kTemplate);
    templateName = kTemplateName;
  }
  UView* made = factory->createTemplateView(templateName, this, nullptr);
  if (!made) return nullptr;
  auto* panel = dynamic_cast<UBaseView*>(made);
  if (!panel) {
    made->release();
    return nullptr;
  }
  panel->setStorageName(name.text());
  UWindow* window = panel->setWindowMode(2, true, true);
  if (window && owner) owner->addOwnedWindow(window);
  // The window holds the view now; without one the caller's reference goes.
  if (!window) {
    panel->release();
    return nullptr;
  }
  return panel;
}

int32_t UTextFindConroller::handleMessage(FMessage& message) {
  if (message.isMessage("ModelCompare")) return buffer && message.getObject("Model") == buffer ? 1 : 0;
  if (message.isMessage("Windowized")) {
    auto* window = dynamic_cast<UWindow*>(message.getObject("Window"));
    UControl* field = findFocusableControlOf(window, values.findValueByTag(kFindText));
    if (field) {
      // The window cannot be null here, because a null root yields no field.
      window->setFocusView(field);
      if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(field);
    }
    return 1;
  }
  return 0;
}

void UTextFindConroller::update(CmObject* changedObject, int32_t code) {
  (void)code;
  auto* value = dynamic_cast<UValue*>(changedObject);
  // Values that are not in this controller's table are ignored.
  if (!value || values.indexOf(value) < 0) return;
  switch (value->getTag()) {
    case kFindText:
      search(true);
      break;
    case kFindNext:
      // The button value also changes when it returns to 0; only the nonzero state starts a
      // search.
      if (value->getValue() != 0) search(false);
      break;
    case kClose:
      if (value->getValue() != 0) closePanel();
      break;
    default:
      break;
  }
}

void UTextFindConroller::search(bool fromField) {
  const CmStr text = findTextOf(values);
  UTextEditorView* view = buffer ? buffer->getView() : nullptr;
  if (text.isEmpty() || !view) return;
  if (UStringListValue* list = getHistory()) {
    // Removing the old entry first keeps a repeated text from appearing twice: with bar, Foo, baz
    // in the list, a search for Foo leaves Foo, bar, baz. This happens before the search, so texts
    // that are not found are remembered too.
    for (int32_t i = 0; i < list->countItems(); ++i) {
      if (text.compare(list->getItemText(i)) == 0) {
        list->removeItem(i);
        break;
      }
    }
    list->prependItem(text.text());
  }
  int32_t flags = 0;
  if (values.getIntByTag(kMatchCase) != 0) flags |= UTextEditorView::kMatchCase;
  if (values.getIntByTag(kMatchWholeWord) != 0) flags |= UTextEditorView::kWholeWord;
  const bool found = view->setFindText(text.text(), flags);
  // The focus moves on only after a hit that came from the text field; after a miss it stays
  // there, so the text can be corrected.
  if (!found || !fromField) return;
  // A second Return then searches again.
  UDesktop* desktop = UDesktop::getDesktop();
  UWindow* window = desktop ? desktop->findWindowByController(this) : nullptr;
  UControl* next = findFocusableControlOf(window, values.findValueByTag(kFindNext));
  if (UControllerFacade* controller = UControllerFacade::get(); controller && next) controller->setFocusView(next);
}

void UTextFindConroller::closePanel() {
  UDesktop* desktop = UDesktop::getDesktop();
  UWindow* window = desktop ? desktop->findWindowByController(this) : nullptr;
  // Without a window nothing is saved either.
  if (!window) return;
  // The lines below still use the values and the group name, so they count on this controller
  // outliving the call.
  UWindow::postClose(window);
  if (history) {
    // The stored list is rebuilt from the panel's list in the same order, newest first, which the
    // constructor relies on when it offers item 0.
    history->removeAll();
    history->setOwnership(kCmOwned);
    if (UStringListValue* list = getHistory())
      for (int32_t i = 0; i < list->countItems(); ++i)
        if (auto* entry = new (std::nothrow) CmString(list->getItemText(i))) history->append(entry);
  }
  if (FDefaults* group = findSettingsGroup(name)) {
    group->setInt(kFindMatchCaseKey, values.getIntByTag(kMatchCase));
    group->setInt(kFindWholeWordKey, values.getIntByTag(kMatchWholeWord));
  }
}
