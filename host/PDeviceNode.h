// PDeviceNode: the node of the host's device tree. A named node that is also the controller of the
// values skins bind by name, with its class ids, device name, automation switches, preset choice,
// parameters (none in this system) and observer; its binary and attribute forms; snapshots.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/IValue.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "host/FNode.h"

class CmUID;
class PDevice;
class PDeviceNode;
class PPresetBank;
class PPresetChoiceValue;
class UView;

inline constexpr GUID IID_IDeviceNode = guidFromWords(0x967572b2, 0x3aa243eb, 0xa4ecaccc, 0xa81f8205);
inline constexpr GUID IID_IDeviceNode2 = guidFromWords(0x727bca64, 0xd0ee4253, 0x89bb3b0c, 0x300eac53);

// What other components see of a node. Texts stay valid until the next call; the three shared
// buffers are per process and used on the user-interface thread only.
class IDeviceNode : public IUnknown {
 public:
  virtual const char* getClassNameText() = 0;
  virtual const char* getDeviceNameText() = 0;
  virtual int32_t countParameters() = 0;
  virtual int32_t getParameterTagAt(int32_t index) = 0;
  virtual const char* getParameterNameText(int32_t tag) = 0;
  virtual IValue* findValueFace(const char* name) = 0;
  virtual IValue* getValueFace(int32_t tag) = 0;
  virtual int32_t countChildNodes() = 0;
  virtual IDeviceNode* getChildNode(int32_t index) = 0;
  virtual const char* getPathText() = 0;
  virtual const char* getParameterValueText(int32_t tag) = 0;

 protected:
  ~IDeviceNode() = default;
};

class IDeviceNodeObserver : public IUnknown {
 public:
  virtual void valueEdited(PDeviceNode* node, UValue* value, double position) = 0;
  virtual void nodeRemoved(PDeviceNode* node) = 0;
  virtual void nodeAdded(PDeviceNode* node) = 0;
  virtual void writeEnableChanged(bool on) = 0;
  virtual void readEnableChanged(bool on) = 0;

 protected:
  ~IDeviceNodeObserver() = default;
};

// A parameter named for a snapshot, with the value to store when it has one.
class ParameterTagState : public CmObject {
  CM_DECLARE_CLASS(ParameterTagState, CmObject)

 public:
  ParameterTagState() = default;
  ParameterTagState(int32_t tag, float value, bool hasValue) : tag(tag), value(value), hasValue(hasValue) {}
  ParameterTagState(const ParameterTagState& other) = default;

  int32_t tag = -1;
  float value = 0.0f;
  bool hasValue = false;
};

// Names the parameters a snapshot captures, node by node.
class IParameterFilter {
 public:
  virtual bool isActive(PDeviceNode& node) = 0;
  virtual int32_t countTagStates(PDeviceNode& node) = 0;
  virtual void collectTagStates(CmLinkedList& list, PDeviceNode& node) = 0;

 protected:
  ~IParameterFilter() = default;
};

class PDeviceNode : public FNode {
  // Registered without a creator: a plain device node is never made by name.
  CM_DECLARE_CLASS(PDeviceNode, FNode)

 public:

  static constexpr int32_t kDeviceNameTag = 1024;
  static constexpr int32_t kWriteEnableTag = 4013;
  static constexpr int32_t kReadEnableTag = 4014;
  static constexpr uint32_t kAutomationRoot = 0x8;
  static constexpr int8_t kArchiveFormat = 2;

  // Information requests behind the parameter operations.
  enum Request : int32_t {
    kCountParameters = 0,
    kParameterTag = 1,
    kParameterName = 3,
    kParameterText = 4,
    kValueOfTag = 5,
    kValueOfName = 6,
    kHasTag = 7,
  };

  PDeviceNode();
  // A null title with a name shows the translated name.
  PDeviceNode(const char* name, const char* title, FNode* parent);
  // Copies names, switches, flags and class ids; the copy has no observer, preset or children.
  PDeviceNode(const PDeviceNode& other);
  ~PDeviceNode() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  void update(CmObject* sender, int32_t code) override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  int32_t handleMessage(FMessage& message) override;
  // The exact node name, then the first child device node showing that device name.
  FNode* findChild(const char* text) const override;
  bool addChild(FNode* node) override;
  bool removeChild(FNode* node) override;

