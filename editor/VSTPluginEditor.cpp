// VSTPluginEditor: the host's editor calls turned into the framework editor's, keys in the
// framework's form, and size changes sent back to the host.
#include "editor/VSTPluginEditor.h"

#include "framework/ui/windows/UChildWindow.h"
#include "plugin/AudioEffectX.h"

namespace {
int16_t knobMode = 0;
}  // namespace

VSTPluginEditor::VSTPluginEditor(AudioEffectX* plugin) : AEffEditor(plugin), plugin(plugin) {
  // The question sits in a local array because the host query is given a writable text.
  char question[] = "QuillmarkRewireSlaveMode";
  if (plugin && plugin->canHostDo(question) != 0) mode.store(kDeviceMode, std::memory_order_relaxed);
}

VSTPluginEditor::~VSTPluginEditor() = default;

bool VSTPluginEditor::getRect(ERect** out) {
  URectCoords view{};
  getRect(view);
  editorRect.top = static_cast<int16_t>(view.top);
  editorRect.left = static_cast<int16_t>(view.left);
  editorRect.bottom = static_cast<int16_t>(view.bottom);
  editorRect.right = static_cast<int16_t>(view.right);
  // A null out still refreshes the record and answers true.
  if (out) *out = &editorRect;
  return true;
}

bool VSTPluginEditor::open(void* parentWindow) {
  if (getWindow()) return false;
  // Stored before openEditor runs, so an overriding openEditor can already read the parent.
  systemWindow = parentWindow;
  const bool opened = openEditor(parentWindow);
  // A window that did not open leaves the editor closed for the host as well.
  if (!opened && !getWindow()) systemWindow = nullptr;
  return opened;
}

void VSTPluginEditor::close() {
  systemWindow = nullptr;
  closeEditor();
}

// The qualified call matters: a plain open would come back to the override above, which calls
// openEditor again, without end.
bool VSTPluginEditor::openEditor(void* parentWindow) { return UPluginEditor::open(parentWindow); }

void VSTPluginEditor::closeEditor() { UPluginEditor::close(); }

void VSTPluginEditor::idle() { UPluginEditor::idle(); }

UKeyCode VSTPluginEditor::translateKey(const VstKeyCode& key) {
  const uint8_t modifier = key.modifier;
  const uint8_t kept = modifier & static_cast<uint8_t>(~(UKeyCode::kCtrl | UKeyCode::kMeta));
  // Bits 4 and 8 trade places while the others stay: 5 (1 and 4) becomes 9 (1 and 8), and 12 stays
  // 12.
  const uint8_t swapped = static_cast<uint8_t>(((modifier & 4) ? 8 : 0) | ((modifier & 8) ? 4 : 0));
  UKeyCode out;
  out.character = static_cast<uint8_t>(key.character & 0xFF);
  out.virtualKey = key.virt;
  out.modifiers = static_cast<uint8_t>(kept | swapped);
  return out;
}

bool VSTPluginEditor::onKeyDown(VstKeyCode& key) { return static_cast<UPluginEditor&>(*this).onKeyDown(translateKey(key)); }

bool VSTPluginEditor::onKeyUp(VstKeyCode& key) { return static_cast<UPluginEditor&>(*this).onKeyUp(translateKey(key)); }

bool VSTPluginEditor::setKnobMode(int32_t newMode) {
  knobMode = static_cast<int16_t>(newMode);
  return true;
}

int16_t VSTPluginEditor::getKnobMode() { return knobMode; }

bool VSTPluginEditor::onWheel(float distance) { return UPluginEditor::onWheel(distance); }

void VSTPluginEditor::resizeEditor(const URectCoords& newRect) {
  // Only the size counts, not the position: a rectangle from 10, 20 to 410, 320 asks for 400 by
  // 300.
  const int32_t width = newRect.right - newRect.left;
  const int32_t height = newRect.bottom - newRect.top;
  UChildWindow* frame = getWindow();
  char sizeWindowText[] = "sizeWindow";
  // The host is asked to resize only if it claims to be able to. If it then refuses, control falls
  // through to setSize, so the frame takes the new size in either case.
  if (plugin && plugin->canHostDo(sizeWindowText) > 0 && plugin->sizeWindow(width, height)) {
    // The host has already sized its window here; the frame's native window follows only if it
    // exists.
    if (frame && frame->getNativeWindow()) frame->resizeNativeWindow(width, height);
    return;
  }
  if (frame) frame->setSize(width, height);
}
