// The command line of Pendrel, for tests and checks: the program itself needs none.
//   --headless            the headless window layer, here and in the instrument's copy of it;
//                         every alert takes its default button and is written to stderr
//   --verbose             what asked for the quit, and the JACK clients' fate, on stderr
//   --quit-after SECONDS  ends the message loop then, without the quit question, ending a
//                         modal loop that runs
//   --set GROUP/KEY=VALUE one settings value before start-up (repeatable; digits: an integer)
//   --midi-file FILE      a MIDI-file input of the ALSA MIDI device, played into the receiver
//                         for this run (the stored port choice stays)
//   --wav FILE            the null WAV driver's output file
//   --capture FILE        a PNG of the editor window and its child, written at quit
//   --splash-time MS      how long the start-up splash waits for a click at most before the
//                         instrument loads (0 unless given: it closes once the editor is there)
//   -h, --help, --version what the program is and takes, or its version; it then ends
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PendrelCommandLine {
  struct Setting {
    std::string group;
    std::string key;
    std::string value;
  };
  bool headless = false;
  bool verbose = false;
  bool helpAsked = false;
  bool versionAsked = false;
  double quitAfter = 0.0;  // seconds; 0: never
  std::vector<Setting> settings;
  std::string midiFile;
  std::string wav;
  std::string capture;
  // Milliseconds the splash waits for a click before the instrument loads: none unless given, so
  // the splash closes as soon as the editor is there.
  int32_t splashTime = 0;
  std::string error;  // empty when the line was understood

  // False with `error` set when an option is unknown, lacks its value or has a bad one.
  bool parse(int argc, const char* const* argv);
  static const char* usage();
  // The options and what they take, for --help.
  static const char* help();
};
