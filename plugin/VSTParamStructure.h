// VSTParamStructure: the VST parameter-structure XML ("VSTParametersStructure" with value types,
// parameters, groups and templates, or "VSTPluginProperties" with categories) read into a
// document tree, with parameter ids evaluated as expressions over group bindings.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FStream;
class FPath;

// One node of the document. Kinds: 0 root or plain element, 1 nested structure, 2 Param,
// 3 Group, 4 Template, 5 ValueType, 6 Entry, 7 Category.
class VSTParamNode : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(VSTParamNode, CmObject)
  enum Kind : int32_t { kPlain = 0, kStructure = 1, kParam = 2, kGroup = 3, kTemplate = 4, kValueType = 5,
                        kEntry = 6, kCategory = 7 };

  explicit VSTParamNode(int32_t kind = kPlain, const char* name = nullptr);
  VSTParamNode(const VSTParamNode& other);
  ~VSTParamNode() override;

  int32_t getKind() const { return kind; }
  const CmStr& getName() const { return name; }
  VSTParamNode* getParent() const { return parent; }
  int32_t countChildren() const { return static_cast<int32_t>(children.size()); }
  VSTParamNode* childAt(int32_t index) const;
  void addChild(VSTParamNode* child);  // takes the reference

  // Param
  CmStr id, label, typeName;
  std::vector<CmStr> shortNames;
  int32_t typeKind = -1;  // -1 none, 0 "switch", 1 a value type's name
  int32_t numberOfStates = 0;
  float defaultValue = -1.0f;
  // Group
  CmStr templateName;
  std::vector<std::pair<CmStr, CmStr>> bindings;  // variable, expression
  // Entry
  float minimum = -1.0f, maximum = -1.0f;
  bool maximumInclusive = false;
  // Category
  uint32_t categoryMasks[2] = {0, 0};

 private:
  int32_t kind;
  CmStr name;
  VSTParamNode* parent = nullptr;
  std::vector<VSTParamNode*> children;  // referenced
};

// A named value type: its entries' ranges and names.
class VSTValueType : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(VSTValueType, CmObject)
  struct Entry {
    CmStr name;
    float minimum = -1.0f, maximum = -1.0f;
    bool maximumInclusive = false;
  };

  VSTValueType() = default;
  explicit VSTValueType(const VSTParamNode& valueType);
  VSTValueType(const VSTValueType& other) = default;

  const char* getName() const { return name.text(); }
  // The first entry whose range holds the value, cut to length - 1 characters.
  bool getEntryName(float value, char* text, int32_t length) const;
  bool getEntryValue(const char* entryName, float* out) const;
  int32_t countEntries() const { return static_cast<int32_t>(entries.size()); }

 private:
  CmStr name;
  std::vector<Entry> entries;
};

// What a walk reports to its caller.
class IVSTParamClient {
 public:
  virtual ~IVSTParamClient() = default;
  virtual void param(VSTParamNode* node, int32_t id, VSTValueType* valueType, void* context) = 0;
  // The context for the group's members.
  virtual void* group(VSTParamNode* node, VSTParamNode* templateNode, void* context) = 0;
  virtual void message(const char* text) = 0;
};

class VSTParamStructure : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(VSTParamStructure, CmObject)
  // Deeper documents are refused, so walking them stays within the stack.
  static constexpr int32_t kMaxDepth = 200;

  VSTParamStructure() = default;
  // Shares the root.
  VSTParamStructure(const VSTParamStructure& other);
  ~VSTParamStructure() override;

  bool parse(FStream& stream);
  bool parseText(const char* text, int32_t length);
  // Through the process file system.
  bool loadFile(FPath& path);
  VSTParamNode* getRoot() const { return root; }
  const CmStr& getErrorText() const { return errorText; }
  // Depth first from the root: the first node of the kind (and the name, when given).
  VSTParamNode* findNode(const char* name, int32_t kind) const;
  void getCategoryMasks(uint32_t* first, uint32_t* second) const;
  // False without a root.
  bool walk(IVSTParamClient* client, void* context);
  // The param's id with the bindings now in force; -1 when it neither evaluates nor reads as a
  // decimal.
  int32_t evaluateId(const VSTParamNode& param);

  // Used by the id evaluation.
  bool evaluateVariable(const char* name, class CmVariant& out);

 private:
  void walkChildren(VSTParamNode* node, void* context);
  void walkInside(VSTParamNode* node, void* context);
  VSTValueType* valueTypeFor(VSTParamNode* param);

  VSTParamNode* root = nullptr;
  std::vector<std::pair<CmStr, CmStr>> bindings;  // in force during a walk, outer groups first
  std::vector<std::string> evaluating;            // variables being evaluated
  CmStr errorText;
  IVSTParamClient* client = nullptr;
  bool visited = false;
  int32_t walkDepth = 0;
  // The templates being walked on the way down to the current node.
  std::vector<const VSTParamNode*> expanding;
  std::vector<VSTValueType*> valueTypes;  // made on first use, one per ValueType node
  std::vector<const VSTParamNode*> valueTypeNodes;
};

// The library's own "VSTXML" resources, embedded at build time: the text of the resource with
// that id (1 for -1) of this library; false when it has none. Other modules hold none here.
bool readVstXmlResource(const void* module, int32_t id, const char** data, int32_t* size);
// A library's resource 1 read without loading foreign code: no library is loaded, so this fails.
bool readVstXmlFromLibrary(const char* path, const char** data, int32_t* size);

// The parameter-structure service, made by class id through the component registry: loads a
// document beside a library (or, were foreign code loaded, from its resource) and walks it.
class VSTParamStructureService final : public IUnknown {
 public:
  VSTParamStructureService() = default;
  VSTParamStructureService(const VSTParamStructureService&) = delete;
  VSTParamStructureService& operator=(const VSTParamStructureService&) = delete;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  // E_INVALIDARG for no path or an object that is no native path; 0 when loaded, 1 when not.
  HRESULT load(CmObject* path);
  // 1 without a document; 0 after the walk.
  HRESULT walk(IVSTParamClient* client, void* context);

 private:
  ~VSTParamStructureService();
  std::atomic<uint32_t> references{1};
  VSTParamStructure* document = nullptr;
};
