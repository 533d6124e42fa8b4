/*
 * Shows a header panel for a hosted VST instrument and turns the user's choices in it into calls
 * on the host. The constructor builds the menus and the tagged values; open creates the template
 * view with this object as its controller and puts it into a child window. A changed value arrives
 * at update, which passes its tag and number to choose, and from there programs are switched or
 * renamed, files read or written and flags set. refresh then reads the names back from the host,
 * with update muted meanwhile. The flags array is the caller's: it is edited in place and not
 * freed here.
 */
#include "dxi/DXiHeaderPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dxi/DxiVstHost.h"
#include "editor/VarnixEditor.h"
#include "framework/app/UMenu.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "support/VstFileStream.h"
#include "support/VstMemoryStream.h"
#include "support/VstPath.h"

namespace {

// Program names as the host buffers them: far more room than a name may take, for instruments
// that write past the VST limit.
constexpr size_t kNameRoom = 256;

// One row serves both the menu and fileOperation: item links the two, save gives the direction and
// bank tells a whole bank from one program. The table's order is the menu's order.
struct FileAction {
  int32_t item;
  const char* title;
  bool save;
  bool bank;
};
constexpr FileAction kFileActions[] = {
    {DXiHeaderPanel::kLoadInstrument, "Load Instrument", false, false},
    {DXiHeaderPanel::kSaveInstrument, "Save Instrument", true, false},
    {DXiHeaderPanel::kLoadBank, "Load Bank", false, true},
    {DXiHeaderPanel::kSaveBank, "Save Bank", true, true},
};

// Prefers the native form of the first result and falls back to its general path text. An empty
// string stands for no usable choice, and fileOperation stops on it.
std::string chosenPath(const UFileSelector& selector) {
  const FPath* path = selector.getResultCount() > 0 ? selector.getResult(0) : nullptr;
  if (!path) return {};
  char buffer[FNPath::kMaxPath];
  if (const auto* native = dynamic_cast<const FNPath*>(path); native && native->getNativePath(buffer, sizeof buffer))
    return buffer;
  CmStr text;
  return path->getPath(text) ? std::string(text.text()) : std::string();
}

// The program or bank into the file: made in memory first, so that a write the file refuses is
// seen as the failure it is.
bool writeFile(DxiVstHost& host, VstFileStream& file, bool bank) {
  VstMemoryStream made;
  if (bank)
    host.writeBank(made);
  else
    host.writeProgram(made);
  return file.writeFully(made.data(), made.size());
}
}  // namespace

DXiHeaderPanel::DXiHeaderPanel(DxiVstHost* host, uint8_t* flags) : host(host), flags(flags) {
  fileMenu = new UMenu("File");
  for (const FileAction& action : kFileActions) {
    if (action.item == kLoadBank) fileMenu->addSeparator();
    fileMenu->addItem(action.title, action.item, nullptr);
  }
  configMenu = new UMenu("DXi");
  UMenu* names = configMenu->addSubMenu("Display Sample Names");
  for (int32_t i = 0; i < kFlagCount; ++i) {
    char title[32];
    std::snprintf(title, sizeof title, "Program %d", i + 1);
    names->addItem(title, kFirstProgramFlag + i, nullptr);
  }
  names->addItem("all", kAllFlags, nullptr);
  names->addItem("none", kNoFlags, nullptr);

  values.addValue(new UMenuValue(fileMenu, true), this, kFileMenu, "fileMenu");
  values.addStringListValue(this, kProgList, "progList");
  values.addStringValue(this, kProgName, "progName");
  values.addBoolValue(this, kPrevProg, "prevProg");
  values.addBoolValue(this, kNextProg, "nextProg");
  values.addValue(new UMenuValue(configMenu, true), this, kConfigMenu, "dxiConfigMenu");
  // With no frame yet, showFlags skips nothing, so each check mark is set whatever shownFlags
  // holds.
  showFlags();
}

// The order matters: the window goes while the values still exist, and the menus are released only
// after the values made from them have been removed.
DXiHeaderPanel::~DXiHeaderPanel() {
  close();
  values.removeAllValues();
  fileMenu->release();
  configMenu->release();
}

