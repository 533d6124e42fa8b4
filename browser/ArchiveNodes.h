// The content archives in the browser: the list of installed content, one program category
// across all content, one content archive and a folder inside one.
#pragma once

#include <cstdint>

#include "browser/BrowserNode.h"

class ArchiveInfo;
class ArchiveInfoCache;
class FResourceArchive;
class UBitmap;

class ArchiveCategoryNode : public BrowserNode {
 public:
  BROWSER_NODE_CLASS(ArchiveCategoryNode, BrowserNode)

  ArchiveCategoryNode(BrowserNode* parent, int64_t code);
  void populateChildren(CmArray& list) override;
  // "category." followed by the category's short name.
  CmObject* getIcon() override;
  bool passesFilter(const BrowserFilter& filter) override;
  int64_t getCode() const { return code; }

 private:
  int64_t code = 0;
};

class ArchiveFolder : public FolderNode {
 public:
  BROWSER_NODE_CLASS(ArchiveFolder, FolderNode)

  ArchiveFolder(BrowserNode* parent, const FPath* innerPath) : FolderNode(parent, innerPath) {}
  void populateChildren(CmArray& list) override;

  // The archive (a new reference) and its mount name; a folder asks its parent.
  virtual FResourceArchive* getArchive();
  virtual FPath* getInnerPath() { return path; }
  virtual const char* getMountName();
};

class ArchiveRoot : public ArchiveFolder, public IImportItem, public IProgramPatch {
 public:
  BROWSER_NODE_CLASS(ArchiveRoot, ArchiveFolder)

  // Mounts the archive at the native path.
  ArchiveRoot(BrowserNode* parent, const FPath& archivePath);
  ~ArchiveRoot() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  int32_t handleMessage(FMessage& message) override;

  void populateChildren(CmArray& list) override;
  // Mounted: the archive's own "archive-icon" picture, else the content file type's; not
  // mounted (or unmounted since by another part of the program): the broken-content icon.
  CmObject* getIcon() override;
  const char* getTypeName() override;
  void getDescription(CmStr& out) override;
  void buildContextMenu(UMenu& menu) override;
  bool buildExtraMenu(UMenu& menu) override;

  FResourceArchive* getArchive() override;
  FPath* getInnerPath() override { return nullptr; }
  const char* getMountName() override { return mountName.text(); }

  bool unmount();
  bool hasCategory(const ProgramCategoryRef& pair);
  // The archive's native path.
  FPath* getArchivePath() { return path; }

  // IImportItem: the archive's "all.fxb" is imported in its place.
  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  int32_t itemCount() override { return 1; }

 private:
  void computeName();
  // The name again, and the node relisted and redrawn in the browser when that shows it (after a
  // mount or an unmount, the user's or another part's).
  void showChange();
  ArchiveInfo* info();  // a new reference or null

  ArchiveInfoCache* cache = nullptr;
  CmStr mountName;
  // The mount went with an unmount elsewhere; the same name comes back with a mount of the same
  // archive, the user's "mount again" or another part's.
  bool mountGone = false;
  bool busy = false;
  // The archive's own icon, decoded at the first ask after each naming.
  UBitmap* ownIcon = nullptr;
  bool ownIconRead = false;
};

class ArchiveListNode : public BrowserNode {
 public:
  BROWSER_NODE_CLASS(ArchiveListNode, BrowserNode)

  // `name` is also the settings group of "showCategories".
  ArchiveListNode(BrowserNode* parent, const char* name);
  ~ArchiveListNode() override;

  int32_t handleMessage(FMessage& message) override;
  void populateChildren(CmArray& list) override;
  // The skin's content-list icon.
  CmObject* getIcon() override;
  void buildContextMenu(UMenu& menu) override;
  bool buildExtraMenu(UMenu& menu) override;

  bool showsCategories() const { return showCategories; }
  // How many times the node was listed again after a change of its own.
  int32_t refreshCount() const { return refreshes; }

 private:
  // Relists the node in the browser it is shown in.
  void refresh();
  // A root for each archive of the cache that mounts.
  void addArchiveRoots(CmArray& list);
  // Every information of the cache in the information tabs, to be read only.
  void showKnownContent();

  ArchiveInfoCache* cache = nullptr;
  bool showCategories = true;
  int32_t refreshes = 0;
};

// Whether a mount is running, process-wide (the browser's index updates wait for it).
bool isArchiveMountRunning();
// What a content archive file becomes: its root node.
BrowserNode* createArchiveRoot(BrowserNode* parent, const FPath& path);
