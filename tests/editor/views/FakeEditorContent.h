// A content seam for editor tests, installed while it lives: the content files it is given, and
// nothing else (no categories, archives or imports); tests override what they need.
#pragma once

#include <string>
#include <vector>

#include "editor/EditorContent.h"

// Puts itself in as the current content seam on construction and hands the place back to the
// earlier one on destruction, so nested fakes must end in reverse order of their creation. File
// queries read a list that tests fill directly, while the other overrides answer with zero, false,
// null or -1, or do nothing. A test derives from it and replaces just the answers it depends on.
class FakeEditorContent : public EditorContent {
 public:
  FakeEditorContent() { previous = EditorContent::install(this); }
  ~FakeEditorContent() { EditorContent::install(previous); }
  // A copy would hold the same previous seam and its destructor would install that one a second
  // time, while the original still lives.
  FakeEditorContent(const FakeEditorContent&) = delete;
  FakeEditorContent& operator=(const FakeEditorContent&) = delete;

  void mountContentArchives() override {}
  CmObject* retainArchiveInfoCache() override { return nullptr; }
  int32_t countContentFiles() override { return static_cast<int32_t>(files.size()); }
  // Valid indices run from 0 to the count less one: with two files, 1 succeeds, while -1 and 2
  // return false and leave path untouched. The bound comes from the virtual count, so a subclass
  // that overrides it must not report more than files holds.
  bool getContentFile(int32_t index, CmStr& path) override {
    if (index < 0 || index >= countContentFiles()) return false;
    path = CmStr(files[static_cast<size_t>(index)].c_str());
    return true;
  }
  int32_t countCategories() override { return 0; }
  bool getCategoryName(int32_t, CmStr&) override { return false; }
  int32_t countSubCategories(int32_t) override { return 0; }
  bool getSubCategoryName(int32_t, int32_t, CmStr&) override { return false; }
  bool locateContent() override { return false; }
  bool autoBrowse() override { return false; }
  int32_t countImportItems(UDragPack*, SamplerInstrument*) override { return 0; }
  bool importItems(UDragPack*, SamplerInstrument*, CmObject*) override { return false; }
  bool findContentFileHolding(const char*, CmStr&) override { return false; }
  int32_t countContentCategories() override { return 0; }
  int64_t getContentCategory(int32_t) override { return 0; }
  CmObject* createArchiveInfo(const char*) override { return nullptr; }
  // Leaves the text as the caller passed it.
  void getArchiveInfoText(CmObject*, const char*, CmStr&) override {}
  void setArchiveInfoText(CmObject*, const char*, const char*) override {}
  bool allowsFullInfoEditing() override { return false; }
  bool runArchiveInfoDialog(CmObject*, const char*, int32_t) override { return false; }
  CmObject* createArchive(const char*, CmStr&) override { return nullptr; }
  void addArchiveProgram(CmObject*, const char*) override {}
  bool archiveHasInfo(CmObject*) override { return false; }
  bool writeArchiveInfo(CmObject*, CmObject*) override { return false; }
  bool closeArchive(CmObject*) override { return false; }
  CmObject* createContentRoot() override { return nullptr; }
  CmObject* createContentFilter() override { return nullptr; }
  CmObject* createContentController(CmObject*, CmObject*) override { return nullptr; }
  void setContentFilterKey(CmObject*, int32_t, int32_t) override {}
  void setContentPopupOpen(bool) override {}
  int64_t getNodeCategory(CmObject*) override { return -1; }
  bool getNodeCommand(CmObject*, CmStr&, CmStr&) override { return false; }
  bool getNodeLoadPath(CmObject*, CmStr&) override { return false; }


  // Read afresh on each query, so changes show at once.
  std::vector<std::string> files;

 private:
  // Not owned, just reinstalled.
  EditorContent* previous = nullptr;
};
