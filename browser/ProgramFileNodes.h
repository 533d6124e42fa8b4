// The node-kind registry (which node a file of the browser becomes, by its file type) and the
// nodes of the instrument's own program material: program, bank and sample-list files and the
// programs inside them, listed from their records without loading them into the instrument.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "browser/BrowserNode.h"
#include "framework/runtime/FFileType.h"
#include "support/VstPath.h"

class ProgramNode;
class VstFileStream;
class VstPackedStreamReader;

// ---- Registry ------------------------------------------------------------------------------

using NodeCreator = std::function<BrowserNode*(BrowserNode* parent, const FPath& path)>;
using NodeFilter = std::function<bool(FPath& path)>;

// Types are equal by their four-character code and extensions; descriptions may differ.
bool sameFileType(const FFileType& a, const FFileType& b);
// The registered type the path's extension names, or the path's own (extension-only) type.
FFileType fileTypeOfPath(FPath& path);

void registerNodeKind(const FFileType& type, NodeCreator creator, NodeFilter filter);
// One new node (caller's reference) or null.
BrowserNode* createNodeForPath(BrowserNode* parent, FPath& path);
BrowserNode* createNodeForPathUnfiltered(BrowserNode* parent, FPath& path);
void collectNodeFileTypes(std::vector<FFileType>& list);
bool isPathAcceptedByNodeKind(FPath& path);
void setNoExpand(bool on);
bool isNoExpand();

// The browser's file types, registered with the file-type table once.
namespace browser_types {
const FFileType& effectBank();
const FFileType& effectProgram();
const FFileType& sampleList();
const FFileType& unknown();
const FFileType& content();
}  // namespace browser_types

// ---- Program material ------------------------------------------------------------------------

// A program file's or bank file's chunk, unpacked, with the file kept open while it is read.
class ProgramChunkStream {
 public:
  ProgramChunkStream();
  ~ProgramChunkStream();
  ProgramChunkStream(const ProgramChunkStream&) = delete;
  ProgramChunkStream& operator=(const ProgramChunkStream&) = delete;

  // The header must be a program (or bank) container of an accepted plug-in id.
  bool open(const char* pathText, bool bank);
  // The chunk's records, positioned at the chunk's start; null when not open.
  VstFileStream* records() { return content; }

 private:
  VstPath path;
  std::unique_ptr<VstFileStream> file;
  std::unique_ptr<VstPackedStreamReader> packed;
  VstFileStream* content = nullptr;
};

namespace program_scan {
// Nesting beyond this is damage: no editor makes deeper trees.
constexpr int32_t kMaxDepth = 16;
constexpr int32_t kRecordHeaderSize = 2048;
// One program record at the stream's position. With `children` its zones (last index first)
// and its sub-programs are appended to that list; with a parent and no list, the new node for
// the program is returned. The stream ends at the record's end; null/false on damage.
BrowserNode* scanRecord(VstFileStream& in, BrowserNode* parent, CmArray* children, int32_t depth, bool& ok);
// A 'Varp' marker with a positive count: its text (a folder the file's samples were saved
// relative to). The stream stays put when none follows.
bool readPathMarker(VstFileStream& in, CmStr& out);
// The bank chunk: programs listed into `children` under `parent`; the global record's 'Varp'
// text into `pathMarker`.
bool scanBank(VstFileStream& in, BrowserNode* parent, CmArray& children, CmStr& pathMarker);
}  // namespace program_scan

class VstPatchNode : public BrowserNode, public IImportItem, public IProgramPatch {
 public:
  BROWSER_NODE_CLASS(VstPatchNode, BrowserNode)

