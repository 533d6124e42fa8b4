// BrowserNode, FileNode and FolderNode: what the sound browser's tree holds, and the interfaces
// its nodes answer through queryInterface (import, program category, program marker, preview).
#pragma once

#include <cstdint>

#include "browser/ProgramCategories.h"
#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FPath.h"

class BrowserNode;
class FMessage;
class ImportOptions;

// Nodes stand for one place in the browser's tree: they are never copied.
#define BROWSER_NODE_CLASS(Name, Parent) \
  CM_CLASS_NAME_OPERATIONS(Name, Parent) \
  CmObject* clone() const override { return nullptr; }

class ProgramNode;
class SamplerInstrument;
class UMenu;
class VstPath;

// Lists of import items keep a reference on each item (shared ownership).
class ImportList : public CmArray {
 public:
  ImportList() { setOwnership(kCmShared); }
};

struct IImportItem : public IUnknown {
  static constexpr GUID kInterfaceId{0x5b0e2c71, 0x9d4a, 0x4f1e, {0x8a, 0x36, 0x21, 0xc7, 0x4e, 0x90, 0x1b, 0x5d}};
  // Handles the pending items of its own kind and appends every other one to remaining.
  virtual bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) = 0;
  // How many sounds the item stands for.
  virtual int32_t itemCount() = 0;

 protected:
  ~IImportItem() = default;
};

struct IProgramCategory : public IUnknown {
  static constexpr GUID kInterfaceId{0x0f6a93d2, 0x44b8, 0x4c07, {0xb1, 0x5e, 0x7d, 0x02, 0xa9, 0x63, 0xc4, 0x18}};
  virtual bool getCategory(ProgramCategoryRef& out) = 0;
  virtual bool setCategory(const ProgramCategoryRef& pair) = 0;

 protected:
  ~IProgramCategory() = default;
};

// No operations: a node answering it stands for a program.
struct IProgramPatch : public IUnknown {
  static constexpr GUID kInterfaceId{0xc83d1f40, 0x2a67, 0x4b9c, {0x9e, 0x04, 0x5f, 0xb2, 0x7a, 0x11, 0xd8, 0x6e}};

 protected:
  ~IProgramPatch() = default;
};

namespace browser {
// What the sample info panel shows of one sample. The audio file's own instrument record is the
// engine's ::SampleInfo; this one is the browser's.
struct SampleInfo {
  uint8_t channels = 1;
  uint8_t bitsPerSample = 16;
  float sampleRate = 44100.0f;
  int32_t firstFrame = 0;
  int32_t lastFrame = 0;
  int32_t loopOn = 0;  // 1: the loop mode is 1
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  uint8_t channelSelect = 0;  // 0 all, 1 left, 2 right
  uint8_t rootKey = 36;
  uint8_t tune = 0;  // hundredths
};
}  // namespace browser

// A sample the browser shows and plays without importing it.
struct ISamplePreview : public IUnknown {
  static constexpr GUID kInterfaceId{0x71e45ab9, 0xe0c3, 0x4d52, {0xa7, 0x9b, 0x36, 0x8d, 0x0c, 0xf4, 0x25, 0xe3}};
  // True when there was a zone to ask; the record is untouched otherwise.
  virtual bool getSampleInfo(browser::SampleInfo& info) = 0;
  // Position 0..1 of the sample's frames, volume 0..1 (played at its cube), loop.
  virtual bool play(SamplerInstrument* instrument, float position, float volume, bool loop) = 0;
  // Gives back what the preview held.
  virtual void releasePreview(SamplerInstrument* instrument) = 0;

 protected:
  ~ISamplePreview() = default;
};

// How an import places its sounds; copied field by field when an import starts.
class ImportOptions : public CmObject {
 public:
  CM_DECLARE_CLASS(ImportOptions, CmObject)

  struct KeyRange {
    int32_t lowKey = 36;
    int32_t highKey = 36;
    int32_t lowVelocity = 0;
    int32_t highVelocity = 127;
  };

  ProgramNode* targetProgram = nullptr;  // null: the instrument's current program
  int32_t mappingMode = -1;
  int32_t keysPerSample = 1;
  bool useRootKey = true;
  bool merge = true;
  bool keepSourceZones = true;
  bool noDialogs = false;
  bool newFolderPerItem = false;
  KeyRange keyRange;
  SamplerInstrument* instrument = nullptr;
};

// Every pending item goes to remaining: what a node kind that imports nothing does.
void handOnAll(ImportList& pending, ImportList& remaining);

class BrowserNodeFilter;

// The browser's view filter: file-type bits (the index's type codes ORed), a category and
// sub-category (negative: any), and a version that grows by 2 with every change. The node
// filter it describes, when it has one, decides for nodes without a test of their own.
struct BrowserFilter {
  int64_t typeBits = 0;
  int16_t category = -1;
  int16_t subCategory = -1;
  int32_t version = 0;
  const BrowserNodeFilter* owner = nullptr;
};

