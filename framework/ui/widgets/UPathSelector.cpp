/*
 * Keeps a path and the text shown for it in step in both directions, and lets a file selector
 * replace the path. In the view and the single-path controller an edited text reaches update(),
 * where applyText() turns it into a path and either writes it into the shared path object or puts
 * the old text back; refreshText() goes the other way. A browse press applies the typed text
 * first, then copies the selector's result into that same object, so its identity stays. The list
 * controller instead holds two parallel sequences, path objects and their texts, matched by index.
 */
#include "framework/ui/widgets/UPathSelector.h"

#include <new>
#include <string>

#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/desktop/UFileSelector.h"

namespace {

constexpr int32_t kPathFieldStyle = 0x81;
constexpr int32_t kPathBorderedFieldStyle = 0x89;
constexpr int32_t kPathLabelAlignment = 1;

// A null path reads as empty text, which is also what hasPath() takes for "no path".
std::string pathText(const FPath* path) { return path ? FNFileSystem::nativeText(*path) : std::string(); }

std::string valueText(const UValue* value) {
  if (!value) return {};
  CmStr text;
  value->toString(text);
  // The text pointer may be null, and a std::string must not be built from null.
  return text.text() ? text.text() : "";
}

// Only a different text is set: dependents hear no change that is none.
void setPathValueText(UValue* value, const std::string& text) {
  if (!value || valueText(value) == text) return;
  if (value->isKindOf("UStringValue"))
    static_cast<UStringValue*>(value)->setText(text.c_str());
  else
    value->setTextEx(text.c_str(), false);
}

// The path's own kind picks the query, so a typed text has to be given the right kind before it is
// tested. Without a file system nothing exists, and a must-exist check then rejects the text.
bool pathExists(FPath& path) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return false;
  return path.isFolder() ? files->folderExists(path) : files->exists(path);
}

// The chosen path, copied into the shared one (callers holding it see the change).
void assignPath(FNPath& target, const FPath& chosen) {
  // A native path is assigned as it is; another kind of path is rebuilt from its native text and
  // its folder or file kind.
  if (const auto* native = dynamic_cast<const FNPath*>(&chosen))
    target = *native;
  else
    target = FNPath(pathText(&chosen).c_str(), chosen.isFolder() ? FPath::kFolder : FPath::kFile);
}

// Runs a selector and answers its first result, or null when it was cancelled.
FPath* runPathSelector(UFileSelector& selector) { return selector.run() > 0 ? selector.getResult(0) : nullptr; }

// A press is a change to a number other than zero. The value's return to zero is also a change and
// must not count as a second press.
bool isPressOf(CmObject* changedObject, int32_t tag) {
  auto* pressed = dynamic_cast<UValue*>(changedObject);
  return pressed && pressed->getTag() == tag && pressed->getValue() != 0;
}

}  // namespace

// --- The path selector view -----------------------------------------------------------------

int32_t UPathSelectorView::selectorKind(int32_t flags) {
  // Flags 0x14 (file, must exist) give kOpen, 0x10 kSave, 0x04 kChooseFolder and 0
  // kChooseOrCreateFolder.
  const bool mustExist = (flags & kMustExist) != 0;
  // The whole kind field is compared, not one bit: 0x30 contains 0x10 but is still a folder kind.
  if ((flags & kKindMask) == kFileKind) return mustExist ? UFileSelector::kOpen : UFileSelector::kSave;
  return mustExist ? UFileSelector::kChooseFolder : UFileSelector::kChooseOrCreateFolder;
}