  VstPatchNode(BrowserNode* parent, const char* name, int64_t recordOffset);
  ~VstPatchNode() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  void populateChildren(CmArray& list) override;
  const char* getTypeName() override { return "Program"; }
  // The skin's program icon.
  CmObject* getIcon() override;
  // A program has no file: deleting hands the whole selection on.
  void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) override {
    (void)removed;
    handOnAll(pending, remaining);
  }

  // The stream of the file this program lies in, at the chunk's start.
  virtual bool openStream(ProgramChunkStream& stream);

  // IImportItem: the programs inside files go into the target and the programs after it.
  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  int32_t itemCount() override { return 1; }
  // The program of the record, read for the tree's instrument once and kept; null without
  // import controller or when the record does not read. With the instrument's editor open the
  // node's category is cached and the program's missing samples are looked for relative to
  // the file it was read from (a program moved with its samples finds them at their new place);
  // the zones that stay missing keep the missing-sample flag.
  ProgramNode* loadProgram();

  int64_t getRecordOffset() const { return recordOffset; }
  const ProgramCategoryRef& cachedCategory() const { return category; }
  void setCachedCategory(const ProgramCategoryRef& pair) { category = pair; }
  ProgramNode* getLoadedProgram() const { return loaded; }

 protected:
  // The category the file says for the program just read, through the program file's category
  // reader; false for nodes that have none.
  virtual bool readFileCategory(ProgramCategoryRef& out) {
    (void)out;
    return false;
  }

  ProgramNode* loaded = nullptr;
  ProgramCategoryRef category;
  int64_t recordOffset = 0;
};

class VstPatchProgramNode : public VstPatchNode, public IProgramCategory {
 public:
  BROWSER_NODE_CLASS(VstPatchProgramNode, VstPatchNode)

  using VstPatchNode::VstPatchNode;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  bool getCategory(ProgramCategoryRef& out) override;
  bool setCategory(const ProgramCategoryRef& pair) override;
};

class VstFileNode : public VstPatchNode {
 public:
  BROWSER_NODE_CLASS(VstFileNode, VstPatchNode)

  VstFileNode(BrowserNode* parent, const FPath& path);
  ~VstFileNode() override;

  FPath* getPath() override { return path; }
  const char* getTypeName() override;
  void getDescription(CmStr& out) override;
  // The icon cache's for the path: the skin's picture of the file's type, "icon." and the type's
  // extension ("icon.fxp"), so a program file shows as one rather than as a folder.
  CmObject* getIcon() override;
  // Lists through the loaded program; needs the browser controller, which has not landed.
  void populateChildren(CmArray& list) override { (void)list; }
  void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) override {
    BrowserNode::deleteNodes(pending, removed, remaining);
  }
  bool openStream(ProgramChunkStream& stream) override {
    (void)stream;
    return false;
  }
  // Program and script files go through the editor's file loader.
  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  // The file moved: its path and the text its streams open.
  bool replacePath(const FPath& newPath) override;

  const char* pathText() const { return text.textPointer(); }
  // The place the file's 'Varp' marker names (where it was saved), read when the node was
  // listed or its program loaded.
  const CmStr& savedFolder() const { return pathMarker; }
  void setSavedFolder(const CmStr& text) { pathMarker = text; }

 protected:
  FPath* path = nullptr;
  VstPath text;
  CmStr pathMarker;
};

class VstProgramNode : public VstFileNode, public IProgramCategory {
 public:
  BROWSER_NODE_CLASS(VstProgramNode, VstFileNode)

  VstProgramNode(BrowserNode* parent, const FPath& path);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  bool hasChildren() override { return !isNoExpand() && VstFileNode::hasChildren(); }
  void populateChildren(CmArray& list) override;
  const char* getTypeName() override { return "Varnix fxp"; }
  bool openStream(ProgramChunkStream& stream) override { return stream.open(pathText(), false); }

  bool getCategory(ProgramCategoryRef& out) override;
  bool setCategory(const ProgramCategoryRef& pair) override;

 protected:
  bool readFileCategory(ProgramCategoryRef& out) override;
};

class VstBankNode : public VstFileNode {
 public:
  BROWSER_NODE_CLASS(VstBankNode, VstFileNode)

  VstBankNode(BrowserNode* parent, const FPath& path);

  void populateChildren(CmArray& list) override;
  const char* getTypeName() override { return "Varnix fxb"; }
  // The bank type's own picture, wherever the file lies.
  CmObject* getIcon() override;
  // The first bank of the drop replaces the instrument's bank, and nothing else is imported.
  bool importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) override;
  bool openStream(ProgramChunkStream& stream) override { return stream.open(pathText(), true); }
};

class Tamb4ScriptNode : public VstFileNode {
 public:
  BROWSER_NODE_CLASS(Tamb4ScriptNode, VstFileNode)

  using VstFileNode::VstFileNode;
  const char* getTypeName() override { return "Tamb4/Tamb9 Script"; }
};

// Whether the file begins with the sample-list header; a file that cannot be opened counts.
bool isSampleListFile(const char* pathText);
