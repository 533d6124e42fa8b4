// The browser library's answers to the editor's questions about content (EditorContent): the
// content popup's root, filter and controller and what the editor reads of their nodes. What
// only the content file system and the browser index know comes with them; until then nothing
// is mounted, indexed or made.
#pragma once

#include "editor/EditorContent.h"

// Stand-in until the sound browser subsystem is built.
// Mounts nothing and knows no content files or categories, so the editor's category menus stay
// empty, no archive is made and the content popup lists only its
// two commands.
class EditorContentStandIn : public EditorContent {
 public:
  EditorContentStandIn() = default;
  virtual ~EditorContentStandIn() = default;
  EditorContentStandIn(const EditorContentStandIn&) = delete;
  EditorContentStandIn& operator=(const EditorContentStandIn&) = delete;

  void mountContentArchives() override {}
  CmObject* retainArchiveInfoCache() override { return nullptr; }
  int32_t countContentFiles() override { return 0; }
  bool getContentFile(int32_t, CmStr&) override { return false; }
  bool findContentFileHolding(const char*, CmStr&) override { return false; }
  int32_t countCategories() override { return 0; }
  bool getCategoryName(int32_t, CmStr&) override { return false; }
  int32_t countSubCategories(int32_t) override { return 0; }
  bool getSubCategoryName(int32_t, int32_t, CmStr&) override { return false; }
  int32_t countContentCategories() override { return 0; }
  int64_t getContentCategory(int32_t) override { return 0; }
  bool locateContent() override { return false; }
  bool autoBrowse() override { return false; }
  // The drag's import items, and their import with the keyboard's options (no dialogs).
  int32_t countImportItems(UDragPack* pack, SamplerInstrument* instrument) override;
  bool importItems(UDragPack* pack, SamplerInstrument* instrument, CmObject* options) override;

  // A plain information that knows the file; its dialog takes it as it is.
  CmObject* createArchiveInfo(const char* archivePath) override;
  void getArchiveInfoText(CmObject* info, const char* field, CmStr& text) override;
  void setArchiveInfoText(CmObject* info, const char* field, const char* text) override;
  bool allowsFullInfoEditing() override { return false; }
  bool runArchiveInfoDialog(CmObject*, const char*, int32_t) override { return true; }
  CmObject* createArchive(const char*, CmStr&) override { return nullptr; }
  void addArchiveProgram(CmObject*, const char*) override {}
  bool archiveHasInfo(CmObject*) override { return false; }
  bool writeArchiveInfo(CmObject*, CmObject*) override { return false; }
  bool closeArchive(CmObject*) override { return false; }

  CmObject* createContentRoot() override;
  CmObject* createContentFilter() override;
  CmObject* createContentController(CmObject* root, CmObject* filter) override;
  void setContentFilterKey(CmObject* filter, int32_t category, int32_t subCategory) override;
  void setContentPopupOpen(bool open) override;
  int64_t getNodeCategory(CmObject* node) override;
  bool getNodeCommand(CmObject* node, CmStr& category, CmStr& name) override;
  bool getNodeLoadPath(CmObject* node, CmStr& path) override;
};
