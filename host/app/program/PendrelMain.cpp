// Pendrel, the standalone host: the program entry. It starts the framework's process state,
// takes its command line (for tests and checks), runs the application and returns 0, or 1 when
// its start-up failed.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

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
#include "platform/midi/MidiLoopback.h"
#include "platform/registry/Registry.h"
#include "platform/system/StateFolder.h"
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

// Ends the loop once the time has passed on the wall clock (the headless layer's timers run on a
// clock of its own): a thread waits and posts to a hidden window of the user-interface thread.
class QuitAfter {
 public:
  static constexpr uint32_t kQuitMessage = plat::ui::WM_USER + 1;
  explicit QuitAfter(double seconds) {
    plat::ui::WindowClass windowClass;
    windowClass.name = "PendrelQuitAfter";
    windowClass.proc = &proc;
    plat::ui::registerClass(windowClass);
    window = plat::ui::createWindowEx(0, windowClass.name, "", plat::ui::WS_POPUP, 0, 0, 1, 1, plat::ui::Hwnd());
    const auto wait = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0));
    waiter = std::thread([this, wait] {
      std::unique_lock<std::mutex> lock(mutex);
      if (!cancelled.wait_for(lock, wait, [this] { return stop; })) plat::ui::postMessage(window, kQuitMessage, 0, 0);
    });
  }
  ~QuitAfter() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    cancelled.notify_all();
    waiter.join();
    plat::ui::destroyWindow(window);
  }
  QuitAfter(const QuitAfter&) = delete;
  QuitAfter& operator=(const QuitAfter&) = delete;

 private:
  static intptr_t proc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg != kQuitMessage) return plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
    if (PendrelApplication* application = PendrelApplication::running()) application->requestQuit();
    return 0;
  }
  plat::ui::Hwnd window;
  std::mutex mutex;
  std::condition_variable cancelled;
  bool stop = false;
  std::thread waiter;
};

// SIGINT and SIGTERM end the run through the normal quit, so that the session is saved. The
// handler only writes a byte into a pipe; a thread waiting on the pipe posts the quit to the
// loop. A second signal, when the first did not end the program, ends it at once.
class QuitOnSignal {
 public:
  static constexpr uint32_t kQuitMessage = plat::ui::WM_USER + 2;
  QuitOnSignal() {
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    plat::ui::WindowClass windowClass;
    windowClass.name = "PendrelQuitOnSignal";
    windowClass.proc = &proc;
    plat::ui::registerClass(windowClass);
    window = plat::ui::createWindowEx(0, windowClass.name, "", plat::ui::WS_POPUP, 0, 0, 1, 1, plat::ui::Hwnd());
    writeEnd.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    waiter = std::thread([this] {
      char byte = 0;
      while (::read(fds[0], &byte, 1) == 1 && byte == kSignalled) plat::ui::postMessage(window, kQuitMessage, 0, 0);
    });
  }
  // The handler stays: a signal during the shut-down that follows lets it finish.
  ~QuitOnSignal() {
    if (!waiter.joinable()) return;
    const char stop = kStop;
    while (::write(fds[1], &stop, 1) < 0 && errno == EINTR) {
    }
    waiter.join();
    plat::ui::destroyWindow(window);
  }
  QuitOnSignal(const QuitOnSignal&) = delete;
  QuitOnSignal& operator=(const QuitOnSignal&) = delete;

 private:
  static constexpr char kSignalled = 's';
  static constexpr char kStop = 'q';
  static void onSignal(int number) {
    if (signalled.exchange(true)) {
      ::signal(number, SIG_DFL);
      ::raise(number);
      return;
    }
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
      const char byte = kSignalled;
      [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
  }
  static intptr_t proc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (msg != kQuitMessage) return plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
    // A signal is not the Quit command: no question.
    if (PendrelApplication* application = PendrelApplication::running()) application->requestQuit();
    return 0;
  }
  static inline std::atomic<int> writeEnd{-1};
  static inline std::atomic<bool> signalled{false};
  int fds[2] = {-1, -1};
  plat::ui::Hwnd window;
  std::thread waiter;
};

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
    std::unique_ptr<QuitAfter> quitAfter;
    if (line.quitAfter > 0.0) {
      // The headless loop waits for the post on the wall clock, well past the time asked for.
      if (line.headless) plat::ui::headless::setRealWaitLimit(static_cast<uint32_t>(line.quitAfter * 1000.0) + 60000);
      quitAfter = std::make_unique<QuitAfter>(line.quitAfter);
    }
    QuitOnSignal quitOnSignal;
    application.start();
    quitAfter.reset();
    failed = application.hasStartFailed();
  }
  plat::mme::loopback::removeAll();
  // A start that failed (it said why) is not a success to a script that ran the program.
  return failed ? 1 : 0;
}
