// The host's Preferences: the controller whose named values the setup window's skin binds (the
// audio driver and its control panel, the MIDI input and its reset, the transport's tempo and
// signature, the hybrid ReWire switch, the close button), the output routing matrix it makes
// for the skin, and the floating panel built from the "PendrelSetup" template.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/windows/UPanel.h"

class IMenu;

class HostAudioEngine;
class HostMidiReceiver;
class UMatrixView;
class UWindow;
class VstPlug;

// The cells of the output routing matrix: one row per plug-in output channel, its name, its
// speaker label and the driver output it goes to.
class PRoutingMatrixDef : public UMatrixDef {
 public:
  CmObject* clone() const override { return nullptr; }  // bound to one view and one engine

  enum Column : int32_t { kOutputName = 0, kLabel, kAsioOutput };
  static constexpr const char* kOutputTitle = "ZIDi Output";
  static constexpr const char* kAsioTitle = "ASIO Output";

  PRoutingMatrixDef(VstPlug* plug, HostAudioEngine* engine);
  PRoutingMatrixDef(const PRoutingMatrixDef&) = delete;

  // A label per channel: each group's speaker labels, "M" for a group that reports no channels.
  using GroupCount = std::function<int32_t(int32_t firstChannel)>;
  using GroupLabel = std::function<std::string(int32_t firstChannel, int32_t channel)>;
  static std::vector<std::string> channelLabels(int32_t outputs, const GroupCount& count, const GroupLabel& label);
  // The named colour of a row, by its label.
  static int32_t colorFor(const char* label);
  // "%02d: %s", counted from 1.
  static std::string asioLabel(int32_t index, const char* name);
  // The popup of a routing row: the driver's outputs, the routed one checked. The caller releases it.
  static IMenu* outputsMenu(const std::vector<std::string>& labels, int32_t checked);

  // The driver's outputs again (a driver switch, a routing change).
  void rebuildAsioLabels();
  // The routed port of a row, -1 outside the routing table.
  int32_t routedPort(int32_t row) const;
  // The user's menu choice for a row (-1: cancelled): false when nothing changed.
  bool chooseOutput(int32_t row, int32_t position);

  const std::vector<std::string>& getOutputNames() const { return outputNames; }
  const std::vector<std::string>& getChannelLabels() const { return labels; }
  const std::vector<std::string>& getAsioLabels() const { return asioLabels; }
  // The text of a cell; empty when it has none.
  std::string cellText(int32_t column, int32_t row) const;

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;

 protected:
  // The popup of the driver's outputs at a screen point, the routed one checked: the chosen
  // position, -1 when cancelled.
  virtual int32_t popupOutputs(int32_t x, int32_t y, int32_t checked);

 private:
  HostAudioEngine* engine;
  std::vector<std::string> outputNames;
  std::vector<std::string> labels;
  std::vector<std::string> asioLabels;
};

class PendrelSetup : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(PendrelSetup, FController)

  enum Tag : int32_t {
    kAsioDevice = 1000, kControlPanel = 1001, kMidiInput = 1002, kMidiReset = 1003, kTempo = 1004,
    kSigNumerator = 1005, kSigDenominator = 1006, kClose = 1007, kHybridMode = 1008,
  };
  static constexpr const char* kDriverFailedText = "Failed to open ASIO Device \"%s\"!";
  static constexpr const char* kRoutingMatrix = "routingMatrix";

  // The host's current transport: 120 4/4 when the program starts, then what the user sets.
  struct Transport {
    int32_t tempo = 120;
    int32_t numerator = 4;
    int32_t denominator = 4;
  };
  static Transport& current();

  // The running application's engine, receiver and plug-in.
  PendrelSetup();
  PendrelSetup(HostAudioEngine* engine, HostMidiReceiver* receiver, VstPlug* plug);
  ~PendrelSetup() override;

  void setOwnerWindow(UWindow* window) { ownerWindow = window; }
  FValueTable& getValues() { return values; }
  UMatrixView* getRoutingMatrix() const { return routingMatrix; }
  PRoutingMatrixDef* getRoutingDef() const;

  UValue* findValue(const char* name) override { return values.findValue(name); }
  bool testCondition(const char* name) override;
  UView* createView(CmObject* node, void* extra) override;
  void update(CmObject* sender, int32_t code) override;

  // Closes the open driver, opens driver k (the previous one again, after the alert, when it
  // fails) and starts it with its routing.
  void switchDriver(int32_t index);

 private:
  void fillDriverList();
  void refreshRoutingMatrix();
  void tellTransport();

  HostAudioEngine* engine;
  HostMidiReceiver* receiver;
  VstPlug* plug;
  UWindow* ownerWindow = nullptr;
  FValueTable values;
  UMatrixView* routingMatrix = nullptr;  // the view tree's
};

// The floating "Preferences" panel over the "PendrelSetup" template.
class PendrelSetupDialog : public UPanel {
 public:
  CM_CLASS_NAME_OPERATIONS(PendrelSetupDialog, UPanel)
  CmObject* clone() const override { return new PendrelSetupDialog(*this); }

  static constexpr const char* kTemplate = "PendrelSetup";
  static constexpr uint32_t kStyle = 0x430f3;

  // The running application's setup; a given controller is used instead (one reference taken).
  explicit PendrelSetupDialog(PendrelSetup* controller = nullptr);
  PendrelSetupDialog(const PendrelSetupDialog& other) : UPanel(other) {}

  // The template's text as the skin reads it: the host's text with its apostrophes as quotes.
  static std::string templateText();
  // Adds the template to the skin unless it has one already; false when the skin takes none.
  static bool registerTemplate();

  // The size stops at the size limits, as the user's resizing does: the size stored when the
  // panel last closed, and any the program sets, as well.
  void setSize(const UPointCoords& size) override;
};
