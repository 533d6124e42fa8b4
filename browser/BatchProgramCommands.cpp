/*
 * Runs a job over many files at once: rewriting program files, giving them a category, or turning
 * picked XML files into new program files. Repair and category assignment handle a chosen node
 * directly or, when it is a folder, walk it recursively, and pass the work itself to the editor or
 * its instrument. Both gather the nodes they touched and redraw them together at the end, also
 * after a cancel. The XML conversion takes its input from a file dialog and leaves the browser
 * tree alone.
 */
#include "browser/BatchProgramCommands.h"

#include <strings.h>

#include <cstdio>
#include <new>

#include "browser/BrowserController.h"
#include "browser/BrowserNode.h"
#include "browser/FileSystemNodes.h"
#include "browser/ProgramFileNodes.h"
#include "editor/VarnixEditor.h"
#include "editor/commands/ProgressDialogReporter.h"
#include "engine/model/ProgramNode.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FRecursiveFileIterator.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

namespace {

constexpr const char* kRepairTitle = "Repair FXP Files";

bool isProgramFile(FPath& path) {
  return !path.isFolder() && sameFileType(fileTypeOfPath(path), browser_types::effectProgram());
}

// The node's native path when it is a program file or a folder.
enum class NodeKind { kOther, kProgramFile, kFolder };
// Fills text as soon as the path is native, even when the answer is then kOther; for a path that
// is not native, text stays as the caller left it.
NodeKind kindOf(BrowserNode& node, std::string& text) {
  FPath* path = node.getPath();
  if (!file_operations::isNativePath(path)) return NodeKind::kOther;
  text = FNFileSystem::nativeText(*path);
  if (FNFileSystem::instance()->folderExists(*path)) return NodeKind::kFolder;
  return isProgramFile(*path) ? NodeKind::kProgramFile : NodeKind::kOther;
}

// Walks everything below the folder: `folderMet` for each folder, `fileMet` for each program
// file, until one answers false.
template <class FolderMet, class FileMet>
void walkProgramFiles(const std::string& folder, FolderMet folderMet, FileMet fileMet) {
  auto* top = new (std::nothrow) FNPath(folder.c_str(), FPath::kFolder);
  if (!top) return;
  top->setKind(FPath::kFolder);
  FRecursiveFileIterator walk(top);
  while (FPath* entry = walk.next()) {
    const std::string text = FNFileSystem::nativeText(*entry);
    // A file of another type makes the second half false without calling fileMet, so the walk goes
    // on past it; a false from a callback ends the whole walk, not just the current folder.
    if (entry->isFolder() ? !folderMet(text) : (isProgramFile(*entry) && !fileMet(text))) return;
  }
}

void makeBackup(const std::string& file) {
  const std::string backup = BatchProgramCommands::backupPathFor(file);
  if (backup.empty()) return;
  FNPath from(file.c_str(), FPath::kFile);
  FNPath to(backup.c_str(), FPath::kFile);
  if (FPath* made = FNFileSystem::instance()->copy(from, to, nullptr)) made->release();
}

}  // namespace

BatchProgramCommands::BatchProgramCommands(BrowserController* controller, VarnixEditor& editor)
    : controller(controller), editor(editor) {}

const FFileType& BatchProgramCommands::xmlFileType() {
  static const FFileType type("Varnix XML File", ".XML", "xml", "xml", nullptr, nullptr);
  return type;
}

std::string BatchProgramCommands::backupPathFor(const std::string& file) {
  FNPath path(file.c_str(), FPath::kFile);
  const char* leaf = path.getName().text();
  if (file.empty() || !*leaf) return {};
  // Bass.fxp becomes oldBass.fxp, while OldBass.fxp and Older Keys.fxp keep their names because
  // their first three letters already match.
  if (strncasecmp(leaf, "old", 3) != 0) {
    std::string prefixed = std::string("old") + leaf;
    path.setName(prefixed.c_str());
  }
  // For a name left as it was, the path still points at the source file itself, so this step is
  // what gives the backup a name of its own.
  path.makeUnique();
  return FNFileSystem::nativeText(path);
}

