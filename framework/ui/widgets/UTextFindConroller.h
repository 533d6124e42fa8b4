// UTextFindConroller (the name skins know it by): the controller of the find panel built from the
// skin template "FindTextDialog". It searches the editor that shows a given document, keeps a
// search history and remembers its options in a settings group; options and history reach the
// settings only through the panel's "Close" button. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/views/values/FValueTable.h"

class CmLinkedList;
class UBaseView;
class UControl;
class UStringListValue;
class UTextEditorBuffer;
class UWindow;

class UTextFindConroller : public FController {
  CM_CLASS_NAME_OPERATIONS(UTextFindConroller, FController)

 public:
  static constexpr const char* kTemplateName = "FindTextDialog";
  // The panel as the skin description language writes it, merged into a skin that lacks it.
  static const char* const kTemplate;
  static constexpr int32_t kHistoryLimit = 31;
  // Selections this long or longer are no find text.
  static constexpr int32_t kSelectionLimit = 50;
  enum Tag : int32_t { kFindText = 0, kMatchCase = 1, kMatchWholeWord = 2, kFindNext = 3, kClose = 4, kHistory = 5 };

  // The buffer is retained; `name` names the settings group.
  UTextFindConroller(UTextEditorBuffer* buffer, const char* name);
  ~UTextFindConroller() override;

  // Builds the panel from the template (the built-in one without a name) in a panel window owned
  // by `owner`; null when there is no such template.
  UBaseView* showFindPanel(UWindow* owner, const char* templateName);

  UValue* findValue(const char* name) override { return values.findValue(name); }
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;

  FValueTable& getValues() { return values; }
  UStringListValue* getHistory();
  UTextEditorBuffer* getBuffer() const { return buffer; }
  const char* getName() const { return name.text(); }

  // Depth first below `root`: the first control that takes the focus and shows `value`.
  static UControl* findFocusableControlOf(UView* root, const UValue* value);

 private:
  void search(bool fromField);
  void closePanel();

  FValueTable values;
  UTextEditorBuffer* buffer = nullptr;  // counted
  CmStr name;
  CmLinkedList* history = nullptr;  // the settings group's list
};
