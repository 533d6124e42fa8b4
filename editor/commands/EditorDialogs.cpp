/*
 * Wraps views made from skin templates in windows and runs them modally, or opens them beside the
 * editor. A controller fills its value table in its constructor, before any view exists; the
 * template then binds those values by name. While a dialog runs, value changes arrive in
 * EditorDialogController::update(), which turns "ok" and "cancel" into the result of run() and
 * hands other tags to valueChanged(). Controllers that write their own values guard this with a
 * switching flag, so that their writes are not taken for the user's. A template that cannot be
 * built yields null or false before any window is made.
 */
#include "editor/commands/EditorDialogs.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "editor/commands/EditorCommandTexts.h"
#include "engine/model/ProgramNode.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UScrollDisplay.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "plugin/SamplerInstrument.h"

// ---- The controller around a template -----------------------------------------------------------

namespace {
// A dialog that a click its views leave closes (the about box).
class ClickClosedDialog : public UModalDialog {
 public:
  using UModalDialog::UModalDialog;
  // The base class gets the click first, so controls in the template keep working and only an
  // unhandled click closes. Either way the click counts as handled.
  bool mouseDown(const UPointCoords& where) override {
    if (UModalDialog::mouseDown(where)) return true;
    close();
    return true;
  }
};

UModalDialog* makeDialog(const URectCoords& frame, const char* title, bool closesOnClick, uint32_t style) {
  return closesOnClick ? new ClickClosedDialog(frame, style, title) : new UModalDialog(frame, style, title);
}
}  // namespace

UModalDialog* makeTemplateDialog(const char* templateName, const char* title, FControllerInterface* controller,
                                 FController* owner, bool closesOnClick, uint32_t style) {
  // A missing factory, a null name and an unknown template all end in the same null view.
  ITemplateFactory* factory = ITemplateFactory::get();
  UView* view = factory && templateName ? factory->createTemplateView(templateName, controller, nullptr) : nullptr;
  if (!view) return nullptr;
  // Only the size of the template's frame is used. A view framed at 10, 20, 310, 220 gives a
  // dialog of 300 by 200, and the view is moved to its origin below.
  const URectCoords frame = view->getFrame();
  UModalDialog* dialog =
      makeDialog(URectCoords{0, 0, frame.width(), frame.height()}, editor_texts::tr(title), closesOnClick, style);
  // The controller supplies the values the views bind to, the owner receives the window's
  // messages. EditorDialogController passes itself as both.
  if (owner) dialog->setController(owner);
  view->setFrame(URectCoords{0, 0, frame.width(), frame.height()}, false);
  dialog->addSubview(view);
  dialog->center();
  return dialog;
}

// The alert presenter runs the dialog as it runs every modal dialog (tests answer it with theirs).
void runModalDialog(UModalDialog& dialog) {
  // Both ways return only when the modal run is over, and neither takes over the caller's
  // reference, so callers release the dialog afterwards.
  if (IAlertPresenter* presenter = FAlertFromThread::getPresenter())
    presenter->runModal(&dialog);
  else
    dialog.runModal();
}

// True says only that the dialog was shown, not how it was answered; the controller has to keep
// the answer itself.
bool runSkinDialog(const char* templateName, const char* title, FControllerInterface* controller, uint32_t style) {
  UModalDialog* dialog = makeTemplateDialog(templateName, title, controller, nullptr, false, style);
  if (!dialog) return false;
  runModalDialog(*dialog);
  dialog->release();
  return true;
}

UModalDialog* openSkinDialog(const char* templateName, const char* title, FControllerInterface* controller) {
  UScheme* current = UScheme::getCurrent();
  // The extra reference keeps the scheme alive while building the dialog may replace it as the
  // current one. It is given back below on both paths, before the test for a missing dialog.
  if (current) current->addRef();
  UModalDialog* dialog = makeTemplateDialog(templateName, title, controller, nullptr);
  // A dialog makes its scheme the current one for the length of its modal run; this one runs
  // beside the editor, whose views keep theirs.
  if (dialog) UScheme::setCurrent(current);
  if (current) current->release();
  if (!dialog) return nullptr;
  dialog->open();
  return dialog;
}

