// VsEditorController: the base of the editor's named controllers. It owns a table of named
// values, answers the skin builder's lookups by name, gets every change of its own values
// (update) and, when it listens to the editor, the editor's change codes, and writes the changes
// through to the instrument.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/views/values/FValueTable.h"

class FMessage;
class SamplerEngine;
class SamplerInstrument;
class UValue;
class UView;
class VarnixEditor;

// The controllers' listener face; no controller of the family gives it behaviour.
class VsEditorListener {
 public:
  virtual ~VsEditorListener() = default;
  virtual void listen(void* argument) { (void)argument; }
};

class VsEditorController : public CmObject, public FValueTable, public VsEditorListener {
 public:
  CM_CLASS_NAME_OPERATIONS(VsEditorController, CmObject)
  // A copy made by the copy constructor.
  CmObject* clone() const override;

  // Stores the editor (not retained: it outlives its controllers); adds no values.
  explicit VsEditorController(VarnixEditor* editor);
  // Clones the values and binds the clones to the copy; shares the editor.
  VsEditorController(const VsEditorController& other);
  VsEditorController& operator=(const VsEditorController&) = delete;
  ~VsEditorController() override;

  // Answers false in every controller of the family.
  virtual bool query(void* argument);

  // ---- The controller face ----
  void retain() override;
  uint32_t release() override;
  CmObject* getObject() override;
  // The CmObject face and the controller face share one message handler.
  int32_t handleMessage(FMessage& message) override;
  // Exact, case-sensitive; the first entry of that name in table order; empty names never match.
  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  UView* createView(CmObject* node, void* extra) override;
  UView* viewCreated(UView* view, CmObject* node) override;
  void viewReady(UView* view, CmObject* node) override;
  void* getExtension() override;
  UValue* findValueByTag(int32_t tag) override;

  VarnixEditor* getEditor() const { return editor; }
  SamplerInstrument* getInstrument() const;
  SamplerEngine* getEngine() const;

 protected:
  // The editor's own lookups (its values, controllers and views); null without an editor.
  FControllerInterface* editorControls() const;
  // The editor as the object whose dependents hear its change codes; null without an editor.
  CmObject* editorObject() const;
  // Tells the editor of a change as the instrument does (its change codes 1000-1005).
  void notifyEditor(int32_t code) const;
  // The editor's command (category, name); false when it was not carried out.
  bool runEditorCommand(const char* category, const char* name) const;

  VarnixEditor* editor;
};
