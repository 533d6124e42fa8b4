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
  // The content category index: the categories' names and those of their sub-categories.
  virtual int32_t countCategories() = 0;
  virtual bool getCategoryName(int32_t category, CmStr& name) = 0;
  virtual int32_t countSubCategories(int32_t category) = 0;
  virtual bool getSubCategoryName(int32_t category, int32_t subCategory, CmStr& name) = 0;
  // The content location pass and the automatic browse; false when cancelled or failed.
  virtual bool locateContent() = 0;
  virtual bool autoBrowse() = 0;
  // The import items a drag pack carries for the instrument (0 when none), and their import.
  virtual int32_t countImportItems(UDragPack* pack, SamplerInstrument* instrument) = 0;
  virtual bool importItems(UDragPack* pack, SamplerInstrument* instrument, CmObject* options) = 0;
  // The content popup: its root node, filter and controller, each counted for the caller, or null.
  virtual CmObject* createContentRoot() = 0;
  virtual CmObject* createContentFilter() = 0;
  virtual CmObject* createContentController(CmObject* root, CmObject* filter) = 0;

 protected:
  ~EditorContent() = default;
};
