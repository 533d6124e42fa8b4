// GPreference: one user-adjustable setting of the application. It knows where it lives in the
// settings store (a group and a key), how the preference editor shows it, and, for switches and
// choice lists, the "Preferences" command a key can be bound to. The manager (GPreferenceManager)
// keeps every preference in one tree of folders.
//
// GPreferenceValue owns a UValue whose changes a link function carries into the application;
// GPrefBoolValue points at an application bool, GPathPreference at an application path, and
// GPrefLink only shows a link. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/persistence/GModel.h"
#include "framework/ui/graphics/URect.h"

class FDefaults;
class FNPath;
class UPathSelectorView;
class UValue;
class UView;

// Direction 0 reads the application's state into the value, 1 applies the value to it. The
// value's tag says which preference calls.
using PrefLinkFunction = void (*)(UValue* value, int32_t direction);

class GPreference : public GModel {
  CM_DECLARE_CLASS(GPreference, GModel)

 public:
  GPreference() = default;
  explicit GPreference(const char* name) : GModel(name) {}
  GPreference(const GPreference& other) = default;

  // Puts the default back into what the editor shows.
  virtual void resetToDefault() {}
  // Takes what the editor shows over into the live setting.
  virtual void apply() {}
  // The editor's view inside the frame; the caller takes it. Null when the preference shows none.
  virtual UView* createView(const URectCoords& frame);
  // Drops what only the editor needed.
  virtual void editorClosed() {}
  // A row of its folder's page; false for a preference that is a page of its own.
  virtual bool isValue() const { return false; }
  virtual void setGroup(const char* text) { group = text ? text : ""; }
  virtual const CmStr& getGroup() const { return group; }
  virtual void setStorage(const char* storageGroup, const char* storageKey);
  // Group and key joined without a separator; false (and `out` untouched) without a key.
  virtual bool getStorageName(CmStr& out) const;
  // A name for configurations only: no settings-store entry.
  virtual void setStorageName(const char* storageKey) { setStorage(nullptr, storageKey); }
  virtual void store() {}
  virtual void load() {}

  const CmStr& getStorageGroup() const { return storageGroup; }
  const CmStr& getStorageKey() const { return storageKey; }
  bool isShownInEditor() const { return shownInEditor != 0; }
  void setShownInEditor(bool on) { shownInEditor = on ? 1 : 0; }

 protected:
  // The settings group, made when missing; null without group or key, or when the store
  // refuses (it is locked).
  FDefaults* storageDefaults() const;

 private:
  CmStr group;
  CmStr storageGroup;
  CmStr storageKey;
  uint8_t shownInEditor = 0;
};

class GPreferenceValue : public GPreference {
  CM_DECLARE_CLASS(GPreferenceValue, GPreference)

 public:
  enum Kind : int32_t {
    kSwitch = 0,
    kText = 1,
    kChoice = 2,
    kNumber = 3,
    kRange = 4,
    kTextBlock = 5,
    kAction = 6,
    kPassword = 7,
  };
  // The tags the preference observes its own values by.
  static constexpr int32_t kDefaultTag = 10000;
  static constexpr int32_t kEditTag = 20000;
  static constexpr int32_t kLabelWidth = 80;
  static constexpr int32_t kAsianLabelWidth = 120;

  // What builds the editor's control for a value preference (the editor installs it). Null
  // when none: createView then only prepares the edit value.
  using ViewBuilder = UView* (*)(GPreferenceValue& preference, const URectCoords& frame);
  static void setViewBuilder(ViewBuilder builder);
  // The width of the labels in the editor's rows.
  static int32_t getLabelWidth();
  static void setLabelWidth(int32_t width);

  // A switch named after nothing (what the class registry makes).
  GPreferenceValue();
  // Adopts the value; null makes one by kind.
  GPreferenceValue(int32_t kind, const char* name, UValue* value);
  // With a link function the value reports to the preference under the link tag and is read
  // from the application at once.
  GPreferenceValue(int32_t kind, const char* name, PrefLinkFunction link, int32_t linkTag, UValue* value);
  GPreferenceValue(const GPreferenceValue& other);
  GPreferenceValue& operator=(const GPreferenceValue&) = delete;
  ~GPreferenceValue() override;