namespace {
// The progress window with its Abort button.
class CancellableProgress final : public ProgressReporter {
 public:
  explicit CancellableProgress(const char* title) : window(title, &cancel, 0, false) {}
  void setRangeStart(int32_t value) override { window.setRangeStart(value); }
  void setRangeEnd(int32_t value) override { window.setRangeEnd(value); }
  void setPosition(int32_t value) override { window.setPosition(value); }
  int32_t currentStep() override { return window.currentStep(); }
  void setText(const char* text) override { window.setText(text); }
  bool cancelled() override { return window.cancelled() || cancel; }

 private:
  // Has to stay declared before the window: members are built in this order, so the flag is set to
  // false before the window receives its address, and it outlives the window on destruction.
  bool cancel = false;
  ProgressDialogReporter window;
};
}  // namespace

std::unique_ptr<ProgressReporter> BatchProgramCommands::beginProgress(const char* title) {
  return std::make_unique<CancellableProgress>(title);
}

// The list holds plain pointers without references, so the nodes must still be alive here.
void BatchProgramCommands::finish(const std::vector<BrowserNode*>& changed) {
  if (!controller || changed.empty()) return;
  for (BrowserNode* node : changed) controller->refreshNode(node);
  controller->updateTree(true);
}

void BatchProgramCommands::repairProgramFiles(CmObject* selection) {
  const int32_t answer = UAlert::ask(
      "Repair will overwrite the selected FXP files and encode them to the current format of Varnix!\nThis means "
      "that they will not be loadable in previous version of Varnix (<3.1)\nDo you want to make a copy of them or "
      "continue?",
      "Make Copy", "Continue", "Cancel");
  // 1 is Make Copy and 2 is Continue; with another answer the command ends before a progress
  // window opens or a file is touched.
  if (answer != 1 && answer != 2) return;
  const bool backup = answer == 1;
  std::unique_ptr<ProgressReporter> progress = beginProgress(kRepairTitle);
  progress->setText(kRepairTitle);
  std::vector<BrowserNode*> changed;
  auto repair = [&](const std::string& file) {
    // The copy has to come first, because the repair overwrites the file in place.
    if (backup) makeBackup(file);
    return editor.repairProgramFile(file.c_str()) == VarnixEditor::RepairResult::kRepaired;
  };
  for (BrowserNode* node : file_operations::selectedNodes(selection)) {
    if (progress->cancelled()) break;
    std::string text;
    switch (kindOf(*node, text)) {
      case NodeKind::kProgramFile:
        progress->setText(node->getName().text());
        repair(text);
        changed.push_back(node);
        break;
      case NodeKind::kFolder: {
        // The files are collected before the first one is repaired: backups are written into the
        // same folders, and a walk still running could meet them and repair them too.
        std::vector<std::string> files;
        walkProgramFiles(
            text,
            [&](const std::string& folder) {
              progress->setText(folder.c_str());
              return true;
            },
            [&](const std::string& file) {
              files.push_back(file);
              return true;
            });
        bool any = false;
        for (const std::string& file : files) {
          if (progress->cancelled()) break;
          progress->setText(file.c_str());
          // The repair stands on the left so that it runs for each file; the other way round, the
          // first success would make the rest be skipped.
          any = repair(file) || any;
        }
        if (any) changed.push_back(node);
        break;
      }
      case NodeKind::kOther:
        break;
    }
  }
  finish(changed);
}