// A given value wins over a given path: the path is then made from the value's text and givenPath
// is not used.
UPathSelectorView::UPathSelectorView(const URectCoords& frame, int32_t flags, FNPath* givenPath, const char* label,
                                     const char* buttonTitle, UValue* givenValue)
    : UView(frame), selectorFlags(flags) {
  const uint16_t kind = isFileKind() ? FPath::kFile : FPath::kFolder;
  if (givenValue) {
    givenValue->addRef();
    value = givenValue;
    path = new FNPath(valueText(givenValue).c_str(), kind);
  } else {
    value = new UStringValue;
    if (givenPath) {
      givenPath->addRef();
      path = givenPath;
    } else {
      path = new FNPath(kind);
    }
  }
  // The text is set before the view becomes a dependent, so this first write does not come back
  // through update().
  refreshText();
  value->addDependent(this);

  UScheme* scheme = getScheme();
  // Without a scheme the metrics are zero and no browse button is made.
  const int32_t h = scheme ? scheme->getMetric(UScheme::kDataFieldHeight) : 0;
  const int32_t bh = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 0;
  const int32_t m = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
  // x and right bound the space left for the field. In a view 300 wide with a margin of 8, a label
  // ending at 50 moves x to 58 and a button 80 wide moves right to 212, so the field spans 58 to
  // 212.
  int32_t right = getWidth();
  int32_t x = 0, y = 0;
  if (label) {
    auto* caption = new ULabel(URectCoords{0, 0, 10, h}, label, kPathLabelAlignment, ULabel::kSizeToText);
    // The width of 10 is provisional; the label must be fitted before its right or bottom edge is
    // used below.
    caption->sizeToFit();
    addSubview(caption);
    if (flags & kLabelAbove)
      y = m / 2 + caption->getFrame().bottom;
    else
      x = m + caption->getFrame().right;
  }
  if (buttonTitle && scheme) {
    UView* made = scheme->createControl(UScheme::kTextButton, URectCoords{0, 0, 0, bh}, 0, nullptr, buttonTitle);
    browseButton = dynamic_cast<UTextButton*>(made);
    // A control that is no text button cannot serve here, so it is released and the view goes
    // without a browse button.
    if (!browseButton && made) made->release();
  }
  if (browseButton) {
    browseButton->sizeToFit(0, 0);
    const int32_t width = browseButton->getFrame().width();
    browseButton->setFrame(URectCoords{right - width, y, right, y + browseButton->getFrame().height()}, false);
    browseButton->setController(this, kBrowseTag);
    addSubview(browseButton);
    browseButton->setAttachment(kAttachRight);
    browseButton->enable(value->isEnabled());
    right = browseButton->getFrame().left - m;
  }
  int32_t top = y;
  // Centres a field lower than the button: heights 20 and 26 move it down by 3.
  if (browseButton && h < bh) top += (bh - h) / 2;
  // The field edits the view's own value, so typing arrives in update() as a change of that value.
  field = new UTextEdit(URectCoords{x, top, right, top + h}, (flags & kBorderedField) ? kPathBorderedFieldStyle : kPathFieldStyle,
                        value, "");
  field->setAlignment(UTextDisplay::kLeft);
  field->setAttachment(kAttachLeft | kAttachRight);
  addSubview(field);
}

// The copy shares the path and value with the original but clones the file types. It registers
// itself as a dependent, since the original's registration does not cover it.
UPathSelectorView::UPathSelectorView(const UPathSelectorView& other) : UView(other), selectorFlags(other.selectorFlags) {
  if ((path = other.path)) path->addRef();
  if ((value = other.value)) {
    value->addRef();
    value->addDependent(this);
  }
  if (other.fileTypes) fileTypes = static_cast<CmLinkedList*>(other.fileTypes->clone());
}

UPathSelectorView::~UPathSelectorView() {
  if (value) {
    // The value may outlive the view, so the view must leave its dependents before giving up the
    // reference.
    value->removeDependent(this);
    value->release();
  }
  if (path) path->release();
  if (fileTypes) fileTypes->release();
}

// The new path is referenced before the old one is released. Passing the current path again still
// refreshes the text, which shows a path that was altered in place.
void UPathSelectorView::setPath(FNPath* newPath) {
  if (!newPath) return;
  if (newPath != path) {
    newPath->addRef();
    if (path) path->release();
    path = newPath;
  }
  refreshText();
}

bool UPathSelectorView::hasPath() const { return !pathText(path).empty(); }

void UPathSelectorView::addFileType(const FFileType& type) {
  if (!fileTypes) {
    fileTypes = new CmLinkedList;
    // The list owns its elements, which is why a copy of the caller's type is appended rather than
    // the type itself.
    fileTypes->setOwnership(kCmOwned);
  }
  fileTypes->append(new FFileType(type));
}