bool DXiHeaderPanel::open(plat::ui::Hwnd parent) {
  if (frame) return true;
  ITemplateFactory* factory = ITemplateFactory::get();
  UView* view = factory ? factory->createTemplateView(kTemplateName, this, nullptr) : nullptr;
  if (!view) return false;
  const URectCoords size = view->getFrame();
  frame = new UChildWindow(parent, URectCoords{0, 0, size.width(), size.height()}, 0, kTemplateName);
  // Without a native window the frame does not let go of its own reference on closing, so it is
  // released here; the view has not been added to it yet and is released separately.
  if (!frame->getHandle()) {
    view->release();
    frame->close();
    frame->release();
    frame = nullptr;
    return false;
  }
  view->setFrame(URectCoords{0, 0, size.width(), size.height()}, false);
  frame->addSubview(view);
  refresh();
  showFlags();
  frame->show(true);
  return true;
}

void DXiHeaderPanel::close() {
  UChildWindow* closing = frame;
  // Cleared before closing, so a call that comes back during the close already finds the panel
  // without a window.
  frame = nullptr;
  // A window with a native window lets go of its own reference when it closes.
  if (closing) closing->close();
}

plat::ui::Hwnd DXiHeaderPanel::window() const { return frame ? frame->getHandle() : plat::ui::Hwnd(); }

int32_t DXiHeaderPanel::programCount() const { return host ? std::max(0, host->effect()->numPrograms) : 0; }

int32_t DXiHeaderPanel::currentProgram() const {
  return host ? static_cast<int32_t>(host->dispatch(effGetProgram)) : 0;
}

void DXiHeaderPanel::refresh() {
  if (!host) return;
  auto* list = dynamic_cast<UStringListValue*>(values.findValueByTag(kProgList));
  if (!list) return;
  // Filling the list and the name field can send changes to update, which would take them for the
  // user's choices and dispatch them to the instrument; the flag makes it return early.
  refreshing = true;
  list->removeAllItems();
  const int32_t count = programCount();
  for (int32_t i = 0; i < count; ++i) {
    char name[kNameRoom] = {};
    if (host->dispatch(effGetProgramNameIndexed, i, 0, name) == 0) {
      // Without indexed names the program is visited for its name.
      const intptr_t current = host->dispatch(effGetProgram);
      // This really switches the instrument's program, so the current one is read beforehand and
      // set again afterwards, for each name that has to be fetched this way.
      host->dispatch(effSetProgram, 0, i);
      std::memset(name, 0, sizeof name);
      host->dispatch(effGetProgramName, 0, 0, name);
      host->dispatch(effSetProgram, 0, current);
    }
    // Ends the text even when the instrument has filled all 256 bytes.
    name[kNameRoom - 1] = 0;
    list->addItem(name);
  }
  list->setValueEx(currentProgram(), false);
  char current[kNameRoom] = {};
  host->dispatch(effGetProgramName, 0, 0, current);
  current[kNameRoom - 1] = 0;
  values.setTextExByTag(kProgName, current, false);
  refreshing = false;
}

void DXiHeaderPanel::showFlags() {
  if (!flags) return;
  for (int32_t i = 0; i < kFlagCount; ++i) {
    // An item is left alone only if its flag is unchanged and the window is open.
    if (shownFlags[i] == flags[i] && frame) continue;
    shownFlags[i] = flags[i];
    if (UMenuItem* item = configMenu->findItem(kFirstProgramFlag + i)) item->setChecked(flags[i] != 0);
  }
}

void DXiHeaderPanel::update(CmObject* sender, int32_t code) {
  auto* value = sender && sender->isKindOf("UValue") ? static_cast<UValue*>(sender) : nullptr;
  if (!value) return FController::update(sender, code);
  if (refreshing) return;
  const int32_t tag = value->getTag();
  const int32_t number = value->getValue();
  // Menus and buttons act once per choice: back to rest, so that the same choice acts again.
  if (tag == kFileMenu || tag == kConfigMenu || tag == kPrevProg || tag == kNextProg) {
    // The resting value 0 is no choice. Should the reset below come back as a change, it ends
    // here; number was read before the reset, so choose still gets the chosen item.
    if (number <= 0) return;
    value->setValueEx(0, false);
  }
  choose(tag, number);
}

