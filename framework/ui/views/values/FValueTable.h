// Controllers and their value tables: the controller interface through which skins and controls
// find values and sub-controllers by name, the counted controller base, the table of named values,
// the named sub-controller list and the value group that switches values together.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FAttributes;
class FDefaults;
class FMessage;
class UView;
class UValue;
class UValueProxy;

class FControllerInterface {
 public:
  virtual ~FControllerInterface() = default;
  virtual void retain() {}
  // Answers the count left where there is one (the same slot as a counted object's release).
  virtual uint32_t release() { return 1; }
  virtual CmObject* getObject() { return nullptr; }
  virtual int32_t handleMessage(FMessage& message) {
    (void)message;
    return 0;
  }
  virtual UValue* findValue(const char* name) = 0;
  virtual bool testCondition(const char* name) {
    (void)name;
    return false;
  }
  virtual FControllerInterface* findController(const char* name) {
    (void)name;
    return nullptr;
  }
  // `node` is the skin's description node of the view.
  virtual UView* createView(CmObject* node, void* extra) {
    (void)node;
    (void)extra;
    return nullptr;
  }
  virtual UView* viewCreated(UView* view, CmObject* node) {
    (void)node;
    return view;
  }
  virtual void viewReady(UView* view, CmObject* node) {
    (void)view;
    (void)node;
  }
  virtual void* getExtension() { return nullptr; }
};

// The counted controller base; the count lives in the CmObject face.
class FController : public FControllerInterface, public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(FController, CmObject)
  CmObject* clone() const override { return nullptr; }  // controllers are not copied

  FController() = default;
  FController(const FController&) = delete;
  FController& operator=(const FController&) = delete;

  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* getObject() override { return this; }
  int32_t handleMessage(FMessage& message) override { return CmObject::handleMessage(message); }
};

class FValueTable : public FControllerInterface {
 public:
  FValueTable() = default;
  FValueTable(const FValueTable& other);  // clones every value
  FValueTable& operator=(const FValueTable&) = delete;
  ~FValueTable() override;

  UValue* findValue(const char* name) override;
  virtual UValue* findValueByTag(int32_t tag);

  // The table takes over the caller's reference. With a controller the value is bound to it (not
  // owned); without one only the tag is set.
  UValue* addValue(UValue* value, CmObject* controller, int32_t tag, const char* name);
  UValue* appendValue(UValue* value, const char* name);
  UValue* addBoolValue(CmObject* controller, int32_t tag, const char* name);
  UValue* addStringValue(CmObject* controller, int32_t tag, const char* name);
  UValue* addStringListValue(CmObject* controller, int32_t tag, const char* name);
  UValue* addProxyValue(CmObject* controller, int32_t tag, const char* name);
  UValue* addAliasValue(CmObject* controller, int32_t tag, const char* name);
  UValue* addIntValue(int32_t min, int32_t max, CmObject* controller, int32_t tag, const char* name);
  UValue* addIntDefValue(int32_t min, int32_t max, int32_t fallback, CmObject* controller, int32_t tag,
                         const char* name);
  UValue* addFloatValue(float min, float max, CmObject* controller, int32_t tag, const char* name);
  UValue* addFloatDefValue(float min, float max, float fallback, CmObject* controller, int32_t tag,
                           const char* name);

  int32_t countValues() const { return static_cast<int32_t>(values.size()); }
  UValue* getValueAt(int32_t index) const;
  int32_t indexOf(const UValue* value) const;
  void removeAllValues();
  UValueProxy* findProxyByTag(int32_t tag);
  const char* getNameAt(int32_t index) const;  // null when empty
  const char* getNameOf(const UValue* value) const;  // null when absent, "" when empty
  const char* getNameByTag(int32_t tag) const;
  void enableAll(bool state);

