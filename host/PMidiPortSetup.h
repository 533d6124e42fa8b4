// The two studio devices that give the user control over MIDI ports:
// - PMidiPortSetupDevice ("MIDI Port Setup"): no ports of its own; its view is the table of every
//   hardware MIDI port (PMidiPortMatrixDef, with a column for the merged input) and a time-stamp
//   check box per MIDI driver; its reset makes every port visible again under its own name;
// - PMidiDevice ("MIDI Device"): an external MIDI instrument, a sink and a source whose hardware
//   partners come back from the settings store at start and are chosen in its PMidiSetupView.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/views/tree/UView.h"
#include "host/PDevice.h"
#include "host/PPortSetup.h"

class PMergedMidiInput;
class PMidiInput;
class PMidiOutput;
class PStudio;

class PMidiPortMatrixDef : public PPortSetupDef {
  CM_CLASS_NAME_OPERATIONS(PMidiPortMatrixDef, PPortSetupDef)

 public:
  static constexpr int32_t kMerged = kColumnCount;
  static constexpr const char* kMergedTitle = "Merged";

  // The merged input is the studio's device of that class, when there is one.
  PMidiPortMatrixDef(const PPortFilter& filter, PStudio* studio);
  // The setup's six columns and "Merged".
  static UColumnList* createColumns();

  PMergedMidiInput* getMergedInput() const { return mergedInput; }
  // A port that delivers MIDI into the studio, with a merged input to join.
  bool hasMergedCell(int32_t row) const;

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;

 private:
  PMergedMidiInput* mergedInput = nullptr;  // not counted: the studio owns it
};

class PMidiPortSetupDevice : public PDevice {
  CM_DECLARE_CLASS(PMidiPortSetupDevice, PDevice)

 public:
  static constexpr const char* kName = "MidiPort";
  static constexpr const char* kTitle = "MIDI Port Setup";
  static constexpr int32_t kSetupView = 100;
  static constexpr const char* kResetQuestion = "This will reset all port names and make all ports visible!";
  static constexpr const char* kTimestampLabel = "Use System Timestamp for '%s' Inputs";

  PMidiPortSetupDevice();
  PMidiPortSetupDevice(const PMidiPortSetupDevice& other) = default;

  const char* getDeviceType() const override { return "MIDI"; }
  CmObject* getIcon() const override;
  UView* createEditor(int32_t kind) override;
  // Asks first; "Reset" shows every hardware MIDI port under its system name.
  bool reset() override;

  // The hardware MIDI ports the setup lists.
  static PPortFilter portFilter();
  // The distinct owners of those ports that offer the time-stamp value, in port order.
  static std::vector<PDevice*> timestampOwners();
};

class PMidiDevice : public PDevice {
  CM_DECLARE_CLASS(PMidiDevice, PDevice)

 public:
  static constexpr const char* kDefaultName = "MIDI Device";
  static constexpr int32_t kSetupView = 100;

  PMidiDevice();
  explicit PMidiDevice(const char* name);
  PMidiDevice(const PMidiDevice& other);

  const char* getDeviceType() const override { return "MIDI"; }
  bool start() override;
  bool stop() override;
  UView* createEditor(int32_t kind) override;

  PMidiInput* getSink() const;
  PMidiOutput* getSource() const;
  // The port becomes the only partner of the sink or of the source (null: none).
  void connectSink(PPort* port);
  void connectSource(PPort* port);
  // The hardware port the settings name for that direction, or null.
  PPort* storedPort(bool input) const;

 private:
  void createPorts();
};

class PMidiSetupView : public UView {
  CM_CLASS_NAME_OPERATIONS(PMidiSetupView, UView)
  CmObject* clone() const override { return nullptr; }  // owns placeholders bound to one device
  // Registered under its own name (made by name it edits no device); its record's parent is the
  // root class.
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &classInfo; }

 public:
  static constexpr int32_t kWidth = 400;
  static constexpr int32_t kHeight = 350;
  enum Tag : int32_t { kInputTag = 1, kOutputTag = 2 };

  explicit PMidiSetupView(PMidiDevice* device);
  PMidiSetupView(const PMidiSetupView&) = delete;
  ~PMidiSetupView() override;

  PPortValue* getInputValue() const { return inputValue; }
  PPortValue* getOutputValue() const { return outputValue; }
  void update(CmObject* changedObject, int32_t code) override;

 private:
  PMidiDevice* device;  // counted
  // The placeholders stand in for the device's sink and source, so that each value offers the
  // ports of the other direction.
  PMidiInput* inputFake = nullptr;
  PMidiOutput* outputFake = nullptr;
  PPortValue* inputValue = nullptr;
  PPortValue* outputValue = nullptr;
};
