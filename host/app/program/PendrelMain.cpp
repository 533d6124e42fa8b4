// Pendrel, the standalone host: the program entry. It starts the framework's process state,
// takes its command line (for tests and checks), runs the application and returns 0, or 1 when
// its start-up failed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/app/UApplication.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FCrashLog.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/AsioHost.h"
#include "host/HostMidiReceiver.h"
#include "host/PDirectMusicDevice.h"
#include "host/app/PendrelApplication.h"
#include "host/app/PendrelCapture.h"
#include "host/app/PendrelCommandLine.h"
#include "host/app/PendrelQuitRequests.h"
#include "platform/midi/MidiLoopback.h"
#include "platform/registry/Registry.h"
#include "platform/system/StateFolder.h"
#include "platform/system/Verbose.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace reg = plat::registry;

// Headless, nobody answers an alert: each is written to stderr and takes its default button.
class AlertLog final : public IAlertPresenter {
 public:
  int32_t showAlert(int32_t, const char* message, const char*, const char*, const char*, uint8_t*) override {
    std::fprintf(stderr, "alert: %s\n", message ? message : "");
    return 1;
  }
  void runModal(CmObject*) override {}
};

void answerAlertsOnStderr() {
  static AlertLog log;
  FAlertFromThread::setPresenter(&log);
  plat::ui::setMessageBoxHandler([](plat::ui::Hwnd, std::string_view text, std::string_view, uint32_t type) -> int32_t {
    std::fprintf(stderr, "alert: %.*s\n", static_cast<int>(text.size()), text.data());
    switch (type & plat::ui::MB_TYPEMASK) {
      case plat::ui::MB_YESNO: case plat::ui::MB_YESNOCANCEL: return plat::ui::IDYES;
      case plat::ui::MB_ABORTRETRYIGNORE: return plat::ui::IDABORT;
      case plat::ui::MB_RETRYCANCEL: return plat::ui::IDRETRY;
      default: return plat::ui::IDOK;
    }
  });
}

bool setNullDriverFile(const std::string& wav) {
  reg::HKEY key = nullptr;
  if (reg::createKey(reg::HKEY_LOCAL_MACHINE, "software\\asio\\Null WAV Driver", &key) != reg::ERROR_SUCCESS) return false;
  reg::setValue(key, "File", reg::REG_SZ, reinterpret_cast<const uint8_t*>(wav.c_str()),
                static_cast<reg::DWORD>(wav.size() + 1));
  reg::closeKey(key);
  return true;
}

constexpr const char* kMidiFilePort = "MIDI File";

}  // namespace

int main(int argc, char** argv) {
  PendrelCommandLine line;
  if (!line.parse(argc, argv)) {
    std::fprintf(stderr, "%s\n%s", line.error.c_str(), PendrelCommandLine::usage());
    return 2;
  }
  if (line.helpAsked || line.versionAsked) {
    if (line.versionAsked) std::printf("Pendrel %s\n", PENDREL_VERSION);
    if (line.helpAsked) std::printf("%s\n%s", PendrelCommandLine::usage(), PendrelCommandLine::help());
    return 0;
  }
  plat::sys::setVerbose(line.verbose);
  if (line.headless) {
    // The instrument's own copy of the window layer reads the same variable.
    ::setenv("VARNIX_UI", "headless", 1);
    answerAlertsOnStderr();
  }
  // The program's folder need not be writable: the log goes with the settings from the start,
  // before the application would move it there.
  if (installCrashLog()) placeCrashLogIn((plat::sys::stateFolder() + "/" + PendrelApplication::kDataFolder).c_str());
  const std::string wavFile = line.wav;
  if (!wavFile.empty() && !setNullDriverFile(wavFile)) std::fprintf(stderr, "could not set the WAV file\n");
  HostMidiReceiver::setDriverCreator(&PDirectMusicDevice::createDrivers);
  if (!line.midiFile.empty() && !plat::mme::loopback::addMidiFileInput(kMidiFilePort, line.midiFile.c_str())) {
    std::error_code error;
    const char* why = std::filesystem::is_directory(line.midiFile, error) ? "it is a folder"
                      : !std::filesystem::exists(line.midiFile, error)   ? "there is no such file"
                      : ::access(line.midiFile.c_str(), R_OK) != 0        ? "it cannot be read"
                                                                          : "it is not a standard MIDI file";
    std::fprintf(stderr, "could not play %s: %s\n", line.midiFile.c_str(), why);
    return 1;
  }
  bool failed = false;
  {
    PendrelApplication application;
    // Headless, the layer's clock follows the wall clock: the program plays in real time.
    if (line.headless) plat::ui::headless::setWallClockPace(true);
    // The splash shows while the instrument loads and closes when the editor is there: the start
    // does not wait for a click as well, unless the command line asks it to.
    UApplication::setSplashTime(static_cast<uint32_t>(line.splashTime));
    AsioDriverRegistry::registerBuiltIns(application.getProgramPath().c_str());
    for (const auto& setting : line.settings) application.addSettingOverride(setting.group, setting.key, setting.value);
    if (!line.midiFile.empty()) application.setRunPort(kMidiFilePort);
    if (!line.capture.empty()) {
      const std::string png = line.capture;
      application.setShutDownHook([png](PendrelApplication& app) {
        if (!app.getPlug() || !captureEditorWindow(*app.getPlug(), png))
          std::fprintf(stderr, "could not capture the editor into %s\n", png.c_str());
        else
          std::printf("capture %s\n", png.c_str());
      });
    }
    std::unique_ptr<PendrelQuitAfter> quitAfter;
    if (line.quitAfter > 0.0) {
      // The headless loop waits for the post on the wall clock, well past the time asked for.
      if (line.headless) plat::ui::headless::setRealWaitLimit(static_cast<uint32_t>(line.quitAfter * 1000.0) + 60000);
      quitAfter = std::make_unique<PendrelQuitAfter>(line.quitAfter);
    }
    PendrelQuitOnSignal quitOnSignal;
    application.start();
    quitAfter.reset();
    failed = application.hasStartFailed();
  }
  plat::mme::loopback::removeAll();
  // A start that failed (it said why) is not a success to a script that ran the program.
  return failed ? 1 : 0;
}
