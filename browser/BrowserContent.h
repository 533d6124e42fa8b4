// BrowserContent: the browser library's answers to the editor's questions about content
// (EditorContent): the content archives it mounts through the content file system, the archive
// information cache, the mounted content files and the one holding a path, the category tables
// and the content category index of the browser index, the content location and the automatic
// browse, the archive information and its dialog, the content files the editor makes, and the
// content popup's root, filter and controller with what the editor reads of their nodes.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/EditorContent.h"

class ArchiveInfo;

class BrowserContent : public EditorContent {
 public:
  BrowserContent() = default;
  virtual ~BrowserContent();
  BrowserContent(const BrowserContent&) = delete;
  BrowserContent& operator=(const BrowserContent&) = delete;

  void mountContentArchives() override;
  CmObject* retainArchiveInfoCache() override;
  int32_t countContentFiles() override;
  bool getContentFile(int32_t index, CmStr& path) override;
  // The holder's FriendlyName (else its ShortName, else its file's name).
  bool findContentFileHolding(const char* path, CmStr& contentFile) override;
  int32_t countCategories() override;
  bool getCategoryName(int32_t category, CmStr& name) override;
  int32_t countSubCategories(int32_t category) override;
  bool getSubCategoryName(int32_t category, int32_t subCategory, CmStr& name) override;
  // Read from the browser index when counted; the codes are then taken from that reading.
  int32_t countContentCategories() override;
  int64_t getContentCategory(int32_t index) override;
  bool locateContent() override;
  bool autoBrowse() override;
  // The drag's import items, and their import with the keyboard's options (no dialogs).
  int32_t countImportItems(UDragPack* pack, SamplerInstrument* instrument) override;
  bool importItems(UDragPack* pack, SamplerInstrument* instrument, CmObject* options) override;

  // A new information for the file with a fresh GUID, and the file's name without its extension
  // as FriendlyName and ShortName: a content file made with it mounts again. Kept until the
  // file's archive is made, which takes its GUID as the mount name.
  CmObject* createArchiveInfo(const char* archivePath) override;
  void getArchiveInfoText(CmObject* info, const char* field, CmStr& text) override;
  void setArchiveInfoText(CmObject* info, const char* field, const char* text) override;
  // The user makes his own content files: every field is his.
  bool allowsFullInfoEditing() override { return true; }
  bool runArchiveInfoDialog(CmObject* info, const char* title, int32_t mode) override;
  // The archive is mounted for writing under the GUID of the file's information (else its
  // name): the programs written into it name their samples by the addresses a mount of the
  // finished file answers. `target` is its root's address.
  CmObject* createArchive(const char* archivePath, CmStr& target) override;
  void addArchiveProgram(CmObject* archive, const char* programFile) override;
  bool archiveHasInfo(CmObject* archive) override;
  bool writeArchiveInfo(CmObject* archive, CmObject* info) override;
  // Writes the category index of the programs entered, then builds the file by unmounting it.
  bool closeArchive(CmObject* archive) override;

  CmObject* createFileBrowser(SamplerInstrument* instrument, const char* settingsName) override;
  CmObject* createContentRoot() override;
  CmObject* createContentFilter() override;
  CmObject* createContentController(CmObject* root, CmObject* filter) override;
  void setContentFilterKey(CmObject* filter, int32_t category, int32_t subCategory) override;
  void setContentPopupOpen(bool open) override;
  int64_t getNodeCategory(CmObject* node) override;
  bool getNodeCommand(CmObject* node, CmStr& category, CmStr& name) override;
  bool getNodeLoadPath(CmObject* node, CmStr& path) override;

  // Lets go of an information whose content file was never made (the library stops).
  void forgetProposedInfo();

 private:
  // References on the infos of the mounted content files that have a file.
  static std::vector<ArchiveInfo*> mountedContent();

  std::vector<int64_t> contentCategories;
  ArchiveInfo* proposedInfo = nullptr;  // one reference, while a content file is being made
};

// The content location: the user picks content files in the file dialog "Locate VarnixPlayer
// Content..."; each is mounted for reading. True when any was picked; with `updateIndex` the
// browser index then takes in the archives it lacks.
bool locateContentFiles(bool updateIndex);
