// UDialogController: turns a skin template into a modal dialog. It builds the template's view
// with itself as the controller (so the template's controls find their values and messages
// through it), wraps the view in a modal dialog with the standard buttons the template asks for,
// picks the default button, centres the dialog and runs it. The instrument's dialogs derive from
// it and supply values and message handling; the controller outlives the dialogs it runs.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/FValueTable.h"

class UControl;
class UIDescriptionNode;
class UModalDialog;
class UView;

class UDialogController : public FController {
  CM_CLASS_NAME_OPERATIONS(UDialogController, CmObject)

 public:
  // The template name is not copied: the caller keeps it alive. The user value goes to the
  // dialogs' views through `getUserValue`.
  explicit UDialogController(const char* templateName, int32_t userValue = 0);
  // Copies the template name, the running dialog and the user value.
  UDialogController(const UDialogController& other);
  UDialogController& operator=(const UDialogController&) = delete;
  ~UDialogController() override;
  CmObject* clone() const override { return new UDialogController(*this); }

  // Builds the template's view and runs it in a modal dialog of the style (bit 0x1 makes the
  // view's size the dialog's minimum) under the title (null: the template name, translated).
  // Answers 1 when the dialog was confirmed with OK, -1 otherwise; 0 without a template name.
  int32_t runDialog(uint32_t style, const char* title = nullptr);
  // A spare hook of two arguments for derived dialogs; none answers other than 0.
  virtual int32_t dialogHook(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    return 0;
  }
  // Closes the running dialog; nothing without one.
  virtual void closeDialog();
  // The tag of the control that becomes the default button.
  virtual int32_t defaultControlTag() { return 1; }

  // The template's view built with this controller (one reference for the caller), without a
  // dialog; null when no skin has the template.
  UView* createView();
  using FController::createView;
  // The node of the template of that name in the active skin description (borrowed), or null
  // without a name, an active wizard, a description or such a template.
  UIDescriptionNode* getTemplate() const;
  // Depth first through the view's subtrees: the first control with the tag, or null.
  static UControl* findControlByTag(UView* view, int32_t tag);

  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
  // The standard buttons report here: OK (1) and Cancel (-1) end the run with their result.
  void update(CmObject* changedObject, int32_t code) override;

  const char* getTemplateName() const { return templateName; }
  int32_t getUserValue() const { return userValue; }
  // Present only while `runDialog` runs.
  UModalDialog* getDialog() const { return dialog; }

 private:
  const char* templateName;
  UModalDialog* dialog = nullptr;
  int32_t userValue;
  int32_t result = -1;
};