namespace {
// Right of the window with a gap, else left of it, else centred on the main screen; the top at
// the window's, kept on the desktop.
void placeBeside(UWindow& panel, const UWindow* beside) {
  plat::ui::Rect next{};
  // Without a window, a handle or a readable rectangle there is nothing to stand beside.
  if (!beside || !beside->getHandle() || !plat::ui::getWindowRect(beside->getHandle(), next)) {
    panel.center();
    return;
  }
  constexpr int32_t kGap = 8;
  const URectCoords desktop = UDesktop::getDesktopRect();
  const int32_t width = panel.getFrame().width(), height = panel.getFrame().height();
  // With the window at 400 to 1000, a panel 300 wide and the desktop ending at 1200, the right
  // side would need 1008 + 300 = 1308, so the panel goes left to 400 - 8 - 300 = 92.
  int32_t left = next.right + kGap;
  if (left + width > desktop.right) left = next.left - kGap - width;
  // Past the desktop's left edge too: neither side has room.
  if (left < desktop.left) {
    panel.center();
    return;
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a panel taller than the desktop then starts at the desktop's top. On a desktop from
  // 0 to 1080, a panel 400 high beside a window whose top is 900 moves up to 680.
  const int32_t top = std::clamp(next.top, desktop.top, std::max(desktop.top, desktop.bottom - height));
  panel.setPosition(UPointCoords{left, top});
}
}  // namespace

UBaseView* openSkinPanel(const char* templateName, const char* title, FControllerInterface* controller,
                         const UWindow* beside) {
  ITemplateFactory* factory = ITemplateFactory::get();
  UView* view = factory && templateName ? factory->createTemplateView(templateName, controller, nullptr) : nullptr;
  if (!view) return nullptr;
  const URectCoords size{0, 0, view->getFrame().width(), view->getFrame().height()};
  auto* panel = new UBaseView(size, static_cast<int32_t>(UWindow::kCaption | UWindow::kCaptionSysMenu), editor_texts::tr(title));
  panel->setStorageName(templateName);
  view->setFrame(size, false);
  panel->addSubview(view);
  // The window takes the panel's first reference; the caller's is a second one.
  UWindow* window = panel->setWindowMode(UBaseView::kPanel, false, false);
  // Without a window nobody has taken over the first reference, so it is dropped here. The
  // caller's reference is added only after this test.
  if (!window) {
    panel->release();
    return nullptr;
  }
  panel->addRef();
  // Placed before it opens, so the panel does not appear elsewhere first.
  placeBeside(*window, beside);
  window->open();
  return panel;
}

UWindow* shownPanelWindow(const UBaseView* panel) {
  UWindow* window = panel ? panel->getOwnWindow() : nullptr;
  return window && window->isVisible() ? window : nullptr;
}

void closeSkinPanel(UBaseView*& panel) {
  // The caller's pointer is cleared before the window closes, so code that runs during the closing
  // finds no panel, and a second call does nothing. The reference held here keeps the panel alive
  // until after close().
  UBaseView* closing = std::exchange(panel, nullptr);
  if (!closing) return;
  if (UWindow* window = closing->getOwnWindow()) window->close();
  closing->release();
}

// False covers "cancel", any other way of closing and a missing template; wasCancelled() and
// runOrPreset() tell these apart.
bool EditorDialogController::run() {
  dialog = makeTemplateDialog(templateName, title, this, this, closesOnClick);
  if (!dialog) return false;
  dialogBuilt(*dialog);
  // Cleared after the views are built and just before the modal run, so neither an earlier run nor
  // the building leaves an answer behind.
  cancelled = false;
  accepted = false;
  runModalDialog(*dialog);
  // The member is cleared before the release, so an update() arriving while the dialog goes away
  // has no dialog to close.
  UModalDialog* ran = dialog;
  dialog = nullptr;
  ran->release();
  return accepted;
}

// A run() that fails without "cancel" was either closed otherwise or never shown. Only
// hasTemplate() tells which, and only the second counts as agreement.
bool EditorDialogController::runOrPreset() {
  if (run()) return true;
  if (cancelled) return false;
  ITemplateFactory* factory = ITemplateFactory::get();
  return !(factory && factory->hasTemplate(templateName));
}

void EditorDialogController::update(CmObject* sender, int32_t code) {
  // The class name is checked before the cast; senders that are no UValue go to the base class.
  auto* value = sender && sender->isKindOf("UValue") ? static_cast<UValue*>(sender) : nullptr;
  if (!value) return FController::update(sender, code);
  const int32_t tag = value->getTag();
  if (tag == kOk || tag == kCancel) {
    // The two buttons are bool values, and falling back to 0 is a change as well. Only a value
    // above 0 is a press.
    if (value->getValue() <= 0) return;
    accepted = tag == kOk;
    cancelled = tag == kCancel;
    // Outside run() the pointer is null, and then only the answer is recorded.
    if (dialog) dialog->close();
    return;
  }
  valueChanged(tag);
}

// ---- Import options ------------------------------------------------------------------------------

namespace {
// The name serves twice: the template binds the value by it, and the settings store it under the
// same key.
struct Switch {
  int32_t tag;
  const char* name;
};
// The constructor and the destructor both walk this table, so a row added here is created, loaded
// and stored without further code.
constexpr Switch kImportSwitches[] = {
    {VstImportDialog::kMerge, "merge"},
    {VstImportDialog::kInsertAtTarget, "insertAtTarget"},
    {VstImportDialog::kUseEmpty, "useEmpty"},
    {VstImportDialog::kCreateFolders, "createFolders"},
    {VstImportDialog::kCreateDirectories, "createDirectories"},
    {VstImportDialog::kShareSamples, "shareSamples"},
    {VstImportDialog::kCreateFxp, "createFXP"},
};
}  // namespace

VstImportDialog::VstImportDialog(SamplerInstrument* instrument, const char* templateName)
    : EditorDialogController(templateName, "Import"), instrument(instrument) {
  values.addBoolValue(this, kOk, "ok");
  values.addBoolValue(this, kCancel, "cancel");
  auto* target = static_cast<UStringListValue*>(values.addStringListValue(this, kTarget, "target"));
  int32_t current = 0;
  // Empty slots get an item too, such as "05. ", so that the index in the list equals the slot.
  // The text counts from 1, the index from 0, and snprintf cuts names that exceed the buffer.
  for (int32_t slot = 0; slot < SamplerInstrument::kPrograms; ++slot) {
    ProgramNode* program = instrument ? instrument->programAt(slot) : nullptr;
    char text[128];
    std::snprintf(text, sizeof text, "%02d. %s", slot + 1, program ? program->nameText() : "");
    target->addItem(text);
    if (program && instrument && program == instrument->getCurrentProgram()) current = slot;
  }
  // valueChanged() returns at once while this is set, so stored switches are restored as they are
  // and do not turn each other off.
  switching = true;
  target->setValueEx(current, false);
  for (const Switch& each : kImportSwitches) {
    UValue* value = values.addBoolValue(this, each.tag, each.name);
    value->setValueEx(editor_texts::setting(kSettingsGroup, each.name, 0) ? 1 : 0, false);
  }
  switching = false;
}

VstImportDialog::~VstImportDialog() {
  // Only a press of "cancel" sets this flag. A dialog closed in another way, or never run, writes
  // its current switches back.
  if (cancelled) return;
  for (const Switch& each : kImportSwitches)
    editor_texts::storeSetting(kSettingsGroup, each.name, values.getIntByTag(each.tag));
}

void VstImportDialog::valueChanged(int32_t tag) {
  if (switching || (tag != kMerge && tag != kInsertAtTarget && tag != kUseEmpty)) return;
  // Turning a placement off leaves the others alone, so all three can be off; importMode() then
  // gives 0.
  if (values.getIntByTag(tag) == 0) return;
  // The three placements are one choice.
  switching = true;
  // With merge on, turning kUseEmpty on clears merge and kInsertAtTarget, and importMode() gives
  // 3. The flag keeps these writes from entering this method again.
  for (int32_t other : {kMerge, kInsertAtTarget, kUseEmpty})
    if (other != tag) values.setIntByTag(other, 0);
  switching = false;
}

// If several placements are on, as restored settings may leave them, the first one tested here
// wins.
int32_t VstImportDialog::importMode() {
  if (values.getIntByTag(kMerge)) return 1;
  if (values.getIntByTag(kInsertAtTarget)) return 2;
  if (values.getIntByTag(kUseEmpty)) return 3;
  return 0;
}

// The search does not stop at a match, so with several matching slots the last one stands. A node
// found in no slot leaves the target as it was.
void VstImportDialog::setTarget(ProgramNode* node) {
  for (int32_t slot = 0; instrument && slot < SamplerInstrument::kPrograms; ++slot)
    if (instrument->programAt(slot) == node) setTargetSlot(slot);
}

// A slot outside the list is ignored and the target stays.
void VstImportDialog::setTargetSlot(int32_t slot) {
  if (slot >= 0 && slot < SamplerInstrument::kPrograms) values.setIntByTag(kTarget, slot);
}

int32_t VstImportDialog::getTargetSlot() { return values.getIntByTag(kTarget); }

void VstImportDialog::setUseEmpty() { values.findValueByTag(kUseEmpty)->setValueEx(1, true); }

void VstImportDialog::setInsertAtTarget() { values.findValueByTag(kInsertAtTarget)->setValueEx(1, true); }

// ---- Key mapping ---------------------------------------------------------------------------------

namespace {
// The position in this list is the note within the octave, and the null entry ends the list.
constexpr const char* kNotes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", nullptr};
// The position, not the printed number, enters the key: "-2" is position 0, so key 60 is position
// 5, shown as "3".
constexpr const char* kOctaves[] = {"-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", nullptr};
// In the order of MappingDialog::Mode; name m belongs to tag kFirstMode + m, so the names, the
// tags and the enum must change together.
constexpr const char* kModeNames[] = {"chroma", "noteName", "noteNumber", "whiteKeys", "blackKeys", "stack", "velocity"};
}  // namespace

MappingDialog::MappingDialog(int32_t low, int32_t high, int32_t mode, bool useRoot) : EditorDialogController("mappingDialog", "Mapping") {
  values.addBoolValue(this, kOk, "ok");
  values.addBoolValue(this, kCancel, "cancel");
  values.addValue(new UStringListValue(kNotes), this, kNoteStart, "noteStart");
  values.addValue(new UStringListValue(kOctaves), this, kOctaveStart, "octaveStart");
  values.addValue(new UStringListValue(kNotes), this, kNoteEnd, "noteEnd");
  values.addValue(new UStringListValue(kOctaves), this, kOctaveEnd, "octaveEnd");
  values.addBoolValue(this, kUseRootKey, "useRootKey");
  for (int32_t m = 0; m <= kLastMode - kFirstMode; ++m) values.addBoolValue(this, kFirstMode + m, kModeNames[m]);
  switching = true;
  // A mode out of range moves to the nearest valid one: -1 becomes 0 and 9 becomes 6.
  activeMode = std::clamp(mode, 0, kLastMode - kFirstMode);
  values.setIntByTag(kFirstMode + activeMode, 1);
  values.setIntByTag(kUseRootKey, useRoot ? 1 : 0);
  switching = false;
  // Comes last because showRange() reads activeMode. A low key of -1 starts at 36, or at 37 when
  // the black keys are the mode.
  showRange(low < 0 ? 36 : low, high);
}

void MappingDialog::valueChanged(int32_t tag) {
  if (switching) return;
  if (tag >= kFirstMode && tag <= kLastMode) {
    const int32_t mode = tag - kFirstMode;
    switching = true;
    if (values.getIntByTag(tag) == 0) {
      // One mode is always on.
      values.setIntByTag(tag, 1);
    } else if (mode != activeMode) {
      // activeMode still names the previous mode here, so only that switch has to be cleared
      // before the new one is remembered.
      values.setIntByTag(kFirstMode + activeMode, 0);
      activeMode = mode;
    }
    switching = false;
    // The range is shown again because the white and black key modes may move the low key.
    showRange(lowKey(), highKey());
  } else if (tag >= kNoteStart && tag <= kOctaveEnd) {
    showRange(lowKey(), highKey());
  }
}

void MappingDialog::showRange(int32_t low, int32_t high) {
  // 131 is the last key the two lists can show: octave position 10 times 12, plus note 11.
  low = std::clamp(low, 0, 131);
  // A black key always has a white one just below it, so one step is enough: 61 becomes 60.
  if (activeMode == kWhiteKeys && editor_texts::isBlackKey(low)) --low;
  // One step up reaches a black key except from E and B, whose upper neighbour is white: 60
  // becomes 61, but 64 passes 65 and becomes 66.
  if (activeMode == kBlackKeys && !editor_texts::isBlackKey(low)) {
    ++low;
    if (!editor_texts::isBlackKey(low)) ++low;
  }
  // Tested after the low key has moved, since that can lift it above the high key. The high key
  // itself is not fitted to white or black keys.
  if (high < low) high = low;
  switching = true;
  // Key 61 becomes octave position 5 and note 1. The flag stops valueChanged() from reading a
  // range of which only some parts are written.
  values.setIntByTag(kOctaveStart, low / 12);
  values.setIntByTag(kNoteStart, low % 12);
  values.setIntByTag(kOctaveEnd, high / 12);
  values.setIntByTag(kNoteEnd, high % 12);
  switching = false;
}

int32_t MappingDialog::mappingMode() {
  for (int32_t tag = kFirstMode; tag <= kLastMode; ++tag)
    if (values.getIntByTag(tag)) return tag - kFirstMode;
  return 0;
}

bool MappingDialog::useRootKey() { return values.getIntByTag(kUseRootKey) != 0; }

// The reverse of the split in showRange(): 5 * 12 + 1 gives 61.
int32_t MappingDialog::lowKey() { return values.getIntByTag(kOctaveStart) * 12 + values.getIntByTag(kNoteStart); }

int32_t MappingDialog::highKey() { return values.getIntByTag(kOctaveEnd) * 12 + values.getIntByTag(kNoteEnd); }

// ---- About ---------------------------------------------------------------------------------------

VarnixAboutDialog::VarnixAboutDialog(const std::string& version, const std::string& additional)
    : EditorDialogController("about", "About"), version(version) {
  // Has to be set before run(), which passes it on when it makes the dialog.
  closesOnClick = true;
  values.addStringValue(this, kVersion, "version")->editText(version.c_str());
  const std::string thanks = additional.empty() ? version : std::string(30, ' ') + version + additional;
  values.addStringValue(this, kThanks, "thanks")->editText(thanks.c_str());
  // A value from 0 to 1 that starts at 1, so the tickers run as soon as dialogBuilt() finds them.
  values.addIntValue(0, 1, this, kScroll, "scroll")->setValueEx(1, false);
}

namespace {
// Walks the whole view tree. Tickers are matched by the identity of their value object, not by
// their text, and the list does not own them.
void collectTickers(UView& view, const UValue* text, std::vector<UScrollDisplay*>& out) {
  for (UView* sub : view.getSubviews()) {
    if (auto* ticker = dynamic_cast<UScrollDisplay*>(sub); ticker && ticker->getValue() == text) out.push_back(ticker);
    collectTickers(*sub, text, out);
  }
}
}  // namespace

void VarnixAboutDialog::dialogBuilt(UView& content) {
  // Pointers from an earlier run belong to views that no longer exist.
  tickers.clear();
  collectTickers(content, values.findValue("thanks"), tickers);
  followScroll();
}

void VarnixAboutDialog::valueChanged(int32_t tag) {
  if (tag == kScroll) followScroll();
}

void VarnixAboutDialog::followScroll() {
  const bool on = values.getIntByTag(kScroll) != 0;
  for (UScrollDisplay* ticker : tickers)
    if (ticker->isRunning() != on) ticker->setRunning(on);
}

void VarnixAboutDialog::show() {
  const bool shown = run();
  // The tickers went with the dialog's views.
  tickers.clear();
  if (shown) return;
  ITemplateFactory* factory = ITemplateFactory::get();
  // run() is also false when a click closed the template's dialog. The plain picture is for a skin
  // that has no template.
  if (factory && factory->hasTemplate(templateName)) return;
  // Without the template: the skin's picture at its own size, the version line across its bottom.
  UBitmap* picture = ISkinLookup::get() ? ISkinLookup::get()->findBitmap("bmAbout") : nullptr;
  // Without the picture the box is 500 by 300 and shows the version line alone.
  const int32_t width = picture ? picture->getWidth() : 500;
  const int32_t height = picture ? picture->getHeight() : 300;
  dialog = makeDialog(URectCoords{0, 0, width, height}, editor_texts::tr("About"), true, 0);
  dialog->setController(this);
  if (picture) dialog->addSubview(new UImage(URectCoords{0, 0, width, height}, picture));
  // From 12 to 2 pixels above the lower edge, widened 16 pixels downwards.
  dialog->addSubview(new ULabel(URectCoords{0, height - 12, width, height - 2 + 16}, version.c_str(), 0, 0));
  dialog->center();
  runModalDialog(*dialog);
  UModalDialog* ran = dialog;
  dialog = nullptr;
  ran->release();
}
