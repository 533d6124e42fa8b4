// The text console's shared behaviour: formatted and deferred writes, line reading, colours.
#include "framework/runtime/FConsole.h"

#include <cstdio>
#include <new>
#include <utility>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"

namespace {
// Supplies the console behaviour that does not depend on a device: line reading built on readChar,
// formatting built on write, and writes put off through the process messenger. writeDeferred wraps
// a copy of the text in a message posted to this console, and handleMessage later unwraps it and
// calls write. The message name below must be the same at both ends.
constexpr const char* kDeferWrite = "DeferWrite";
}  // namespace

FConsole::~FConsole() {
  // The cast yields the same receiver pointer that writeDeferred posts to, so the messages can be
  // matched to this console.
  if (FMessenger* messenger = FMessenger::instance) messenger->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
}

HRESULT FConsole::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IConsole)) {
    addRef();
    *object = static_cast<IConsole*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

int32_t FConsole::readLine(CmStr& text) {
  text = "";
  for (;;) {
    const char c = readChar();
    // A zero ends the line just as a line feed does, so an empty result can mean a blank line or
    // no more input.
    if (c == 0 || c == '\n') break;
    if (c == '\r') {
      // The line feed of a carriage return and line feed belongs to this line.
      readChar();
      break;
    }
    text.append(&c, 1);
  }
  return text.length();
}

void FConsole::swapColours() { std::swap(foreground, background); }

int32_t FConsole::vprintf(const char* format, va_list arguments) {
  if (!format) return 0;
  char buffer[kFormatBuffer];
  // vsnprintf ends the buffer with a zero even when it cuts the text. Its result counts the uncut
  // length, so it serves only as an error test.
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  if (n < 0) return 0;
  return write(buffer);
}

int32_t FConsole::printf(FConsole& console, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t n = console.vprintf(format, arguments);
  va_end(arguments);
  return n;
}

int32_t FConsole::writeDeferred(const char* text) {
  if (!text || !*text) return 0;
  FMessenger* messenger = FMessenger::instance;
  if (!messenger) {
    write(text);
    return 0;
  }
  auto* message = new (std::nothrow) FMessage(kDeferWrite);
  auto* copy = new (std::nothrow) CmString(text);
  if (!message || !copy) {
    cmRelease(message);
    cmRelease(copy);
    return 0;
  }
  message->setObject("CmString", copy, true);
  messenger->post(static_cast<CmObject*>(this), message, false);
  return 0;
}

int32_t FConsole::handleMessage(FMessage& message) {
  if (!message.isMessage(kDeferWrite)) return 0;
  CmObject* text = message.getObject("CmString");
  if (!text || !text->isKindOf("CmString")) return -1;
  write(static_cast<CmString*>(text)->text());
  return 1;
}