  virtual CmObject* getRootOwner() const;
  virtual PDevice* getDevice() const;
  virtual void setDeviceName(const char* text);
  virtual const char* getDeviceName() const { return deviceName.getString().text(); }
  virtual int32_t countClassIds() const { return classIds.count(); }
  virtual CmUID* getClassId(int32_t index) const;
  virtual bool getParameterName(int32_t tag, CmStr& out);
  virtual bool getParameterNameAt(int32_t index, CmStr& out);
  virtual bool getParameterText(int32_t tag, CmStr& out);
  virtual bool hasParameter(int32_t tag);
  virtual bool getParameterTagAt(int32_t index, int32_t& tag);
  virtual UValue* findValueByTag(int32_t tag);
  virtual void setParameterValue(int32_t tag, int32_t number);
  virtual int32_t getParameterValue(int32_t tag);
  virtual void portsReopened() {}
  virtual void valueEdited(UValue* value, double position);
  virtual void setParameterNormalized(int32_t tag, float position);
  virtual bool setWriteEnable(bool on, bool stopAtRoots);
  virtual bool isWriteEnabled() const { return writeEnable.getValue() > writeEnable.getMin(); }
  virtual UValue* getWriteEnableValue();
  virtual bool setReadEnable(bool on, bool stopAtRoots);
  virtual bool isReadEnabled() const { return readEnable.getValue() > readEnable.getMin(); }
  virtual UValue* getReadEnableValue();
  virtual void setObserver(IDeviceNodeObserver* newObserver);
  virtual PPresetBank* getPresetBank(CmObject* hint) {
    (void)hint;
    return nullptr;
  }
  virtual bool takeSnapshot(FAttributes& snapshot, IParameterFilter* filter);
  virtual bool restoreSnapshot(FAttributes& snapshot);
  virtual bool beforePresetApply(int32_t index, CmObject* extra) {
    (void)index;
    (void)extra;
    return true;
  }
  virtual bool afterPresetApply(int32_t index, CmObject* extra) {
    (void)index;
    (void)extra;
    return true;
  }
  virtual PPresetChoiceValue* getPresetValue();
  virtual int32_t presetBrowserHint() const { return 0; }
  virtual PDeviceNode* getPresetNode(CmObject* hint) {
    (void)hint;
    return nullptr;
  }
  virtual UView* createEditor(int32_t kind);
  // Devices of this system describe no parameters: every request answers 0.
  virtual intptr_t requestInfo(int32_t code, int32_t argument, const char* extra) {
    (void)code;
    (void)argument;
    (void)extra;
    return 0;
  }

  // The controller face's lookups.
  UValue* findValue(const char* name);
  // The skin's element "Presets" of class "PresetChoice": a preset choice control of this node.
  UView* createPresetChoice(CmObject* description);
  bool hasFeature(const char* name);
  FControllerInterface* getController() { return &controllerFace; }
  IDeviceNode* getNodeInterface() { return &nodeFace; }

  // The observer of this node or of its nearest device-node ancestor that has one.
  IDeviceNodeObserver* findObserver() const;
  const CmCharString& getNodeClassName() const { return className; }
  void setNodeClassName(const char* text) { className.assign(text); }
  uint32_t getNodeFlags() const { return nodeFlags; }
  void setNodeFlags(uint32_t flags) { nodeFlags = flags; }
  void addNodeFlags(uint32_t flags) { nodeFlags |= flags; }
  bool hasNodeFlags(uint32_t flags) const { return (nodeFlags & flags) == flags; }
  UStringValue& getDeviceNameValue() { return deviceName; }
  // Takes its own reference.
  bool addClassId(CmUID* id);
  void setModified(bool on) { modified = on; }
  // This node or any descendant.
  bool isModified() const;
  void clearModified();

 private:
  class ControllerFace final : public FControllerInterface {
   public:
    explicit ControllerFace(PDeviceNode& owner) : owner(owner) {}
    CmObject* getObject() override { return &owner; }
    UValue* findValue(const char* name) override { return owner.findValue(name); }
    bool testCondition(const char* name) override { return owner.hasFeature(name); }
    UView* createView(CmObject* node, void* extra) override {
      (void)extra;
      return owner.createPresetChoice(node);
    }

   private:
    PDeviceNode& owner;
  };

  class NodeFace final : public IDeviceNode {
   public:
    explicit NodeFace(PDeviceNode& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    const char* getClassNameText() override { return owner.className.text(); }
    const char* getDeviceNameText() override { return owner.getDeviceName(); }
    int32_t countParameters() override;
    int32_t getParameterTagAt(int32_t index) override;
    const char* getParameterNameText(int32_t tag) override;
    IValue* findValueFace(const char* name) override;
    IValue* getValueFace(int32_t tag) override;
    int32_t countChildNodes() override { return owner.countChildren(); }
    IDeviceNode* getChildNode(int32_t index) override;
    const char* getPathText() override;
    const char* getParameterValueText(int32_t tag) override;

   private:
    PDeviceNode& owner;
  };

  // The node an address at the start of `name` names, with `rest` after it; null when it names none.
  PDeviceNode* resolveAddress(const char* name, const char*& rest);
  bool hasClassId(const CmUID& id) const;
  void applyEnableChange(UValue& value, bool writeSwitch);
  bool setSwitch(int32_t tag, bool on, bool stopAtRoots);
  void bindOwnValues();
  bool makePresetValue(int32_t index);

  ControllerFace controllerFace{*this};
  NodeFace nodeFace{*this};
  UStringValue deviceName;
  CmCharString className;
  IDeviceNodeObserver* observer = nullptr;
  UValue writeEnable;
  UValue readEnable;
  uint32_t nodeFlags = 0;
  PPresetChoiceValue* presetValue = nullptr;
  CmLinkedList classIds;
  bool modified = false;
};
