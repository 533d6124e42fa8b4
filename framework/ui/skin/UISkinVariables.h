// UISkinVariables: values that a skin declares itself by naming a control with a variable declaration
// instead of a controller's value: "ctrl|TYPE|..." is one value per controller, shared by that
// controller's controls and gone with the last of them; "glob|TYPE|..." is one value for the whole
// process, kept to its end. TYPE is "bool" (then the initial state, "true" for on) or "int" (then
// minimum, maximum and initial value). The whole declaration text is the variable's key.
// User-interface thread only: the registry is made on first use, without a lock.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class UValue;

class UISkinVariables : public CmObject {
  CM_DECLARE_CLASS_NAME(UISkinVariables, CmObject)

 public:
  UISkinVariables() = default;
  // A copy starts empty: the entries belong to the registry.
  UISkinVariables(const UISkinVariables& other) : CmObject(other) {}
  UISkinVariables& operator=(const UISkinVariables&) = delete;
  ~UISkinVariables() override;

  // The value of the variable, made on first use; null when the text is no valid declaration. The caller
  // gets a reference of its own. The owner matters only for "ctrl" declarations and is compared by
  // address, never retained.
  UValue* getVariable(const char* declaration, CmObject* owner);
  // Code 2 from a control variable's value (it is being destroyed) drops its entry.
  void update(CmObject* sender, int32_t code) override;

  size_t getControlCount() const { return controls.size(); }
  size_t getGlobalCount() const { return globals.size(); }

  // The registry, made by the first call.
  static UISkinVariables& instance();
  // Releases every global value and forgets every entry; the next use starts afresh. Runs at
  // process end; tests call it to start clean.
  static void releaseProcessState();

  // The value a declaration describes, with its initial state (one reference); null for no valid declaration.
  static UValue* makeValue(const char* declaration);

 private:
  struct Entry {
    CmCharString declaration;
    CmObject* owner;  // the controller of a control variable, null for a global one
    UValue* value;    // a global entry holds one reference; a control entry none
  };
  std::vector<Entry> controls;
  std::vector<Entry> globals;
};

// The builder's call: the variable of `declaration` for `owner`, or null (see UISkinVariables).
UValue* getSkinVariable(const char* declaration, CmObject* owner);
