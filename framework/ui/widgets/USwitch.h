// The switch family: controls that turn presses and the Return key into changes of their value
// and show the value with frames cut from one vertical bitmap strip. USwitchBase holds the value
// model, the press loops, rollover, the optional command action and frame selection; the
// subclasses draw. User-interface thread only; every press loop keeps a reference on its switch,
// because a controller may rebuild its views while the loop dispatches messages.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/InterfaceIds.h"
#include "framework/ui/windows/controls/UControl.h"

class UBitmap;
class UDrawPort;

// The command action a switch runs, made by id through the component registry (the command layer
// registers its creator; without one a switch has no action).
class ISwitchAction : public IUnknown {
 public:
  // Names the command; a second call renames it.
  virtual HRESULT setCommand(const char* category, const char* name) = 0;
  // Runs it through the command interpreter; -1 while dispatch is suspended.
  virtual int32_t perform() = 0;

 protected:
  ~ISwitchAction() = default;
};
inline constexpr GUID CID_SwitchAction = guidFromWords(0x5E1C7A20, 0x3B9D4F61, 0x8A27C4E3, 0x91D05B6F);

// A skin style keyword and its bits.
struct USwitchKeyword {
  const char* keyword;
  int32_t bits;
};

class USwitchBase : public UControl {
  CM_DECLARE_CLASS_NAME(USwitchBase, UControl)

 public:
  // Kinds (the low byte of the style) and options.
  static constexpr int32_t kPush = 0, kOnOff = 1, kOn = 2, kButton = 3, kMenu = 4, kCommandMenu = 5, kRepeat = 6,
                           kMultiple = 7, kNotify = 8;
  static constexpr int32_t kKindMask = 0xFF;
  static constexpr int32_t kImmediate = 0x100;
  static constexpr int32_t kNoDisabledTitle = 0x200;
  static constexpr int32_t kRollover = 0x400;
  static constexpr int32_t kNoDraw = 0x800;
  static constexpr int32_t kModifiedClick = 0x1000;
  static constexpr int32_t kClickThrough = 0x2000;  // also a text switch's rename on double click
  static constexpr int32_t kShaped = 0x4000;
  static constexpr int32_t kScheme = 0x8000;
  static constexpr int32_t kAction = 0x10000;
  // The view flags a switch keeps its transient marks in.
  static constexpr int32_t kPressedFlag = kActive;
  static constexpr int32_t kBlinkingFlag = 0x10000;
  // The skin events a press fires.
  static constexpr int32_t kEventSwitchOn = 4;
  static constexpr int32_t kEventSwitchOff = 5;
  // How long a key press shows its pressed state.
  static constexpr uint32_t kKeyPulseMs = 130;
  static constexpr uint32_t kRepeatDelayMs = 250;
  static constexpr uint32_t kRepeatIntervalMs = 50;

  // The keywords of the skin's "style" attribute, kinds first; the skin builder reads them.
  static const USwitchKeyword kKindKeywords[9];
  static const USwitchKeyword kOptionKeywords[10];
  // The kind and option bits of a keyword list ("onoff rollover"); unknown words add nothing.
  static int32_t styleFromKeywords(const char* text);

  USwitchBase();
  USwitchBase(const URectCoords& frame, UBitmap* bitmap, int32_t style);
  // Null value: a boolean value of its own.
  USwitchBase(const URectCoords& frame, UValue* value, UBitmap* bitmap, int32_t style);
  USwitchBase(const USwitchBase& other);
  ~USwitchBase() override;

  void update(CmObject* changedObject, int32_t code) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void drawFocus(bool focused) override;

  virtual void setStyle(int32_t newStyle) { style = newStyle; }
  virtual int32_t getStyle() const { return style; }
  virtual void setBitmap(UBitmap* newBitmap);
  virtual void setAction(const char* category, const char* name);

  UBitmap* getBitmap() const { return bitmap; }
  ISwitchAction* getAction() const { return action; }
  int32_t getKind() const { return style & kKindMask; }
  bool isPressed() const { return (flags & kPressedFlag) != 0; }

