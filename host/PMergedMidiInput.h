// PMergedMidiInput: the studio device "All MIDI Inputs", one MIDI source carrying the events of
// every hardware MIDI input at once, less those the user excludes. Follows the port registry.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "host/PDevice.h"
#include "host/PMidiPort.h"
#include "host/PPortRegistry.h"

class PMergedMidiInput : public PDevice, public IMidiEventSink {
  CM_DECLARE_CLASS(PMergedMidiInput, PDevice)

 public:
  static constexpr const char* kName = "All MIDI Inputs";

  PMergedMidiInput();
  PMergedMidiInput(const PMergedMidiInput& other);
  ~PMergedMidiInput() override;

  const char* getDeviceType() const override { return "MIDI"; }
  bool start() override;
  bool stop() override;
  bool reset() override;
  void saveSettings() override;
  void update(CmObject* sender, int32_t code) override;
  void receiveMidiEvent(uint32_t cookie, PEvent* event) override;

  bool isExcluded(const PPort* port) const;
  void setExcluded(PPort* port, bool excluded);
  PMidiOutput* getMergedPort() const { return merged; }

 private:
  void restoreExcluded();
  void connectMatching();
  bool idOf(const PPort* port, CmStr& out) const;

  PMidiOutput* merged = nullptr;
  PMidiInput* sink = nullptr;
  CmLinkedList excluded;
  PPortFilter inputFilter{PPortFilter::kSystemInputs, "midi"};
  bool following = false;
};
