// The text editor's ready-made containers: a document window and a floating panel that each hold
// one editor filling them, and a modal dialog with an editor and OK and Cancel buttons.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/widgets/UTextEditor.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UPanel.h"

// What the window and the panel share: the editor as first subview, the font and the document
// comparison by which callers find the window already editing a document.
template <typename Base>
class UTextEditorHolder : public Base {
 public:
  static constexpr uint32_t kWindowStyle = 0x30FB;

  // The editor fills the window, follows all four sides and takes the focus.
  UTextEditorHolder(const URectCoords& frame, const char* title, UTextEditorBuffer* buffer, int32_t editorStyle,
                    const UFont* font);
  UTextEditorHolder(const UTextEditorHolder& other) : Base(other) {}

  // The first subview when it is an editor.
  UTextEditorView* getEditor() const;
  void setFont(const UFont& font);
  // "ModelCompare": 1 when "Model" is the shown document.
  int32_t handleMessage(FMessage& message) override;

 protected:
  void addEditor(UTextEditorBuffer* buffer, int32_t editorStyle, const UFont* font);
};

class UTextEditorWindow : public UTextEditorHolder<UDocWindow> {
  CM_DECLARE_CLASS_NAME(UTextEditorWindow, UDocWindow)

 public:
  UTextEditorWindow(const URectCoords& frame, const char* title, UTextEditorBuffer* buffer, int32_t editorStyle,
                    const UFont* font);
  UTextEditorWindow(const UTextEditorWindow& other) = default;
};

class UTextEditorPanel : public UTextEditorHolder<UPanel> {
  CM_DECLARE_CLASS_NAME(UTextEditorPanel, UPanel)

 public:
  // A white background behind the editor.
  UTextEditorPanel(const URectCoords& frame, const char* title, UTextEditorBuffer* buffer, int32_t editorStyle,
                   const UFont* font);
  UTextEditorPanel(const UTextEditorPanel& other) = default;
};

class UTextEditorDialog : public UModalDialog {
  CM_DECLARE_CLASS_NAME(UTextEditorDialog, UModalDialog)

 public:
  static constexpr uint32_t kDialogStyle = 0x1001;
  static constexpr int32_t kOkTag = 1;
  static constexpr int32_t kCancelTag = -1;
  static constexpr int32_t kMinimumWidth = 200;
  static constexpr int32_t kMinimumHeight = 150;

  UTextEditorDialog(const URectCoords& frame, const char* title, int32_t editorStyle);
  UTextEditorDialog(const UTextEditorDialog& other);

  // Stored, and shown while the dialog is open.
  void setText(const char* text);
  void setFont(const UFont& newFont);
  // While open the editor's text is read first; afterwards the text last read or set.
  const char* getText();
  bool isCancelled() const { return cancelled; }
  UTextEditorView* getEditor() const { return editor; }

  void attached(UView* parent) override;
  void detached(UView* parent) override;
  // OK and Cancel: the editor hears it lost the focus (and commits if it should), then the dialog
  // closes; only OK clears the cancelled flag.
  void update(CmObject* changedObject, int32_t code) override;

 private:
  UTextEditorView* editor = nullptr;  // in the view tree
  UFont font;
  CmStr text;
  bool cancelled = true;
};

// Runs an editor dialog of `size` titled `title` on `text`; true, and the edited text in `text`,
// unless it was cancelled. Controls that edit their text in a dialog call it.
bool runTextEditorDialog(const URectCoords& size, const char* title, const UFont& font, CmStr& text);
