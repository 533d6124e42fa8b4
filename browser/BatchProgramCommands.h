// The file browser's commands over many program files at once: "Repair FXP Files" rewrites the
// selected program files (and those below selected folders) in the current format, "Convert XML
// Files to FXP Files" turns programs in the bank XML form into program files, and "Assign to
// Category" writes a category into selected programs and the program files below selected folders.
// None reports a single file's failure; a progress window's cancel stops the repair and the
// category run before the next file. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/ProgramCategories.h"

class BrowserController;
class BrowserNode;
class CmObject;
class FFileType;
class FPath;
class ProgressReporter;
class VarnixEditor;

class BatchProgramCommands {
 public:
  // The XML conversion reads whole files; larger ones are no program description.
  static constexpr int64_t kMaxXmlSize = 16 * 1024 * 1024;

  // The changed nodes are refreshed in the controller's tree (none without one).
  BatchProgramCommands(BrowserController* controller, VarnixEditor& editor);
  virtual ~BatchProgramCommands() = default;
  BatchProgramCommands(const BatchProgramCommands&) = delete;
  BatchProgramCommands& operator=(const BatchProgramCommands&) = delete;

  // The selection is a container of nodes, or one node.
  void repairProgramFiles(CmObject* selection);
  void convertXmlToProgramFiles(CmObject* selection);
  void assignCategory(CmObject* selection, const ProgramCategoryRef& category);

  // The name a backup copy of the file gets: "old" in front unless the name begins with it
  // (in any case), made unique in the file's folder. Empty when the path is no native path.
  static std::string backupPathFor(const std::string& file);
  // "Varnix XML File", extension "xml".
  static const FFileType& xmlFileType();

 protected:
  // The progress window of a run, its cancel button watched.
  virtual std::unique_ptr<ProgressReporter> beginProgress(const char* title);

 private:
  void finish(const std::vector<BrowserNode*>& changed);

  BrowserController* controller;
  VarnixEditor& editor;
};