  int32_t getIntByTag(int32_t tag);
  int32_t getIntByName(const char* name);
  void setIntByTag(int32_t tag, int32_t number);
  void setIntByName(const char* name, int32_t number);
  void changeIntByTag(int32_t tag, int32_t number);
  void changeIntByName(const char* name, int32_t number);
  void toggleByTag(int32_t tag);
  void toggleByName(const char* name);
  float getNormalizedByTag(int32_t tag);
  void setNormalizedByTag(int32_t tag, float position);
  float getFloatByTag(int32_t tag);    // -1 without a float value
  float getFloatByName(const char* name);  // 0 without a float value
  void setFloatByTag(int32_t tag, float number);
  void setFloatByName(const char* name, float number);
  void setStringByTag(int32_t tag, const char* text);
  void setStringByName(const char* name, const char* text);
  void enableByTag(int32_t tag, bool state);
  void enableByName(const char* name, bool state);
  void getTextByTag(int32_t tag, CmStr& text);
  void getTextByName(const char* name, CmStr& text);
  void setTextByTag(int32_t tag, const char* text);
  void setTextByName(const char* name, const char* text);
  void setTextExByTag(int32_t tag, const char* text, bool tellController);

  // Settings: texts as strings, floats as floats, everything else as integers, each under its
  // name in the table unless a key is given. Loading tells the controller of every value loaded.
  bool storeValue(FDefaults& group, UValue* value, const char* key = nullptr);
  bool storeValue(FAttributes& attributes, UValue* value, const char* key = nullptr);
  bool loadValue(FDefaults& group, UValue* value, const char* key = nullptr);
  bool loadValue(FAttributes& attributes, UValue* value, const char* key = nullptr);
  bool loadValueByName(FDefaults& group, const char* name, const char* key = nullptr);
  void storeAllValues(FDefaults& group);
  void storeAllValues(FAttributes& attributes);
  // Stops at the first missing key (false).
  bool loadAllValues(FDefaults& group);
  // Skips missing keys.
  bool loadAllValues(FAttributes& attributes);

 private:
  const char* keyFor(const UValue* value, const char* key) const;

  std::vector<UValue*> values;  // owned
  std::vector<CmStr> names;
};

class FControllerEntry : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FControllerEntry, CmObject)

  FControllerEntry() = default;
  FControllerEntry(const char* name, FControllerInterface* controller);
  FControllerEntry(const FControllerEntry& other);
  ~FControllerEntry() override;

  const CmStr& getName() const { return name; }
  FControllerInterface* getController() const { return controller; }

 private:
  CmStr name;
  FControllerInterface* controller = nullptr;
};

class FControllerList : public FControllerInterface {
 public:
  FControllerList() = default;
  FControllerList(const FControllerList&) = delete;
  FControllerList& operator=(const FControllerList&) = delete;
  ~FControllerList() override;

  int32_t handleMessage(FMessage& message) override;
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
  FControllerInterface* findController(const char* name) override;

  FControllerInterface* addController(const char* name, FControllerInterface* controller);
  void removeController(FControllerInterface* controller);
  void setDottedPaths(bool state) { dottedPaths = state; }
  int32_t countControllers() const { return static_cast<int32_t>(entries.size()); }
  // The controller of the entry at the index (in the order added), or null.
  FControllerInterface* controllerAt(int32_t index) const {
    return index >= 0 && index < countControllers() ? entries[static_cast<size_t>(index)]->getController() : nullptr;
  }

 private:
  FControllerInterface* findEntry(const char* name) const;

  std::vector<FControllerEntry*> entries;  // owned
  bool dottedPaths = false;
  bool broadcasting = false;
};

class UValueGroup {
 public:
  void addValue(UValue* value);  // not counted
  void addValues(FValueTable& table);
  void setEnabledAll(bool state);
  void restoreEnabled();
  int32_t countValues() const { return static_cast<int32_t>(values.size()); }

 private:
  std::vector<UValue*> values;
  std::vector<bool> switched;
  bool lastState = false;
};