  // Frame selection on the strip.
  int32_t getGroupCount() const;
  int32_t getFramesPerGroup() const;
  int32_t getGroup() const;
  int32_t getSubFrame() const;
  int32_t getFrameIndex() const { return getFramesPerGroup() * getGroup() + getSubFrame(); }
  int32_t getFrameHeight() const;
  void drawFrame(UDrawPort& port, int16_t mode);

  // "Switch Mouse Down" to the value's controller; whether it took it.
  bool sendMouseDownMessage();

 protected:
  void setPressed(bool state) { setFlag(kPressedFlag, state); }
  // Redraws the whole switch as its redraw rule says.
  void redrawAll() { redraw(getSizeRect()); }
  void fireSkinEvent(int32_t index);
  void performAction();

 private:
  // The release point of a tracked press: false when it ended outside.
  bool trackPress();
  void waitForRelease();
  void pressOnOff(bool brackets);
  void pressMenu();
  void pressNotify();
  void pressMomentary(bool brackets, bool tracked);
  void userSet(int32_t number);

  int32_t style = 0;
  UBitmap* bitmap = nullptr;        // one reference
  ISwitchAction* action = nullptr;  // owned
  bool focusShown = false;
};

// Draws the frame of its bitmap for the current state.
class USwitch : public USwitchBase {
  CM_DECLARE_CLASS_NAME(USwitch, USwitchBase)

 public:
  USwitch() = default;
  USwitch(const URectCoords& frame, UBitmap* bitmap, int32_t style);
  USwitch(const URectCoords& frame, UValue* value, UBitmap* bitmap, int32_t style);
  USwitch(const USwitch& other) = default;

  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;

  // As wide as the bitmap and one frame high, keeping the top-left corner.
  void sizeToFrame();

 protected:
  // Whether a "shaped" press falls on a fully transparent pixel.
  bool pressFallsThrough(const UPointCoords& where);
};

class UIconSwitch : public USwitch {
  CM_DECLARE_CLASS_NAME(UIconSwitch, USwitch)

 public:
  UIconSwitch() = default;
  UIconSwitch(const URectCoords& frame, UBitmap* bitmap, UBitmap* icon, int32_t style, UValue* value = nullptr);
  UIconSwitch(const UIconSwitch& other);
  ~UIconSwitch() override;

  bool draw(const URectCoords& update) override;
  virtual void setIcon(UBitmap* newIcon);
  virtual UBitmap* getIcon() const { return icon; }

 private:
  UBitmap* icon = nullptr;  // one reference
};

// Blinks its pressed frame at 2 Hz while its value is on and its blink value is off.
class UBlinkSwitch : public USwitch {
  CM_DECLARE_CLASS_NAME(UBlinkSwitch, USwitch)

 public:
  UBlinkSwitch() = default;
  UBlinkSwitch(const URectCoords& frame, UBitmap* bitmap, UValue* value, UValue* blinkValue);
  UBlinkSwitch(const UBlinkSwitch& other);
  ~UBlinkSwitch() override;

  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;
  bool isBlinking() const { return (flags & kBlinkingFlag) != 0; }

 private:
  void stopBlinking();

  UValue* blinkValue = nullptr;  // followed, not held
};

class UCustomSwitch : public USwitch {
  CM_DECLARE_CLASS_NAME(UCustomSwitch, USwitch)

 public:
  using DrawCallback = std::function<void(UDrawPort& port, const URectCoords& rect, bool on, UValue* value)>;

  UCustomSwitch() = default;
  UCustomSwitch(const URectCoords& frame, DrawCallback callback, int32_t style, UBitmap* bitmap);
  UCustomSwitch(const URectCoords& frame, UValue* value, DrawCallback callback, int32_t style, UBitmap* bitmap);
  UCustomSwitch(const UCustomSwitch& other) = default;

  bool draw(const URectCoords& update) override;
  void setDrawCallback(DrawCallback callback) { drawCallback = std::move(callback); }
  const DrawCallback& getDrawCallback() const { return drawCallback; }

 private:
  DrawCallback drawCallback;
};