void UPathSelectorView::setEnabled(bool enabled) {
  if (value) value->setEnabled(enabled);
  if (browseButton) browseButton->enable(enabled);
}

// A default-constructed view has no value and so counts as disabled.
bool UPathSelectorView::isEnabled() const { return value && value->isEnabled(); }

void UPathSelectorView::refreshText() {
  setPathValueText(value, pathText(path));
  // The view reports a change even if the text was already equal.
  changed(kChanged);
}

void UPathSelectorView::applyText() {
  if (!path || !value) return;
  // The text takes its kind from the flags, since text alone does not tell a folder from a file.
  // Without kMustExist even an empty text is accepted.
  FNPath typed(valueText(value).c_str(), isFileKind() ? FPath::kFile : FPath::kFolder);
  if (!(selectorFlags & kMustExist) || pathExists(typed))
    *path = typed;
  else
    setPathValueText(value, pathText(path));
}

void UPathSelectorView::sizeToFit(int32_t rightMargin, int32_t bottomMargin) {
  // Layout is held off while the frame changes, and the earlier state is put back so that a view
  // which already had it off keeps it off.
  const bool before = (flags & kNoAutoLayout) != 0;
  setNoAutoLayout(true);
  UView::sizeToFit(rightMargin, bottomMargin);
  setNoAutoLayout(before);
}

void UPathSelectorView::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == value && code == kChanged) {
    // The value's enabled state can change along with its text, so the button is brought into line
    // here too.
    if (browseButton) browseButton->enable(value->isEnabled());
    applyText();
    changed(kChanged);
    return;
  }
  if (code == kChanged && isPressOf(changedObject, kBrowseTag)) browse();
}

void UPathSelectorView::browse() {
  // Text still waiting in the field becomes the path before the selector is given that path.
  applyText();
  UFileSelector selector(selectorKind(selectorFlags), nullptr, fileTypes, 0, path);
  selector.setOwner(controls::windowOf(*this));
  // Our selector has no option the flag could choose.
  addRef();
  // The extra reference keeps the view alive if something handled while the selector runs drops
  // the last other one.
  if (FPath* chosen = runPathSelector(selector); chosen && path) {
    assignPath(*path, *chosen);
    refreshText();
  }
  // This may destroy the view, so no member may be touched after it.
  release();
}

// --- The path controller --------------------------------------------------------------------

UPathController::UPathController(FNPath* given) : isFolder(true) {
  // The values must exist before setPath() or refreshText() writes to pathString.
  makeValues();
  if (given) {
    setPath(given);
  } else {
    path = new FNPath(FPath::kFolder);
    refreshText();
  }
}

UPathController::UPathController(bool folder) : isFolder(folder) {
  makeValues();
  path = new FNPath(folder ? FPath::kFolder : FPath::kFile);
  refreshText();
}

UPathController::~UPathController() {
  if (path) path->release();
}

void UPathController::makeValues() {
  pathString = values.addStringValue(this, kPathStringTag, "pathString");
  values.addBoolValue(this, kBrowseTag, "browse");
}

void UPathController::setPath(FNPath* newPath) {
  // A new path also decides whether later texts are read as folders or files. Null or the current
  // path merely rewrites the text.
  if (newPath && newPath != path) {
    newPath->addRef();
    if (path) path->release();
    path = newPath;
    isFolder = newPath->isFolder();
  }
  refreshText();
}

void UPathController::refreshText() { setPathValueText(pathString, pathText(path)); }

bool UPathController::isValidPath(FPath& candidate) const { return !(checkFlags & kMustExist) || pathExists(candidate); }

void UPathController::applyText() {
  if (!path) return;
  FNPath typed(valueText(pathString).c_str(), isFolder ? FPath::kFolder : FPath::kFile);
  if (!isValidPath(typed)) {
    // A rejected text leaves the path object untouched and sends no change for it from here.
    refreshText();
    return;
  }
  *path = typed;
  path->changed(1);
}

UWindow* UPathController::ownerWindow() {
  UDesktop* desktop = UDesktop::getDesktop();
  return desktop ? desktop->findWindowByController(this) : nullptr;
}