class BrowserNode : public CmObject {
 public:
  BROWSER_NODE_CLASS(BrowserNode, CmObject)

  static constexpr int32_t kUnlisted = 2;
  static constexpr int32_t kLeaf = -2;

  explicit BrowserNode(BrowserNode* parent = nullptr, const char* name = nullptr);

  BrowserNode* getParent() const { return parent; }
  void setParent(BrowserNode* node) { parent = node; }
  const CmStr& getName() const { return name; }
  void setName(const char* text) { name = text ? text : ""; }
  int32_t getChildState() const { return childState; }
  void setChildState(int32_t state) { childState = state; }

  // Appends new nodes (one reference each, held by the list).
  virtual void populateChildren(CmArray& list) { (void)list; }
  virtual bool hasChildren() { return childState != kLeaf && childState != 0; }
  virtual bool isContainer() { return childState != kLeaf; }
  virtual FPath* getPath() { return nullptr; }
  virtual BrowserNode* getRoot() { return parent ? parent->getRoot() : this; }
  // Borrowed from the icon cache (browser/NodeIcons.h); null: the tree draws a container's folder.
  virtual CmObject* getIcon() { return nullptr; }
  virtual const char* getTypeName() { return ""; }
  virtual void getDescription(CmStr& out) { out = name; }
  virtual void buildContextMenu(UMenu& menu) { (void)menu; }
  virtual bool buildExtraMenu(UMenu& menu) {
    (void)menu;
    return false;
  }
  // Deletes from the disk what has a native path, after one question; the rest goes on to
  // remaining.
  virtual void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining);
  // The filter's own test; without a node filter every node passes.
  virtual bool passesFilter(const BrowserFilter& filter);
  virtual bool canAcceptDrop(CmObject* selection) {
    (void)selection;
    return false;
  }
  virtual bool acceptDrop(CmObject* selection) {
    (void)selection;
    return false;
  }
  virtual bool dropOnEntry() { return false; }
  // True: the node runs "Refresh" itself.
  virtual bool vetoRefresh() { return false; }
  // The node now stands for the path (a file or folder moved on the disk); false for a node
  // without a path.
  virtual bool replacePath(const FPath& newPath) {
    (void)newPath;
    return false;
  }

  // Folders (by their path) before everything else, then names without regard to case; a
  // non-node by the default order.
  int32_t compare(const CmObject* other) const override;

  // The parent chain's first node of a class, this node included.
  BrowserNode* findKind(const char* className);

 protected:
  BrowserNode* parent = nullptr;  // not owned
  CmStr name;
  int32_t childState = kUnlisted;
};

// A file of the disk or of a content archive. File-system behaviour in FileSystemNodes.cpp.
class FileNode : public BrowserNode {
 public:
  BROWSER_NODE_CLASS(FileNode, BrowserNode)

  // Keeps its own copy of the path.
  FileNode(BrowserNode* parent, const FPath* path);
  ~FileNode() override;

  FPath* getPath() override { return path; }
  // What the icon cache gives the path: its type's picture, the folder icon, the shell's icon.
  CmObject* getIcon() override;
  const char* getTypeName() override;
  // The leaf name and the size, for native files and files inside a mounted archive.
  void getDescription(CmStr& out) override;
  // That description of a path, or the name for a folder, no path or a path of another kind;
  // shared with the nodes of files that are no FileNode.
  static void describeFile(FPath* path, const CmStr& name, CmStr& out);
  // "New Folder", and for anything but a volume root "Delete from Disk" and "Rename".
  void buildContextMenu(UMenu& menu) override;
  int32_t handleMessage(FMessage& message) override;
  bool replacePath(const FPath& newPath) override;
  // The path as a stream address (native text or archive address).
  bool getPathText(CmStr& out) const;

 protected:
  FPath* path = nullptr;
};

class FolderNode : public FileNode {
 public:
  BROWSER_NODE_CLASS(FolderNode, FileNode)

  // Named by the volume-root rule when the path is a volume's root.
  FolderNode(BrowserNode* parent, const FPath* path);
  ~FolderNode() override { cmRelease(cached); }

  const char* getTypeName() override { return "Folder"; }
  // The folder's visible entries: sub-folders as folder nodes, files as the node kinds make them.
  void populateChildren(CmArray& list) override;
  // Only with Shift held; a node dragged must have a native path.
  bool canAcceptDrop(CmObject* dragged) override;
  // Copies (across volumes) or moves the selection's files and folders into this folder.
  bool acceptDrop(CmObject* selection) override;

  // The volume-root naming: the root text, with the kind text for removable and optical volumes
  // while `kindForm` is set, else with the volume label when there is one.
  void applyRootName(bool kindForm);

 protected:
  CmObject* cached = nullptr;
};

// A copy of a path of any kind (native, archive address).
FPath* clonePath(const FPath* path);
