#include "host/app/VstPlugEditorWind.h"

#include <cstdio>
#include <string>

#include "framework/app/UApplication.h"
#include "framework/app/UMenuBar.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/VstPlugHost.h"
#include "host/app/PendrelApplication.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {
bool slaveModeOn = false;

CmObject* newUnboundEditorWindow() { return new (std::nothrow) VstPlugEditorWind(URectCoords{}, nullptr, nullptr); }

const char* editorText(const char* key) { return ITranslator::get().translate(key); }
}  // namespace

CM_CLASS_INFO_RECORD(VstPlugEditorWind, CmObject, &newUnboundEditorWindow, 0)

VstPlugEditorWind::VstPlugEditorWind(const URectCoords& frame, VstPlug* shown, const char* name)
    : UDocWindow(frame, kStyle, name), plug(shown) {
  setWantsIdle(true);
  char product[256] = {};
  if (plug && plug->dispatch(effGetProductString, 0, 0, product) == 1) setTitle(product);
}

VstPlugEditorWind::~VstPlugEditorWind() = default;

bool VstPlugEditorWind::registerChildClass() {
  ui::WindowClass windowClass;
  windowClass.name = kChildClass;
  windowClass.proc = &ui::defWindowProc;
  // A native window of its own, so that the plug-in's own window layer can put its editor in it.
  windowClass.style = ui::CS_NATIVECHILD;
  windowClass.background = ui::getSysColor(ui::COLOR_BTNFACE);
  // Refused when the layer has it already; a layer that ended took its classes with it.
  return ui::registerClass(windowClass);
}

void VstPlugEditorWind::unregisterChildClass() { ui::unregisterClass(kChildClass); }

void VstPlugEditorWind::setSlaveMode(bool on) { slaveModeOn = on; }

bool VstPlugEditorWind::openEditor(VstPlug& plug) {
  if (auto* open = static_cast<VstPlugEditorWind*>(plug.getEditorWindow())) {
    if (open->isMinimized()) open->minimize(false);
    open->toFront();
    return true;
  }
  ERect* rect = nullptr;
  plug.dispatch(effEditGetRect, 0, 0, &rect);
  if (!rect) return false;
  const int32_t width = rect->right - rect->left;
  const int32_t height = rect->bottom - rect->top;
  const int32_t index = plug.getLoadedIndex();
  const URectCoords frame{20 + 20 * index, 50 + 20 * index, 20 + 20 * index + width, 50 + 20 * index + height};
  auto* window = new VstPlugEditorWind(frame, &plug, plug.getName().c_str());
  if (!window->getHandle()) {
    window->release();
    return false;
  }
  plug.setEditorWindow(window);
  // With a menu bar in every document window, the window grows by what the bar takes from its
  // client area, so that the editor keeps its full size. The bar comes before the child, whose
  // native window the layer places below the bar as it is made.
  UController* controller = UController::instance;
  UApplication* application = UApplication::instance;
  if (controller && controller->getMode() == UController::kApplicationMode && application) {
    if (UMenuBar* bar = application->getMenuBar()) {
      ui::Rect before;
      ui::getClientRect(window->getHandle(), before);
      bar->detach();
      bar->attach(window);
      window->setMenuBar(bar);
      ui::Rect after;
      ui::getClientRect(window->getHandle(), after);
      const int32_t taken = before.height() - after.height();
      if (taken > 0) window->setSize(UPointCoords{width, height + taken});
    }
  }
  registerChildClass();
  const ui::Hwnd child = ui::createWindowEx(0, kChildClass, "Plugin Editor",
                                            ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN, 0, 0, width, height,
                                            window->getHandle());
  if (child) ui::setWindowLong(child, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(&plug));
  plug.setEditorChild(child);
  // The plug-in's own window layer takes the child's native id (on X11 the X window).
  const uintptr_t nativeId = child ? ui::componentWindowId(child) : 0;
  plug.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(nativeId));
  window->open();
  return true;
}

void VstPlugEditorWind::closeEditor(VstPlug& plug) {
  auto* window = static_cast<VstPlugEditorWind*>(plug.getEditorWindow());
  if (!window) return;
  plug.dispatch(effEditClose);
  if (plug.getEditorChild()) ui::destroyWindow(plug.getEditorChild());
  plug.setEditorChild(ui::Hwnd());
  plug.setEditorWindow(nullptr);
  window->plug = nullptr;
  window->close();
}

int32_t VstPlugEditorWind::handleMessage(FMessage& message) {
  if (plug && message.isMessage("Wheel")) {
    try {
      plug->dispatch(effVendorSpecific, kVendorIndex, kWheelValue, nullptr,
                     static_cast<float>(message.getInt("Distance")));
      return 1;
    } catch (...) {
      // A plug-in that throws does not take the host with it: the window handles the turn.
    }
  }
  return UDocWindow::handleMessage(message);
}

int32_t VstPlugEditorWind::vstModifiers(const UKeyCode& key) {
  int32_t bits = 0;
  if (key.modifiers & UKeyCode::kShift) bits |= kVstShift;
  if (key.modifiers & UKeyCode::kAlt) bits |= kVstAlt;
  if (key.modifiers & UKeyCode::kMeta) bits |= kVstMeta;
  if (key.modifiers & UKeyCode::kCtrl) bits |= kVstCtrl;
  return bits;
}

bool VstPlugEditorWind::keyDown(const UKeyCode& key) {
  if (!plug) return false;
  // A text field has the focus: the key stays the field's, which the layer's own dispatch
  // delivers.
  if (ui::getClassName(ui::getFocus()) == "Edit") return true;
  try {
    return plug->dispatch(effEditKeyDown, key.character, key.virtualKey, nullptr,
                          static_cast<float>(vstModifiers(key))) > 0;
  } catch (...) {
    return false;
  }
}

void VstPlugEditorWind::idle(uint32_t ticks) {
  UDocWindow::idle(ticks);
  // While a loop of the plug-in's own lends the host its wait, that loop pumps the editor.
  const bool lent = UController::instance && UController::instance->isServingLentWait();
  if (plug && !lent) plug->dispatch(effEditIdle);
}

bool VstPlugEditorWind::canClose() {
  if (slaveModeOn) {
    if (!isMinimized()) {
      minimize(true);
      return false;
    }
    return UDocWindow::canClose();
  }
  if (!UDocWindow::canClose()) return false;
  const std::string title = getName() ? getName() : "";
  char question[1024];
  std::snprintf(question, sizeof question, editorText("Do you want to quit %s?"), title.c_str());
  return FAlertFromThread::show(FAlertFromThread::kQuestion, question, editorText("Quit"), editorText("Cancel"), nullptr,
                                nullptr) == 1;
}

void VstPlugEditorWind::close() {
  if (!getHandle()) return;
  if (VstPlug* shown = plug) {
    plug = nullptr;
    if (shown->getEditorChild()) {
      shown->dispatch(effEditClose);
      ui::destroyWindow(shown->getEditorChild());
      shown->setEditorChild(ui::Hwnd());
    }
    shown->setEditorWindow(nullptr);
  }
  UDocWindow::close();
  // The editor was the program's window: the program ends with it.
  if (PendrelApplication* application = PendrelApplication::running()) {
    application->requestQuit("the editor's window closed");
  } else if (UController* controller = UController::instance) {
    controller->quit();
    ui::postQuitMessage(0);
  }
}
