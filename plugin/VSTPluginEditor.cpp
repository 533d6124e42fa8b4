// VSTPluginEditor: the host's editor calls forwarded to the framework editor, and size changes sent back.
#include "plugin/VSTPluginEditor.h"

#include "framework/ui/graphics/upper/UPluginEditor.h"
#include "framework/ui/windows/UChildWindow.h"
#include "plugin/AudioEffectX.h"

namespace {
// One value for the whole process, outside any editor object, so a mode set through one editor is
// what getKnobMode answers for all of them, including editors made later.
int16_t knobMode = 0;
}  // namespace

// After this line the framework editor is never null, which is why the forwarding methods below
// call it without a check.
VSTPluginEditor::VSTPluginEditor(AudioEffectX* plugin, UPluginEditor* frameworkEditor)
    : AEffEditor(plugin), plugin(plugin), editor(frameworkEditor ? frameworkEditor : new UPluginEditor) {}

VSTPluginEditor::~VSTPluginEditor() { editor->release(); }

bool VSTPluginEditor::getRect(ERect** out) {
  URectCoords view{};
  editor->getRect(view);
  // The casts keep only the low 16 bits, so a coordinate of 40000 would reach the host as -25536.
  rect.top = static_cast<int16_t>(view.top);
  rect.left = static_cast<int16_t>(view.left);
  rect.bottom = static_cast<int16_t>(view.bottom);
  rect.right = static_cast<int16_t>(view.right);
  if (out) *out = &rect;
  return true;
}

bool VSTPluginEditor::open(void* parentWindow) {
  systemWindow = parentWindow;
  return editor->open(parentWindow);
}

// The stored window is cleared first, so code that runs during the framework editor's close
// already finds it null.
void VSTPluginEditor::close() {
  systemWindow = nullptr;
  editor->close();
}

void VSTPluginEditor::idle() { editor->idle(); }

// Bits other than the exchanged pair pass through unchanged: modifier 5 (1 and 4) becomes 9 (1 and
// 8), while 12 stays 12 because both bits trade places.
UKeyCode VSTPluginEditor::translateKey(const VstKeyCode& key) {
  const uint8_t modifier = key.modifier;
  const uint8_t kept = modifier & static_cast<uint8_t>(~(UKeyCode::kCtrl | UKeyCode::kMeta));
  const uint8_t swapped = static_cast<uint8_t>(((modifier & 4) ? 8 : 0) | ((modifier & 8) ? 4 : 0));
  UKeyCode out;
  out.character = static_cast<uint8_t>(key.character & 0xFF);
  out.virtualKey = key.virt;
  out.modifiers = static_cast<uint8_t>(kept | swapped);
  return out;
}

bool VSTPluginEditor::onKeyDown(VstKeyCode& key) { return editor->onKeyDown(translateKey(key)); }

bool VSTPluginEditor::onKeyUp(VstKeyCode& key) { return editor->onKeyUp(translateKey(key)); }

bool VSTPluginEditor::setKnobMode(int32_t mode) {
  knobMode = static_cast<int16_t>(mode);
  return true;
}

int16_t VSTPluginEditor::getKnobMode() { return knobMode; }

bool VSTPluginEditor::onWheel(float distance) { return editor->onWheel(distance); }

void VSTPluginEditor::resizeEditor(const URectCoords& newRect) {
  const int32_t width = newRect.right - newRect.left;
  const int32_t height = newRect.bottom - newRect.top;
  UChildWindow* frame = editor->getWindow();
  char sizeWindowText[] = "sizeWindow";
  // The host is asked to resize only after it answers the capability query with a positive value.
  // A zero or negative answer, or a failed sizeWindow, falls through to setSize below.
  if (plugin && plugin->canHostDo(sizeWindowText) > 0 && plugin->sizeWindow(width, height)) {
    if (frame && frame->getNativeWindow()) frame->resizeNativeWindow(width, height);
    return;
  }
  if (frame) frame->setSize(width, height);
}
