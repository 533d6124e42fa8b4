/*
 * Keeps copied objects in one in-process package and passes their text on to the system clipboard.
 * An added object goes through the converter registry into a memory stream, and those bytes are
 * offered to other programs as CF_TEXT. The static text calls use neither package nor registry and
 * deal with the system clipboard directly. Each successful open is paired with a close before the
 * method returns.
 */
#include "framework/editing/UClipboard.h"

#include <string>

#include "framework/app/UApplication.h"
#include "framework/editing/UConverter.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Clipboard.h"

namespace ui = plat::ui;

namespace {

// The system format of a text format; 0 for none.
uint32_t clipboardFormatOf(int32_t format) {
  switch (format) {
    case UClipboard::kPlainText: return ui::CF_TEXT;
    case UClipboard::kRichText: return ui::registerClipboardFormat("Rich Text Format");
    case UClipboard::kBitmap: return ui::CF_BITMAP;
    default: return 0;
  }
}

// Lives from first use to exit; whoever asks for it after that finds an empty one.
struct UClipboardHolder {
  UClipboard* package = new UClipboard();
  ~UClipboardHolder() { cmRelease(package); }
};

}  // namespace

UClipboard& UClipboard::instance() {
  // Construction of the holder also sets the hook, so this happens once. The hook names the base
  // class's removeAll outright, because the override would empty the system clipboard too.
  static UClipboardHolder holder = [] {
    // The application's end empties the package; what went to the system clipboard stays there
    // for the other programs.
    UApplication::setShutdownHook(UApplication::kShutdownClipboard, [] { instance().UDataPackage::removeAll(); });
    return UClipboardHolder();
  }();
  return *holder.package;
}

void UClipboard::removeAll() {
  if (ui::openClipboard(ui::Hwnd())) {
    ui::emptyClipboard();
    ui::closeClipboard();
  }
  UDataPackage::removeAll();
}

bool UClipboard::add(CmObject* object) {
  const UConverter* registry = UConverter::instance();
  const FFileType& text = UTextFilter::textFileType();
  if (object && registry && registry->canWriteAs(object, text)) {
    UDataStream stream(text);
    const ui::Hwnd owner = UController::instance ? UController::instance->getFrameWindow() : ui::Hwnd();
    // Writing comes before opening: an object whose text can't be produced, such as an empty
    // CmString, leaves the system clipboard as it was.
    if (registry->writeObject(object, stream) && ui::openClipboard(owner)) {
      ui::emptyClipboard();
      if (stream.getSize() > 0) {
        std::string bytes(reinterpret_cast<const char*>(stream.getBuffer()), static_cast<size_t>(stream.getSize()));
        bytes.push_back('\0');
        ui::setClipboardData(ui::CF_TEXT, bytes);
      }
      ui::closeClipboard();
    }
  }
  return UDataPackage::add(object);
}

bool UClipboard::putText(CmObject* object, int32_t format) {
  const bool text = format == kPlainText || format == kRichText;
  // The text case checks the exact class, which the cast below relies on. A format other than the
  // three is refused before the clipboard is opened.
  if (!object || !(text ? object->isClass("CmString") : format == kBitmap && object->isKindOf("UBitmap"))) return false;
  if (!ui::openClipboard(ui::Hwnd())) return false;
  if (!text) {
    // Bitmaps are not written.
    ui::closeClipboard();
    return false;
  }
  const CmString* string = static_cast<const CmString*>(object);
  std::string bytes(string->text(), static_cast<size_t>(string->fText.length()));
  bytes.push_back('\0');
  const bool put = ui::setClipboardData(clipboardFormatOf(format), bytes);
  ui::closeClipboard();
  return put;
}

bool UClipboard::hasFormat(int32_t format) {
  const uint32_t system = clipboardFormatOf(format);
  return system && ui::isClipboardFormatAvailable(system);
}

CmString* UClipboard::getText(int32_t format) {
  if (format != kPlainText && format != kRichText) return nullptr;
  const uint32_t system = clipboardFormatOf(format);
  if (!ui::openClipboard(ui::Hwnd())) return nullptr;
  const std::optional<std::string> data = ui::getClipboardData(system);
  ui::closeClipboard();
  if (!data) return nullptr;
  // The bytes were copied out before the close, and c_str() ends the string at the first zero:
  // "Hi" with its terminator comes back as "Hi".
  return new CmString(data->c_str());
}
