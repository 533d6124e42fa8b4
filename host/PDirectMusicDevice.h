// PDirectMusicDevice: the MIDI interface device "JACK MIDI" over the DirectMusic-shaped calls
// of platform/midi, with a socket per MIDI port of the other JACK clients.
#pragma once

#include "host/PMidiInterface.h"

class PStudio;

class PDirectMusicDevice : public PMidiInterface {
  CM_DECLARE_CLASS(PDirectMusicDevice, PMidiInterface)

 public:
  static constexpr const char* kName = "JACK MIDI";

  PDirectMusicDevice();
  PDirectMusicDevice(const PDirectMusicDevice& other);

  // The host's MIDI start-up: the JACK device when a JACK server answers, and the ALSA device
  // in every case, both added to the studio.
  static void createDrivers(PStudio& studio);

  bool getIgnorePortFilter() const { return ignorePortFilter; }
  void setIgnorePortFilter(bool on) { ignorePortFilter = on; }

 private:
  bool ignorePortFilter = false;
};
