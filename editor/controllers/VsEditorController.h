// VsEditorController: the base of the editor's named controllers. It owns a table of named values,
// answers the skin builder's lookups by name (values, sub-controllers, custom views, conditions),
// hears every change of its own values and writes them through to the instrument.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/views/values/FValueTable.h"

class SamplerEngine;
class SamplerInstrument;
class VarnixEditor;

// The listener face of the controller family; no controller gives it behaviour.
class VsControllerListener {
 public:
  virtual ~VsControllerListener() = default;
  virtual void listen(void* argument) { (void)argument; }
};

class VsEditorController : public CmObject, public FValueTable, public VsControllerListener {
 public:
  CM_DECLARE_CLASS(VsEditorController, CmObject)

  // The editor is borrowed: it outlives its controllers.
  explicit VsEditorController(VarnixEditor* editor = nullptr);
  // The values are cloned and bound to the copy; the editor is the same.
  VsEditorController(const VsEditorController& other);
  VsEditorController& operator=(const VsEditorController&) = delete;
  ~VsEditorController() override;

  // The family's own query after the object's operations: false throughout.
  virtual bool queryOption(int32_t which) const {
    (void)which;
    return false;
  }

  // ---- The controller face ----
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* getObject() override { return this; }
  // Named messages from the controls reach handleMessage, for both faces.
  int32_t handleMessage(FMessage& message) override { return CmObject::handleMessage(message); }
  // Exact, case-sensitive, first entry added wins.
  UValue* findValue(const char* name) override { return FValueTable::findValue(name); }

  VarnixEditor* getEditor() const { return editor; }

 protected:
  // What the controllers reach through the editor; null without one.
  SamplerInstrument* instrument() const;
  SamplerEngine* engine() const;
  // The editor's own lookups (its values, controllers and views).
  FControllerInterface* editorControls() const;
  // The editor as the object whose dependents hear its change codes.
  CmObject* editorObject() const;
  // Tells the editor of a change as the instrument does (its change codes 1000-1005).
  void notifyEditor(int32_t code) const;
  // The editor's command (category, name); false when it was not carried out.
  bool runEditorCommand(const char* category, const char* name) const;

  VarnixEditor* editor;
};
