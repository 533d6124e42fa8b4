// EditorContent: what the editor asks of the sound browser and its content archives. The browser
// library installs its implementation when it starts; without one the editor mounts nothing and
// shows no categories.
#pragma once

#include <cstdint>

class CmObject;
class CmStr;
class SamplerInstrument;
class UDragPack;

class EditorContent {
 public:
  // The installed one, or null.
  static EditorContent* get();
  // Null removes it; answers the one installed before. The caller keeps it alive while installed.
  static EditorContent* install(EditorContent* content);

  // Mounts the content archives that the archive information cache lists; once per process.
  virtual void mountContentArchives() = 0;
  // A counted reference to the archive information cache (the caller releases it), or null.
  virtual CmObject* retainArchiveInfoCache() = 0;
  // The mounted content files.
  virtual int32_t countContentFiles() = 0;
  virtual bool getContentFile(int32_t index, CmStr& path) = 0;
  // The content file whose archive holds the path (a sample's, say): its name; false when the
  // path lies in no mounted content file.
  virtual bool findContentFileHolding(const char* path, CmStr& contentFile) = 0;
  // The program categories' names and those of their sub-categories.
  virtual int32_t countCategories() = 0;
  virtual bool getCategoryName(int32_t category, CmStr& name) = 0;
  virtual int32_t countSubCategories(int32_t category) = 0;
  virtual bool getSubCategoryName(int32_t category, int32_t subCategory, CmStr& name) = 0;
  // The content category index: the codes (category × 65536 + sub-category) of the programs
  // that lie in content files, ascending.
  virtual int32_t countContentCategories() = 0;
  virtual int64_t getContentCategory(int32_t index) = 0;
  // The content location pass and the automatic browse; false when cancelled or failed.
  virtual bool locateContent() = 0;
  virtual bool autoBrowse() = 0;
  // The import items a drag pack carries for the instrument (0 when none), and their import.
  virtual int32_t countImportItems(UDragPack* pack, SamplerInstrument* instrument) = 0;
  virtual bool importItems(UDragPack* pack, SamplerInstrument* instrument, CmObject* options) = 0;

  // ---- Making a content file ----
  // A new archive information for the file, with the content file system's defaults (counted
  // for the caller), or null.
  virtual CmObject* createArchiveInfo(const char* archivePath) = 0;
  // One text of an information by its field name ("FriendlyName", "Comment", ...).
  virtual void getArchiveInfoText(CmObject* info, const char* field, CmStr& text) = 0;
  virtual void setArchiveInfoText(CmObject* info, const char* field, const char* text) = 0;
  // Whether the content file system lets the user edit an information in full.
  virtual bool allowsFullInfoEditing() = 0;
  // The information's dialog (mode 3 full editing, 1 otherwise); true when confirmed.
  virtual bool runArchiveInfoDialog(CmObject* info, const char* title, int32_t mode) = 0;
  // A new, empty archive under the file's name (counted for the caller), and the address of its
  // root folder in `target`, where the files go that it is to hold; null when none was made.
  virtual CmObject* createArchive(const char* archivePath, CmStr& target) = 0;
  // Enters a program file written into the archive into its program list.
  virtual void addArchiveProgram(CmObject* archive, const char* programFile) = 0;
  virtual bool archiveHasInfo(CmObject* archive) = 0;
  virtual bool writeArchiveInfo(CmObject* archive, CmObject* info) = 0;
  // Builds the archive's file from what it was given and closes it; false when that failed.
  virtual bool closeArchive(CmObject* archive) = 0;

  // ---- The Browser page ----
  // The file browser over the instrument (settings under the name), counted for the caller;
  // null where no browser is built in.
  virtual CmObject* createFileBrowser(SamplerInstrument* instrument, const char* settingsName) {
    (void)instrument;
    (void)settingsName;
    return nullptr;
  }

  // ---- The content popup ----
  // Its root node, filter and controller, each counted for the caller, or null.
  virtual CmObject* createContentRoot() = 0;
  virtual CmObject* createContentFilter() = 0;
  virtual CmObject* createContentController(CmObject* root, CmObject* filter) = 0;
  // Restricts the filter to a category and sub-category (-1: any); the filter tells its
  // dependents.
  virtual void setContentFilterKey(CmObject* filter, int32_t category, int32_t subCategory) = 0;
  // While the popup is open, program files are picked whole: they list no programs of their own.
  virtual void setContentPopupOpen(bool open) = 0;
  // What the editor reads of the popup's nodes: the code of a category node (-1 for any other
  // node), the command of a command node, and the file a node loads (for a content file, the
  // bank of all its programs).
  virtual int64_t getNodeCategory(CmObject* node) = 0;
  virtual bool getNodeCommand(CmObject* node, CmStr& category, CmStr& name) = 0;
  virtual bool getNodeLoadPath(CmObject* node, CmStr& path) = 0;

 protected:
  ~EditorContent() = default;
};
