#include "host/app/PendrelCommandLine.h"

#include <cstdlib>
#include <cstring>

bool PendrelCommandLine::parse(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--headless") {
      headless = true;
      continue;
    }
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
    const std::string value = argv[++i];
    if (option == "--quit-after") {
      char* end = nullptr;
      quitAfter = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || !(quitAfter > 0.0)) {
        error = "--quit-after needs a positive number of seconds";
        return false;
      }
    } else if (option == "--set") {
      // The key may hold slashes of its own ("VstPlugRouting\..."): the group ends at the first.
      const size_t slash = value.find('/');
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
  return "usage: Pendrel [--headless] [--quit-after SECONDS] [--set GROUP/KEY=VALUE]... [--midi-file FILE] "
         "[--wav FILE] [--capture FILE] [--splash-time MS]\n";
}
