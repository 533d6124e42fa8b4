/*
 * Reads the program's arguments into the fields of one struct, in a single pass from left to right
 * that stops at the first mistake. Flags are set at once; the other options take the argument
 * after them as their value, and the two that are numbers are converted and range-checked. A
 * mistake leaves its reason in `error`, while the fields set by earlier options keep what they
 * got. The usage and help texts are constants of their own: a new option has to be added to them
 * and to parse() by hand.
 */
#include "host/app/PendrelCommandLine.h"

#include <cstdlib>
#include <cstring>

// Given twice, an option keeps its last value, except --set, which appends one more setting each
// time.
bool PendrelCommandLine::parse(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--headless" || option == "--verbose") {
      (option == "--verbose" ? verbose : headless) = true;
      continue;
    }
    if (option == "--help" || option == "-h" || option == "--version") {
      (option == "--version" ? versionAsked : helpAsked) = true;
      continue;
    }
    // Checked before the value is fetched, so that a misspelt last argument is called unknown and
    // not short of a value. A name added here needs its own branch below, because the final else
    // takes whatever is left as --capture.
    const bool known = option == "--quit-after" || option == "--set" || option == "--midi-file" || option == "--wav" ||
                       option == "--capture" || option == "--splash-time";
    if (!known) {
      error = "unknown option " + option;
      return false;
    }
    if (i + 1 >= argc) {
      error = option + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like: "--wav --verbose" names a file
    // "--verbose" and leaves the flag unset.
    const std::string value = argv[++i];
    if (option == "--quit-after") {
      char* end = nullptr;
      quitAfter = std::strtod(value.c_str(), &end);
      // An empty value also ends at '\0', hence its own test. "1.5s" fails at the "s", and the
      // negated comparison turns away NaN along with zero and negative numbers.
      if (value.empty() || *end != '\0' || !(quitAfter > 0.0)) {
        error = "--quit-after needs a positive number of seconds";
        return false;
      }
    } else if (option == "--set") {
      // The key may hold slashes of its own ("VstPlugRouting\..."): the group ends at the first.
      const size_t slash = value.find('/');
      // The search for '=' starts at the slash, so a group may hold one too. In "PendrelAudio/ASIO
      // Driver=JACK" the slash is at 12 and the '=' at 24, which gives a key of 24 - 12 - 1 = 11
      // characters. Later '=' signs belong to the value, which may be empty.
      const size_t equals = value.find('=', slash == std::string::npos ? 0 : slash);
      if (slash == std::string::npos || slash == 0 || equals == std::string::npos || equals == slash + 1) {
        error = "--set needs GROUP/KEY=VALUE";
        return false;
      }
      settings.push_back({value.substr(0, slash), value.substr(slash + 1, equals - slash - 1), value.substr(equals + 1)});
    } else if (option == "--midi-file") {
      midiFile = value;
    } else if (option == "--wav") {
      wav = value;
    } else if (option == "--splash-time") {
      char* end = nullptr;
      const long milliseconds = std::strtol(value.c_str(), &end, 10);
      // A number too large for strtol comes back as the largest long, so the upper limit refuses
      // it as well; what passes fits the int32_t below.
      if (value.empty() || *end != '\0' || milliseconds < 0 || milliseconds > 600000) {
        error = "--splash-time needs milliseconds from 0 to 600000";
        return false;
      }
      splashTime = static_cast<int32_t>(milliseconds);
    } else {
      capture = value;
    }
  }
  return true;
}

const char* PendrelCommandLine::usage() {
  return "usage: Pendrel [--headless] [--verbose] [--quit-after SECONDS] [--set GROUP/KEY=VALUE]... [--midi-file FILE] "
         "[--wav FILE] [--capture FILE] [--splash-time MS] [--help] [--version]\n";
}

const char* PendrelCommandLine::help() {
  return "The standalone host of the instrument: it plays the instrument beside it (Pendrel.so) with the\n"
         "MIDI input and audio driver chosen in File > Preferences. Started while a ReWire mixer runs the\n"
         "device, it becomes the mixer's panel instead.\n"
         "\n"
         "  --headless             no windows; every question takes its default answer and is written\n"
         "                         to standard error\n"
         "  --verbose              tells on standard error what asked the program to quit and what\n"
         "                         became of its JACK clients\n"
         "  --quit-after SECONDS   quit after that time, without the quit question, even with a\n"
         "                         dialog open (it is cancelled)\n"
         "  --set GROUP/KEY=VALUE  a setting for this start, before the program reads the others; kept\n"
         "                         at quit (repeatable; all digits: a number). For example:\n"
         "                           --set \"PendrelAudio/ASIO Driver=JACK\"      the audio driver\n"
         "                           --set \"PendrelMidi/MIDI Port=I|JACK MIDI|seq:out\"  the MIDI input\n"
         "                           --set Pendrel/Tempo=100  --set Pendrel/HybridRewireMode=1\n"
         "  --midi-file FILE       plays a standard MIDI file into the instrument for this run (the\n"
         "                         stored MIDI input stays)\n"
         "  --wav FILE             where the Null WAV Driver writes its sound\n"
         "  --capture FILE         a PNG picture of the editor window, written at quit\n"
         "  --splash-time MS       how long the start-up picture waits for a click before the instrument\n"
         "                         loads (0 unless given: it closes once the editor is there)\n"
         "  -h, --help             this text\n"
         "  --version              the program's version\n"
         "\n"
         "Settings are kept in $VARNIX_HOME, else in $XDG_CONFIG_HOME/Quillmark or ~/.config/Quillmark.\n";
}