void BatchProgramCommands::convertXmlToProgramFiles(CmObject* selection) {
  (void)selection;
  SamplerInstrument* instrument = editor.getInstrument();
  if (!instrument) return;
  UFileSelector* dialog = new (std::nothrow) UFileSelector(UFileSelector::kOpenSeveral, kRepairTitle, xmlFileType(), nullptr);
  if (!dialog) return;
  std::vector<std::string> picked;
  const int32_t count = dialog->run();
  for (int32_t i = 0; i < count; ++i)
    if (FPath* path = dialog->getResult(i)) picked.push_back(FNFileSystem::nativeText(*path));
  dialog->release();
  if (picked.empty()) return;
  auto* program = new (std::nothrow) ProgramNode(instrument->getSampleManager(), nullptr, nullptr);
  if (!program) return;
  for (const std::string& file : picked) {
    // One program object serves all picked files, so it is emptied first, or regions of the
    // previous file could end up in the next one.
    program->clear(false);
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) continue;
    long size = -1;
    if (std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
    std::rewind(in);
    bool parsed = false;
    // A failed seek leaves -1 and is turned down here like an empty file. The limit is 16777216
    // bytes, so the size also fits the 32-bit length that the reader takes.
    if (size > 0 && size <= kMaxXmlSize) {
      // Zero-filled beyond the text, so the parser meets NUL bytes at its end.
      std::vector<char> text(static_cast<size_t>(size) + 10, '\0');
      if (std::fread(text.data(), 1, static_cast<size_t>(size), in) == static_cast<size_t>(size))
        parsed = program->readBankXml(text.data(), static_cast<int32_t>(size), nullptr, 0);
    }
    std::fclose(in);
    // The reader accepts any XML document and takes what regions it finds: one without any is
    // no program description, and a program file of nothing would only clutter the folder.
    if (!parsed || (program->getZoneCount() == 0 && program->getChildCount() == 0)) continue;
    FNPath target(file.c_str(), FPath::kFile);
    target.setFileType(browser_types::effectProgram());
    target.appendTypeExtension(true);
    // Made unique last, once type and extension have settled the final name, so that an existing
    // program file beside the XML file is not overwritten.
    target.makeUnique();
    instrument->saveProgramFile(VstPath(FNFileSystem::nativeText(target).c_str()), program);
  }
  program->release();
}

void BatchProgramCommands::assignCategory(CmObject* selection, const ProgramCategoryRef& category) {
  const char* main = getCategoryName(category.category, false);
  const char* sub = getSubCategoryName(category, false);
  char title[400];
  // A missing name becomes empty text, since a null pointer must not reach %s; a title beyond 399
  // characters is cut off.
  std::snprintf(title, sizeof title, "Assigning FXP Files to Category: %s - %s", main ? main : "", sub ? sub : "");
  std::unique_ptr<ProgressReporter> progress = beginProgress(title);
  progress->setText(title);
  SamplerInstrument* instrument = editor.getInstrument();
  std::vector<BrowserNode*> changed;
  for (BrowserNode* node : file_operations::selectedNodes(selection)) {
    if (progress->cancelled()) break;
    IProgramCategory* categoryFace = nullptr;
    if (node->queryInterface(IProgramCategory::kInterfaceId, reinterpret_cast<void**>(&categoryFace)) == S_OK &&
        categoryFace) {
      progress->setText(node->getName().text());
      categoryFace->setCategory(category);
      categoryFace->release();
      changed.push_back(node);
      continue;
    }
    std::string text;
    // Left over are nodes without the interface, of which just folders are walked; the files in
    // them are written through the instrument, so without one they are passed over.
    if (kindOf(*node, text) != NodeKind::kFolder || !instrument) continue;
    bool any = false;
    walkProgramFiles(
        text,
        [&](const std::string& folder) {
          progress->setText(folder.c_str());
          return !progress->cancelled();
        },
        [&](const std::string& file) {
          if (progress->cancelled()) return false;
          progress->setText(file.c_str());
          uint16_t pair[2] = {static_cast<uint16_t>(category.category), static_cast<uint16_t>(category.subCategory)};
          // As in the repair, the call comes before the flag so that an earlier success does not
          // skip it.
          any = instrument->programFileCategory(VstPath(file.c_str()), pair, true) || any;
          return true;
        });
    if (any) changed.push_back(node);
  }
  finish(changed);
}
