// VSTPluginEditor: the host's editor calls forwarded to the framework editor, and size changes sent back.
#include "plugin/VSTPluginEditor.h"

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/platform/UController.h"
#include "plugin/AudioEffectX.h"

namespace {
int16_t knobMode = 0;
}  // namespace

VSTPluginEditor::VSTPluginEditor(AudioEffectX* plugin) : AEffEditor(plugin), plugin(plugin) {}

VSTPluginEditor::~VSTPluginEditor() = default;

bool VSTPluginEditor::getRect(ERect** out) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  getViewRect(left, top, right, bottom);
  rect.top = static_cast<int16_t>(top);
  rect.left = static_cast<int16_t>(left);
  rect.bottom = static_cast<int16_t>(bottom);
  rect.right = static_cast<int16_t>(right);
  if (out) *out = &rect;
  return true;
}

bool VSTPluginEditor::open(void* parentWindow) {
  systemWindow = parentWindow;
  return openView(parentWindow);
}

void VSTPluginEditor::close() {
  systemWindow = nullptr;
  closeView();
}

void VSTPluginEditor::idle() {
  // Inside a host the editor's idle drives the controller's pump and idle pass.
  if (UController::instance) UController::instance->editorIdle();
  idleView();
}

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

bool VSTPluginEditor::onKeyDown(VstKeyCode& key) { return keyDown(translateKey(key)); }

bool VSTPluginEditor::onKeyUp(VstKeyCode& key) { return keyUp(translateKey(key)); }

bool VSTPluginEditor::setKnobMode(int32_t mode) {
  knobMode = static_cast<int16_t>(mode);
  return true;
}

int16_t VSTPluginEditor::getKnobMode() { return knobMode; }

bool VSTPluginEditor::onWheel(float distance) { return wheel(distance); }

void VSTPluginEditor::resizeEditor(const UViewRect& newRect) {
  const int32_t width = newRect.right - newRect.left;
  const int32_t height = newRect.bottom - newRect.top;
  UWindow* frame = getFrameWindow();
  char sizeWindowText[] = "sizeWindow";
  if (plugin && plugin->canHostDo(sizeWindowText) > 0 && plugin->sizeWindow(width, height)) {
    if (frame && frame->getNativeWindow()) frame->resizeNativeWindow(width, height);
    return;
  }
  if (frame && frame->isKindOf("UChildWindow")) frame->setSize(width, height);
}
