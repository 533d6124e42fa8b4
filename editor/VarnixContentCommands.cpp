// Content files: the programs saved with their samples as a content file (an archive described by
// its information), and the content popup from which a row's program-load button picks a sound.
#include <cstdio>
#include <string>
#include <vector>

#include "editor/EditorContent.h"
#include "editor/VarnixEditor.h"
#include "editor/commands/ContentPopupSelector.h"
#include "editor/commands/EditorCommandTexts.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

namespace {

// Key for storing and loading the dialog's last folder. Both calls in askContentFileName have to
// use the same one, or the stored folder is not found again.
constexpr const char* kExportFolder = "exportArchive";

FFileType contentType() { return FFileType("VarnixPlayer Content File", "VXB", "vxb", "vxb", nullptr, nullptr); }

// The content file's name from a save dialog that starts in the folder used last, which it
// remembers; empty when cancelled.
std::string askContentFileName(const char* title) {
  FNPath start;
  start.setKind(FPath::kFolder);
  const bool known = start.loadDefaultPath(kExportFolder);
  CmRef<UFileSelector> selector(
      new UFileSelector(UFileSelector::kSave, editor_texts::tr(title), contentType(), known ? &start : nullptr));
  char text[FNPath::kMaxPath] = {};
  auto* chosen = selector->run() > 0 ? dynamic_cast<FNPath*>(selector->getResult(0)) : nullptr;
  // A cancelled dialog, a result that is no path and a path without text all end in the same empty
  // string, which saveContentFile takes as a cancel.
  if (!chosen || !chosen->getNativePath(text, sizeof text) || !text[0]) return {};
  // The path is raised by one level before it is stored, so the next dialog starts in the folder
  // and not at the file chosen now.
  FNPath folder(text, FPath::kFile);
  folder.ascend();
  folder.storeDefaultPath(kExportFolder);
  return text;
}

}  // namespace

// Goes depth-first through the node's zones and then its children, and calls visit for a zone when
// the content can name a content file that holds its sample. Zones without a sample path are
// passed over; a null node or missing content visits nothing.
void VarnixEditor::forEachForeignSample(ProgramNode* node, const std::function<void(Zone&, const char*)>& visit) {
  EditorContent* content = EditorContent::get();
  if (!node || !content) return;
  for (int32_t z = 0; z < node->getZoneCount(); ++z) {
    Zone* zone = node->zoneAt(z);
    // A fresh holder for each zone: the text handed to visit ends with this pass of the loop, so a
    // visitor that keeps the name has to copy it, as countForeignSamples does.
    CmStr holder;
    if (zone && zone->samplePath && !zone->samplePath->isEmpty() &&
        content->findContentFileHolding(zone->samplePath->textPointer(), holder))
      visit(*zone, holder.text());
  }
  for (int32_t c = 0; c < node->getChildCount(); ++c) forEachForeignSample(node->childAt(c), visit);
}

// Counts zones, not distinct samples, while each holding file is listed once: zones held by A, A
// and B give 3 and the list A, B. Names are added to what contentFiles already contains.
int32_t VarnixEditor::countForeignSamples(ProgramNode* node, std::vector<std::string>& contentFiles) {
  int32_t count = 0;
  forEachForeignSample(node, [&](Zone&, const char* holder) {
    ++count;
    bool listed = false;
    for (const std::string& known : contentFiles) listed = listed || known == holder;
    if (!listed) contentFiles.emplace_back(holder);
  });
  return count;
}

bool VarnixEditor::saveContentFile(bool sixteenOnly) {
  EditorContent* content = EditorContent::get();
  if (!instrument || !content) return false;
  const char* title =
      sixteenOnly ? "Save VarnixPlayer Content File (only 16 CH Programs)..." : "Save VarnixPlayer Content File...";
  const std::string file = askContentFileName(title);
  if (file.empty()) return false;
  std::vector<std::string> dependencies;
  const int32_t foreign = countForeignSamples(instrument->getRootNode(), dependencies);
  if (foreign > 0) {
    char warning[1024];
    std::snprintf(warning, sizeof warning,
                  editor_texts::tr("Warning: You are trying to create a VarnixPlayer Content File which requires %d "
                                   "Sample(s) of other Content File(s). These Samples cannot be exported! Do you want "
                                   "to continue?\n\nDependencies: "),
                  static_cast<int>(foreign));
    std::string text = warning;
    for (const std::string& name : dependencies) text += "\n" + name;
    // Only the first button, answer 1, goes on. The archive has not been created yet, so a cancel
    // here leaves nothing to clear away.
    if (editor_texts::askText3(text.c_str(), "Ok", "Cancel", nullptr) != 1) return false;
  }
  CmRef<CmObject> info(content->createArchiveInfo(file.c_str()));
  if (info) {
    CmStr comment;
    content->getArchiveInfoText(info.get(), "Comment", comment);
    // The default text goes in before the dialog runs, so the user sees it there and can change
    // it; a comment that already exists is kept.
    if (comment.isEmpty()) {
      char made[64];
      std::snprintf(made, sizeof made, "Created with VarnixPlayer %d", 3);
      content->setArchiveInfoText(info.get(), "Comment", made);
    }
  }
  const int32_t mode = content->allowsFullInfoEditing() ? 3 : 1;
  if (!content->runArchiveInfoDialog(info.get(), editor_texts::tr(title), mode)) return false;
  CmStr target;
  // createArchive also fills target, the path that exportBank is given below.
  CmRef<CmObject> archive(content->createArchive(file.c_str(), target));
  if (!archive) {
    editor_texts::notifyWithName("Cannot create Content File %s!", editor_texts::fileNameOf(file));
    return false;
  }
  // While the bank is exported, the callback enters each reported program in the archive by name,
  // so the archive has to stay open until exportBank returns.
  const bool exported = exportBank(kBankFolder, !sixteenOnly, true, target.text(),
                                   [&](const std::string& program, ProgramNode*) {
                                     content->addArchiveProgram(archive.get(), program.c_str());
                                   });
  // The information is written while the archive is still open, and only if the archive has none
  // yet.
  if (info && !content->archiveHasInfo(archive.get())) content->writeArchiveInfo(archive.get(), info.get());
  // Closing comes before the possible removal below, because some platforms refuse to delete a
  // file that is still open.
  content->closeArchive(archive.get());
  // A content file without programs is no content file.
  if (!exported) std::remove(file.c_str());
  return exported;
}

// Null comes back without a popup being shown when there is no content or when build refuses;
// otherwise the answer is what track returns.
CmObject* VarnixEditor::selectContent(const UPointCoords& where, const ContentPopupSelector::Key* filterKey,
                                      const ContentPopupSelector::Key* preferred) {
  EditorContent* content = EditorContent::get();
  if (!content) return nullptr;
  ContentPopupSelector popup(*content);
  if (!popup.build(where, filterKey, preferred)) return nullptr;
  return popup.track();
}
