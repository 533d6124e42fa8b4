// DXiHeaderPanel: the strip above the instrument's editor in the DXi property page, built from
// the skin template "DXiHeaderPanel": the program list and name, previous and next, a File menu
// that loads and saves programs and banks as files, and the DXi menu with the "Display Sample
// Names" flag of every program. The controller of the values the template binds; user-interface
// thread only.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/FValueTable.h"
#include "platform/system/Handle.h"

class DxiVstHost;
class UChildWindow;
class UMenu;

class DXiHeaderPanel : public FController {
 public:
  static constexpr const char* kTemplateName = "DXiHeaderPanel";
  static constexpr int32_t kFlagCount = 128;
  enum Tag : int32_t {
    kFileMenu = 100,
    kLoadInstrument = 101,
    kSaveInstrument = 102,
    kLoadBank = 103,
    kSaveBank = 104,
    kProgList = 105,
    kProgName = 106,
    kPrevProg = 107,
    kNextProg = 108,
    kConfigMenu = 109,
    kFirstProgramFlag = 110,  // "Program 1"; "Program 128" is 237
    kAllFlags = 238,
    kNoFlags = 239,
  };

  // `flags`: the filter's 128 display flags, or null for a filter without them (the DXi menu's
  // items then change nothing).
  DXiHeaderPanel(DxiVstHost* host, uint8_t* flags);
  ~DXiHeaderPanel() override;

  // Builds the template's view with this controller at the template's size in a window inside
  // `parent`, and fills it; false (nothing made) when the skin has no such template.
  bool open(plat::ui::Hwnd parent);
  void close();
  // The panel's window while open.
  plat::ui::Hwnd window() const;

  // The program list, its selection and the program name from the instrument.
  void refresh();
  // Puts the DXi menu's check marks in step with the flags, where something else (a project
  // that was loaded) changed them.
  void showFlags();

  UValue* findValue(const char* name) override { return values.findValue(name); }
  void update(CmObject* sender, int32_t code) override;
  FValueTable& getValues() { return values; }
  UMenu* getConfigMenu() const { return configMenu; }

 private:
  void choose(int32_t tag, int32_t item);
  void stepProgram(int32_t by);
  void fileOperation(int32_t item);
  void setFlags(int32_t item);
  int32_t programCount() const;
  int32_t currentProgram() const;

  DxiVstHost* host;
  uint8_t* flags;
  FValueTable values;
  UMenu* fileMenu = nullptr;    // held by its value too
  UMenu* configMenu = nullptr;  // the "DXi" menu
  UChildWindow* frame = nullptr;
  uint8_t shownFlags[kFlagCount] = {};
  bool refreshing = false;
};
