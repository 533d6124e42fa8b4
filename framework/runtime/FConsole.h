// FConsole: the framework's text console, to which modules write lines and formatted text and
// from which text is read; IConsole, its COM-style face. Writes asked through the face (or
// writeDeferred) are carried by the process messenger, so any thread may write and the text
// reaches the console on the thread that delivers messages.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/InterfaceIds.h"

struct IConsole : IUnknown {
  // Always 0; see FConsole::writeDeferred.
  virtual int32_t writeDeferred(const char* text) = 0;

 protected:
  ~IConsole() = default;
};

// A place on the console: column x, row y.
struct FConsolePoint {
  int32_t x = 0;
  int32_t y = 0;
};

class FConsole : public CmObject, public IConsole {
 public:
  CM_DECLARE_ABSTRACT_CLASS_NAME(FConsole, CmObject)

  // Named colours of the colour table: "Black" and "Gray 50" are the console's start.
  static constexpr int32_t kBlack = 0;
  static constexpr int32_t kGray50 = 7;
  static constexpr int32_t kFormatBuffer = 4096;

  FConsole() = default;
  FConsole(const FConsole& other) : CmObject(other), IConsole(), foreground(other.foreground), background(other.background) {}
  // Cancels the writes still queued for this console.
  ~FConsole() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  // The characters written.
  virtual int32_t write(const char* text) = 0;
  virtual void newLine() { write("\n"); }
  // One character; 0 when none could be read.
  virtual char readChar() = 0;
  // Characters up to a carriage return or a line feed (a line feed right after the carriage
  // return is taken too), or until nothing more comes. The line's length.
  virtual int32_t readLine(CmStr& text);
  virtual bool isTerminal() { return false; }
  // Width and height; a console without a screen leaves the point as it is.
  virtual void getSize(FConsolePoint& size) { (void)size; }
  virtual void clear() {}
  virtual void clearLine(int32_t row) { (void)row; }
  virtual void setForeground(int32_t colour) { foreground = colour; }
  virtual void setBackground(int32_t colour) { background = colour; }
  virtual void swapColours();
  virtual void getCursor(FConsolePoint& place) { (void)place; }
  virtual void setCursor(const FConsolePoint& place) { (void)place; }
  virtual void showCursor(bool visible) { (void)visible; }
  virtual bool isCursorVisible() { return true; }
  // 0: 1 % of the cell, 1: 50 %, 2: 100 %; other kinds keep the size.
  virtual void setCursorSize(int32_t kind) { (void)kind; }
  // Formats (C rules, cut at kFormatBuffer - 1 characters) and writes; the characters written.
  virtual int32_t vprintf(const char* format, va_list arguments);

  static int32_t printf(FConsole& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Nothing for a null or empty text. Without a process messenger the text is written at once;
  // otherwise a "DeferWrite" message carries it to this console, in posting order.
  int32_t writeDeferred(const char* text) override;
  // "DeferWrite": writes its "CmString" (1), or -1 without one. Other messages: 0.
  int32_t handleMessage(FMessage& message) override;

  int32_t getForeground() const { return foreground; }
  int32_t getBackground() const { return background; }

 protected:
  int32_t foreground = kGray50;
  int32_t background = kBlack;
};