void DXiHeaderPanel::choose(int32_t tag, int32_t item) {
  if (!host) return;
  switch (tag) {
    case kFileMenu:
      fileOperation(item);
      break;
    case kProgList:
      // The item is the program's index as it stands, since refresh adds one entry per program, in
      // order.
      host->dispatch(effSetProgram, 0, item);
      refresh();
      break;
    case kProgName: {
      CmStr text;
      values.getTextByTag(kProgName, text);
      char name[kNameRoom] = {};
      std::snprintf(name, sizeof name, "%s", text.text() ? text.text() : "");
      host->dispatch(effSetProgramName, 0, 0, name);
      refresh();
      break;
    }
    case kPrevProg:
      stepProgram(-1);
      break;
    case kNextProg:
      stepProgram(1);
      break;
    case kConfigMenu:
      setFlags(item);
      break;
    default:
      break;
  }
}

void DXiHeaderPanel::stepProgram(int32_t by) {
  const int32_t current = currentProgram();
  // Stops at the ends without wrapping: with 16 programs, a step of 1 from 15 gives 16, is clamped
  // to 15 and sends nothing. The inner max keeps the upper bound at 0 when there are no programs,
  // as clamp needs a bound not below the lower one.
  const int32_t next = std::clamp(current + by, 0, std::max(0, programCount() - 1));
  if (next == current) return;
  host->dispatch(effSetProgram, 0, next);
  refresh();
}

void DXiHeaderPanel::setFlags(int32_t item) {
  if (!flags) return;
  if (item >= kFirstProgramFlag && item < kFirstProgramFlag + kFlagCount) {
    // A single item toggles its own flag, and a nonzero value of any size becomes 0; "all" and
    // "none" overwrite the whole array instead.
    uint8_t& flag = flags[item - kFirstProgramFlag];
    flag = flag ? 0 : 1;
  } else if (item == kAllFlags || item == kNoFlags) {
    std::memset(flags, item == kAllFlags ? 1 : 0, kFlagCount);
  } else {
    return;
  }
  showFlags();
}

void DXiHeaderPanel::fileOperation(int32_t item) {
  const auto* action = std::find_if(std::begin(kFileActions), std::end(kFileActions),
                                    [item](const FileAction& a) { return a.item == item; });
  if (action == std::end(kFileActions)) return;
  const FFileType type = action->bank ? VarnixEditor::bankFileType() : VarnixEditor::programFileType();
  auto* selector = new UFileSelector(action->save ? UFileSelector::kSave : UFileSelector::kOpen, action->title, type,
                                     nullptr);
  const int32_t chosen = selector->run();
  // Copied into a string before the selector is released, because the result belongs to the
  // selector.
  const std::string path = chosen > 0 ? chosenPath(*selector) : std::string();
  selector->release();
  if (path.empty()) return;

  const VstPath where(path.c_str());
  VstFileStream file(&where);
  bool done = false;
  if (file.open(action->save ? 2 : 1)) {
    // The instrument may ask for the file it reads or writes while it does.
    host->setChunkFilePath(path.c_str());
    if (action->save)
      done = writeFile(*host, file, action->bank);
    else
      done = action->bank ? host->readBank(file) : host->readProgram(file);
    host->setChunkFilePath("");
    file.close();
  }
  // done also stays false when the file could not be opened, so one message covers both failures.
  if (!done) {
    FAlertFromThread::show(FAlertFromThread::kNotice,
                           action->save ? "Could not save VST effect program/bank!" : "Failed to load VST effect program/bank!",
                           nullptr, nullptr, nullptr, nullptr);
    return;
  }
  // A load can change the names and the current program, so they are read again; a save leaves
  // them as shown.
  if (!action->save) refresh();
}