void UPathController::update(CmObject* changedObject, int32_t code) {
  auto* changedValue = dynamic_cast<UValue*>(changedObject);
  if (!changedValue || code != 1) return;
  if (changedValue->getTag() == kPathStringTag) {
    applyText();
    if (path) path->changed(1);
    return;
  }
  if (changedValue->getTag() != kBrowseTag || changedValue->getValue() == 0) return;
  applyText();
  // Files are chosen with kOpen whatever the check flags say, unlike in the view, whose flags pick
  // the selector's kind.
  UFileSelector selector(isFolder ? UFileSelector::kChooseFolder : UFileSelector::kOpen, nullptr, path);
  selector.setOwner(ownerWindow());
  addRef();
  // The selector's result must pass the same check as typed text; a rejected one leaves path and
  // text as they were.
  if (FPath* chosen = runPathSelector(selector); chosen && path && isValidPath(*chosen)) {
    assignPath(*path, *chosen);
    refreshText();
    path->changed(1);
  }
  release();
}

// --- The path list controller ---------------------------------------------------------------

UPathListController::UPathListController() {
  values.addBoolValue(this, kAddPathTag, "addPath");
  values.addBoolValue(this, kRemovePathTag, "removePath");
  values.addStringListValue(this, kPathListTag, "pathList");
}

UPathListController::~UPathListController() {
  if (pathList) pathList->release();
}

void UPathListController::setPathList(CmContainer* list) {
  // A list altered in place is not read again by passing it a second time.
  if (list == pathList) return;
  if (list) list->addRef();
  if (pathList) pathList->release();
  pathList = list;
  auto* texts = static_cast<UStringListValue*>(values.findValue("pathList"));
  if (!texts) return;
  texts->removeAllItems();
  for (int32_t i = 0; pathList && i < pathList->count(); ++i) {
    CmObject* element = pathList->at(i);
    // An element that is no path still gets an empty text, so indexes agree: in a list of three
    // with an odd second element, index 2 means the third in both.
    texts->addItem(element && element->isKindOf("FPath") ? pathText(static_cast<FPath*>(element)).c_str() : "");
  }
  texts->changed(1);
}

bool UPathListController::containsPath(const FPath& candidate) const {
  if (!pathList) {
    // Without a list the texts are all there is to compare.
    const auto* texts = static_cast<const UStringListValue*>(const_cast<FValueTable&>(values).findValue("pathList"));
    // Compares native texts, whereas the loop below leaves equality to the path objects.
    return texts && texts->containsItem(pathText(&candidate).c_str());
  }
  for (int32_t i = 0; i < pathList->count(); ++i) {
    CmObject* element = pathList->at(i);
    if (element && element->isKindOf("FPath") && element->isEqual(&candidate)) return true;
  }
  return false;
}

void UPathListController::update(CmObject* changedObject, int32_t code) {
  if (code != 1) return;
  if (isPressOf(changedObject, kAddPathTag))
    addPath();
  else if (isPressOf(changedObject, kRemovePathTag))
    removePath();
}

void UPathListController::addPath() {
  UFileSelector selector(UFileSelector::kChooseFolder, "", nullptr);
  addRef();
  FPath* chosen = runPathSelector(selector);
  if (chosen && pathExists(*chosen)) {
    // The current folder moves even when the chosen folder is already in the list.
    if (FNFileSystem* files = FNFileSystem::instance()) files->setCurrentFolder(*chosen);
    if (!containsPath(*chosen)) {
      // A clone is stored, and its text is added at the end as well, which keeps both sequences
      // aligned.
      if (pathList) pathList->add(static_cast<CmObject*>(chosen->clone()));
      if (auto* texts = static_cast<UStringListValue*>(values.findValue("pathList"))) texts->addItem(pathText(chosen).c_str());
    }
  }
  release();
}

void UPathListController::removePath() {
  auto* texts = static_cast<UStringListValue*>(values.findValue("pathList"));
  if (!texts) return;
  const int32_t index = texts->getValue();
  // With no entry chosen, or a number past the end, nothing is removed.
  if (index < 0 || index >= texts->countItems()) return;
  texts->removeItem(index);
  // The path list may be absent or shorter than the texts, so the index is tested against it
  // separately.
  if (pathList && index < pathList->count()) pathList->removeAt(index);
}