  void update(CmObject* sender, int32_t code) override;
  // The value's form: the edit value's while the editor holds one.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  void resetToDefault() override;
  void apply() override;
  UView* createView(const URectCoords& frame) override;
  void editorClosed() override;
  bool isValue() const override { return true; }
  void setStorage(const char* storageGroup, const char* storageKey) override;
  void store() override;
  void load() override;

  // The "Preferences" command's step: a switch toggles, a choice list advances and wraps. The
  // new value, or -1 while the editor is open and for the other kinds.
  int32_t cycle();

  int32_t getKind() const { return kind; }
  UValue* getValue() const { return value; }
  UValue* getDefaultValue() const { return defaultValue; }
  UValue* getEditValue() const { return editValue; }
  PrefLinkFunction getLinkFunction() const { return link; }
  void setUnit(const char* text) { unit = text ? text : ""; }
  const CmStr& getUnit() const { return unit; }
  const CmStr& getCommandName() const { return commandName; }
  void setCommandName(const char* text) { commandName = text ? text : ""; }

 protected:
  // Reads the application's state into the value through the link function, when there is one.
  void readLink() const;
  void applyLink(UValue* target) const;

 private:
  void adopt(UValue* given);
  void takeDefault();

  UValue* defaultValue = nullptr;  // owned
  UValue* value = nullptr;         // owned
  UValue* editValue = nullptr;     // owned, only while the editor shows the preference
  int32_t kind = kSwitch;
  PrefLinkFunction link = nullptr;
  CmStr unit;
  CmStr commandName;
};

class GPrefBoolValue : public GPreferenceValue {
  CM_DECLARE_CLASS(GPrefBoolValue, GPreferenceValue)

 public:
  GPrefBoolValue() : GPrefBoolValue(nullptr, nullptr) {}
  // The variable is the application's; it must outlive the preference.
  GPrefBoolValue(const char* name, bool* variable);
  GPrefBoolValue(const GPrefBoolValue& other) = default;

  void update(CmObject* sender, int32_t code) override;
  // "State".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  UView* createView(const URectCoords& frame) override;
  void setStorage(const char* storageGroup, const char* storageKey) override;
  void store() override;
  void load() override;

  bool* getVariable() const { return variable; }

 private:
  bool* variable = nullptr;  // the application's
};

class GPathPreference : public GPreference {
  CM_DECLARE_CLASS(GPathPreference, GPreference)

 public:
  GPathPreference() : GPathPreference(nullptr, nullptr) {}
  // Holds a reference on the application's path (null makes an empty one of its own).
  GPathPreference(const char* name, FNPath* path);
  GPathPreference(const GPathPreference& other);
  GPathPreference& operator=(const GPathPreference&) = delete;
  ~GPathPreference() override;

  // The path's form: the selector's while the editor shows one.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  void resetToDefault() override;
  void apply() override;
  UView* createView(const URectCoords& frame) override;
  void editorClosed() override { selector = nullptr; }
  bool isValue() const override { return true; }
  void setStorage(const char* storageGroup, const char* storageKey) override;
  void store() override;
  void load() override;

  FNPath* getPath() const { return path; }
  FNPath* getDefaultPath() const { return defaultPath; }
  UPathSelectorView* getSelector() const { return selector; }

 private:
  FNPath* path = nullptr;                  // one reference
  FNPath* defaultPath = nullptr;           // owned
  UPathSelectorView* selector = nullptr;   // the open editor's, not counted
};

class GPrefLink : public GPreference {
  CM_DECLARE_CLASS_NAME(GPrefLink, GPreference)

 public:
  // The address is static text; it is not copied.
  GPrefLink(const char* name, const char* address) : GPreference(name), address(address) {}
  GPrefLink(const GPrefLink& other) = default;

  // A link view when there are a name and an address.
  UView* createView(const URectCoords& frame) override;
  bool isValue() const override { return true; }
  const char* getAddress() const { return address; }

 private:
  const char* address;
};
