// The built program's folder, copied elsewhere and run as a user runs it from a shell: headless,
// on the null WAV driver, with a MIDI file played into its receiver. The notes must sound at
// their pitch in the file the driver writes. On X11 (label x11) the editor shows in its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef PENDREL_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

#include "platform/ui/ImageCodec.h"
#include "tests/common/TestFolders.h"
#include "host/VstPlugHost.h"
#include "tests/host/HostTestSupport.h"
#ifdef PENDREL_JACK
#include "tests/host/JackTestSupport.h"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A copy of the built folder somewhere else: the program must find everything beside itself.
std::string copyFolder(const char* tag) {
  const std::string to = testing_support::makeTempFolder(tag) + "/pendrel";
  fs::copy(PENDREL_FOLDER, to, fs::copy_options::recursive);
  return to;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program with its own settings home; answers its exit status (the leak checker's
// report, when the build has one, makes it fail). `relative`: started from the folder's parent
// by a relative name, as a user types it in a shell.
[[maybe_unused]] int runPendrel(const std::string& folder, const std::string& home, const std::string& arguments,
                                const std::string& log, bool relative = false) {
  const fs::path program = fs::path(folder) / "Pendrel";
  const std::string started =
      relative ? "cd " + program.parent_path().parent_path().string() + " && " : std::string();
  const std::string name = relative ? program.parent_path().filename().string() + "/Pendrel" : program.string();
  const std::string line = started + "env VARNIX_HOME=" + home + " " + name + " " + arguments + " > " + log +
                           ".out 2> " + log + ".err";
  return std::system(line.c_str());
}

// Pendrel started in the background as a user's shell starts it, with its own settings home;
// its output goes to <log>.out and <log>.err.
[[maybe_unused]] pid_t spawnPendrel(const std::string& folder, const std::string& home, const std::vector<std::string>& arguments,
                                    const std::string& log) {
  std::vector<std::string> args = {folder + "/Pendrel"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return host_test::spawnProgram(args, {"VARNIX_HOME=" + home}, log);
}

// Waits (a generous cap that only ends a hung run) until the condition holds.
[[maybe_unused]] bool waitUntil(const std::function<bool()>& done, int seconds = 60) {
  for (int i = 0; i < seconds * 20; ++i, ::usleep(50000))
    if (done()) return true;
  return done();
}

// The exit of a spawned run: its wait status, or -1 when it did not end within the cap (it is
// killed then).
[[maybe_unused]] int waitExit(pid_t pid, int seconds = 90) {
  int status = 0;
  if (waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

[[maybe_unused]] std::string describe(int status) {
  if (status == -1) return "did not end";
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

[[maybe_unused]] uintmax_t sizeOf(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

#ifdef REWIRE_MIXER
// The device's shared memory and semaphores are named machine-wide by the descriptions' IPC
// name: cases that run side by side (ctest -j) give their copies a name of their own, or their
// mixers and slaves meet each other's blocks (the mixers' locks and sockets are apart already, in
// each case's own folder). Answers how many descriptions were given it.
int useOwnIpcName(const std::vector<std::string>& folders) {
  static int counter = 0;
  const std::string name = "VarnixReWireIPC" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
  const std::string from = "value=\"VarnixReWireIPC\"";
  int given = 0;
  for (const std::string& folder : folders) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".rwdef") continue;
      std::string text = slurp(entry.path().string());
      const size_t at = text.find(from);
      if (at == std::string::npos) continue;
      text.replace(at, from.size(), "value=\"" + name + "\"");
      testing_support::writeFile(entry.path().string(), text);
      ++given;
    }
  }
  return given;
}
#endif

#if !defined(PENDREL_X11) && !defined(PENDREL_JACK)
// The first channel of a float WAV file of two channels or more, as far as it is written; empty
// when it has fewer.
std::vector<float> leftChannelOf(const std::string& wav) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(wav);
  if (bytes.size() <= 44 || bytes[22] < 2) return {};
  const size_t channels = bytes[22];
  const size_t frames = (bytes.size() - 44) / (4 * channels);
  std::vector<float> left(frames);
  for (size_t i = 0; i < frames; ++i) std::memcpy(&left[i], &bytes[44 + i * channels * 4], 4);
  return left;
}

// The file plays from when the engine runs (in slave mode from the mixer's first block that
// reached the plug-in): the first note is where the sound begins (or the end, before it does),
// the others a second apart. Each is read from 0.2 s into it.
size_t onsetOf(const std::vector<float>& left) {
  return static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return std::fabs(v) > 0.005f; }) -
                             left.begin());
}
constexpr size_t kNotesApart = 44100, kIntoTheNote = 8820, kNoteWindow = 8192;

// Whether the file, as far as it is written, holds what expectNotesAtPitch reads of `notes` notes.
bool holdsNotes(const std::string& wav, size_t notes) {
  const std::vector<float> left = leftChannelOf(wav);
  const size_t onset = onsetOf(left);
  return onset < left.size() && onset + (notes - 1) * kNotesApart + kIntoTheNote + kNoteWindow < left.size();
}

// The keys, a second apart from where the sound begins, at their pitch in the float WAV file.
void expectNotesAtPitch(const std::string& wav, const std::vector<int>& keys) {
  const std::vector<float> left = leftChannelOf(wav);
  ASSERT_FALSE(left.empty()) << wav << " holds no frames of two channels or more";
  const size_t frames = left.size();
  const size_t onset = onsetOf(left);
  ASSERT_LT(onset, frames) << "no sound in " << wav;
  for (size_t n = 0; n < keys.size(); ++n) {
    const size_t from = onset + n * kNotesApart + kIntoTheNote;
    ASSERT_LT(from + kNoteWindow, frames) << "key " << keys[n] << " is not in the file";
    const std::vector<float> window(left.begin() + static_cast<std::ptrdiff_t>(from),
                                    left.begin() + static_cast<std::ptrdiff_t>(from + kNoteWindow));
    const double expected = 440.0 * std::pow(2.0, (keys[n] - 69) / 12.0);
    const double got = host_test::pitchOf(window, 44100.0);
    EXPECT_NEAR(got / expected, 1.0, 0.02) << "key " << keys[n] << ": " << got << " Hz";
  }
}

TEST(PendrelProgramTest, MidiFileThroughTheNullDriverSoundsAtItsPitch) {
  const std::string folder = copyFolder("pendrel-run");
  const std::string work = testing_support::makeTempFolder("pendrel-work");
  const std::vector<int> keys = {48, 52, 55, 57};  // C3 E3 G3 A3
  host_test::writeMidiPhrase(work + "/notes.mid", keys, 288, 192, 154);  // from 1.5 s, held 0.8 s
  const std::string wav = work + "/out.wav";
  // It plays until the driver's file holds every note, then a signal quits it as a user's would
  // (its quit-after only ends a hung run).
  const pid_t pid = spawnPendrel(folder, work + "/home",
                                 {"--headless", "--set", "PendrelAudio/ASIO Driver=Null WAV Driver", "--wav", wav,
                                  "--midi-file", work + "/notes.mid", "--quit-after", "120"},
                                 work + "/log");
  ASSERT_GT(pid, 0);
  const bool played = waitUntil([&] { return holdsNotes(wav, keys.size()); });
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid);
  ASSERT_TRUE(played) << slurp(work + "/log.err");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << slurp(work + "/log.err");
  EXPECT_EQ(slurp(work + "/log.err").find("alert:"), std::string::npos) << slurp(work + "/log.err");
  expectNotesAtPitch(wav, keys);
  // The run's port was not the user's choice, and the first start has passed.
  const std::string settings = slurp(work + "/home/Pendrel/Defaults.xml");
  EXPECT_NE(settings.find("First Start"), std::string::npos);
  const std::string key = "name=\"MIDI Port\" value=\"";
  const size_t at = settings.find(key);
  ASSERT_NE(at, std::string::npos) << settings;
  const std::string stored = settings.substr(at + key.size(), settings.find('"', at + key.size()) - at - key.size());
  EXPECT_EQ(stored.find("MIDI File"), std::string::npos) << stored;
}

// The null WAV driver into the run's own file, chosen for the run.
std::vector<std::string> onTheNullDriver(const std::string& work) {
  return {"--headless", "--set", "PendrelAudio/ASIO Driver=Null WAV Driver", "--wav", work + "/out.wav"};
}

#ifdef REWIRE_MIXER
// With a mixer running the device, the program becomes its slave; in hybrid mode its own MIDI
// input plays into the mixer's blocks as well. Started by its full path or by a relative one.
class PendrelSlaveTest : public testing::TestWithParam<bool> {};

TEST_P(PendrelSlaveTest, HybridSlaveOfAMixerPlaysItsMidiFileIntoTheMixersFile) {
  const bool relative = GetParam();
  const std::string folder = copyFolder("pendrel-rewire");
  ASSERT_EQ(useOwnIpcName({folder}), 2) << "the device's and the host's descriptions";
  const std::string work = testing_support::makeTempFolder("pendrel-rewire-work");
  const std::vector<int> keys = {48, 52, 55, 57};
  host_test::writeMidiPhrase(work + "/notes.mid", keys, 288, 192, 154);  // from 1.5 s, held 0.8 s
  // A socket folder of its own: no other mixer on the machine is met.
  const std::string sockets = testing_support::makeTempFolder("pendrel-rewire-sockets");
  ASSERT_EQ(::setenv("VARNIX_REWIRE_FOLDER", sockets.c_str(), 1), 0);
  const std::string wav = work + "/mixer.wav";
  // The mixer records from its slave's first served block until five seconds after the first
  // sound, which holds the four notes a second apart, however long the slave took to load its
  // instrument and attach on a busy machine. Its waits, its length and the slave's quit-after
  // are caps that only end a hung run; the mixer's quit ends the slave.
  const pid_t mixer = host_test::spawnProgram({REWIRE_MIXER, folder + "/VarnixReWire.so", "--from-served", "--after-sound",
                                               "5", "--seconds", "30", "--wait-panel", "30", "--out", wav},
                                              {"VARNIX_HOME=" + work + "/home"}, work + "/mixer");
  ASSERT_GT(mixer, 0);
  const int status = runPendrel(folder, work + "/home",
                                "--headless --set Pendrel/HybridRewireMode=1 --midi-file " + work + "/notes.mid --quit-after 100",
                                work + "/log", relative);
  const int mixed = waitExit(mixer, 30);
  ::unsetenv("VARNIX_REWIRE_FOLDER");
  const std::string said = slurp(work + "/mixer.out") + slurp(work + "/mixer.err");
  ASSERT_EQ(status, 0) << slurp(work + "/log.err");
  // The mixer's quit ended the slave, which asked nothing.
  EXPECT_EQ(slurp(work + "/log.err").find("alert:"), std::string::npos) << slurp(work + "/log.err");
  ASSERT_TRUE(WIFEXITED(mixed) && WEXITSTATUS(mixed) == 0) << describe(mixed) << ": " << said;
  ASSERT_NE(said.find("panel connected"), std::string::npos) << said;
  expectNotesAtPitch(wav, keys);
}

INSTANTIATE_TEST_SUITE_P(StartedBy, PendrelSlaveTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "RelativePath" : "FullPath"; });

// A copy of the folder named Synth, started while the first program is the mixer's panel, is
// refused as a second panel and plays on its own driver; the mixer killed (no quit reaches its
// panel), the first program ends as it does on the quit, its settings written.
TEST(PendrelSlaveClientsTest, ASecondCopyPlaysOnItsOwnAndThePanelEndsWithItsMixer) {
  const std::string folder = copyFolder("pendrel-rewire-first");
  const std::string synth = testing_support::makeTempFolder("pendrel-rewire-synth") + "/Synth";
  fs::copy(PENDREL_FOLDER, synth, fs::copy_options::recursive);
  ASSERT_EQ(useOwnIpcName({folder, synth}), 4) << "the device's and the host's descriptions, in both copies";
  const std::string work = testing_support::makeTempFolder("pendrel-rewire-two");
  const std::string sockets = "VARNIX_REWIRE_FOLDER=" + testing_support::makeTempFolder("pendrel-rewire-sockets");
  // No session folder and a settings home each: the second start is a program of its own, not a
  // command line handed over to the first.
  const std::string noSession = "XDG_RUNTIME_DIR=";
  // It and the programs run for longer than any wait here (the mixer at a low rate: it holds
  // what it plays): only the mixer's death ends the first program.
  const pid_t mixer = host_test::spawnProgram(
      {REWIRE_MIXER, folder + "/VarnixReWire.so", "--rate", "8000", "--seconds", "300", "--wait-panel", "60"},
      {"VARNIX_HOME=" + work + "/mixer-home", sockets}, work + "/mixer");
  ASSERT_GT(mixer, 0);
  const pid_t first =
      host_test::spawnProgram({folder + "/Pendrel", "--headless", "--set", "Pendrel/Tempo=99", "--quit-after", "300"},
                              {"VARNIX_HOME=" + work + "/first", sockets, noSession}, work + "/first");
  const bool connected = waitUntil([&] { return slurp(work + "/mixer.out").find("panel connected") != std::string::npos; });
  std::vector<std::string> ownDriver = onTheNullDriver(work);
  ownDriver.insert(ownDriver.begin(), synth + "/Pendrel");
  ownDriver.insert(ownDriver.end(), {"--quit-after", "300"});
  const pid_t second =
      host_test::spawnProgram(ownDriver, {"VARNIX_HOME=" + work + "/second", sockets, noSession}, work + "/second");
  const bool playsOnItsOwn = waitUntil([&] { return sizeOf(work + "/out.wav") > 65536; });
  ::kill(mixer, SIGKILL);
  waitExit(mixer);
  const int firstStatus = waitExit(first);
  ::kill(second, SIGTERM);
  const int secondStatus = waitExit(second);
  ASSERT_TRUE(connected) << slurp(work + "/mixer.out") << slurp(work + "/first.err");
  EXPECT_TRUE(playsOnItsOwn) << "the second copy took the panel's place (" << describe(secondStatus) << "); "
                            << slurp(work + "/second.err");
  ASSERT_TRUE(WIFEXITED(firstStatus)) << "the panel outlived its mixer: " << describe(firstStatus) << "\n"
                                      << slurp(work + "/first.err");
  EXPECT_EQ(WEXITSTATUS(firstStatus), 0) << slurp(work + "/first.err");
  const std::string settings = slurp(work + "/first/Pendrel/Defaults.xml");
  EXPECT_NE(settings.find("\"Tempo\" value=\"99\""), std::string::npos) << settings.substr(0, 800);
  ASSERT_TRUE(WIFEXITED(secondStatus)) << describe(secondStatus) << "\n" << slurp(work + "/second.err");
  EXPECT_EQ(WEXITSTATUS(secondStatus), 0) << slurp(work + "/second.err");
}
#endif

// A library beside the program that is no library is not "not found": the alert says it cannot
// be loaded, and the loader's reason.
TEST(PendrelProgramTest, AGarbageLibraryIsSaidNotToLoadAndWhy) {
  const std::string folder = copyFolder("pendrel-garbage");
  testing_support::writeFile(folder + "/Pendrel.so", "these bytes are no shared library\n");
  const std::string work = testing_support::makeTempFolder("pendrel-garbage-work");
  const int status = runPendrel(folder, work + "/home", "--headless --quit-after 30", work + "/log");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "a start that failed";
  const std::string said = slurp(work + "/log.err");
  EXPECT_NE(said.find("alert: Plugin \"Pendrel.so\" cannot be loaded: "), std::string::npos) << said;
  EXPECT_NE(said.find("Pendrel.so: "), std::string::npos) << "the loader's words: " << said;
  EXPECT_EQ(said.find("not found"), std::string::npos) << said;
}

// What a user types first: the options and their values, the version; a MIDI file that is a
// folder ends the start with a word, not an abort.
TEST(PendrelProgramTest, TheCommandLineAnswersHelpVersionAndAFolderAsMidiFile) {
  const std::string folder = copyFolder("pendrel-line");
  const std::string work = testing_support::makeTempFolder("pendrel-line-work");
  const struct {
    std::string arguments;
    int status;
    const char* stream;
    std::string said;
  } cases[] = {
      {"--help", 0, "out", "--set GROUP/KEY=VALUE"},
      {"-h", 0, "out", "PendrelAudio/ASIO Driver"},
      {"--version", 0, "out", "Pendrel 0."},
      {"--headless --midi-file " + work, 1, "err", "could not play " + work + ": it is a folder"},
      {"--headless --midi-file " + work + "/none.mid", 1, "err", "there is no such file"},
      {"--bogus", 2, "err", "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    const int status = runPendrel(folder, work + "/home", c.arguments, work + "/log");
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments << ": " << slurp(work + "/log.err");
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments << ": " << slurp(work + "/log.err");
    const std::string said = slurp(work + "/log." + c.stream);
    EXPECT_NE(said.find(c.said), std::string::npos) << c.arguments << ": " << said << slurp(work + "/log.err");
  }
}

TEST(PendrelProgramTest, WithoutItsLibraryItSaysSoAndEndsWithAFailure) {
  const std::string folder = copyFolder("pendrel-bare");
  fs::remove(folder + "/Pendrel.so");
  const std::string work = testing_support::makeTempFolder("pendrel-bare-work");
  const int status = runPendrel(folder, work + "/home", "--headless --quit-after 30", work + "/log");
  ASSERT_TRUE(WIFEXITED(status)) << describe(status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << "a start that failed is no success to the script that ran it";
  EXPECT_NE(slurp(work + "/log.err").find("alert: Plugin \"Pendrel.so\" not found!"), std::string::npos)
      << slurp(work + "/log.err");
}

// SIGINT (Ctrl+C in the shell) and SIGTERM (the session ending) while it plays: the program
// ends through its quit and the settings of the run are written.
TEST(PendrelProgramTest, SigintAndSigtermEndItWithTheSettingsSaved) {
  const std::string folder = copyFolder("pendrel-signal");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    const std::string work = testing_support::makeTempFolder("pendrel-signal-work");
    std::vector<std::string> arguments = onTheNullDriver(work);
    arguments.insert(arguments.end(), {"--set", "Pendrel/Tempo=99", "--quit-after", "120"});
    const pid_t pid = spawnPendrel(folder, work + "/home", arguments, work + "/log");
    ASSERT_GT(pid, 0);
    // Playing: the driver's file grows past its header.
    const bool playing = waitUntil([&] { return sizeOf(work + "/out.wav") > 65536; });
    ::kill(pid, signal);
    const int status = waitExit(pid);
    ASSERT_TRUE(playing) << slurp(work + "/log.err");
    ASSERT_TRUE(WIFEXITED(status)) << describe(status) << "\n" << slurp(work + "/log.err");
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(work + "/log.err");
    const std::string settings = slurp(work + "/home/Pendrel/Defaults.xml");
    EXPECT_NE(settings.find("\"Tempo\" value=\"99\""), std::string::npos) << settings.substr(0, 800);
  }
}

// Everything of a folder below it, as paths relative to it.
std::vector<std::string> entriesBelow(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) entries.push_back(fs::relative(entry.path(), folder).string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Installed for every user, the program's folder is not theirs to write: a run, and a crash,
// leave it as it was; the component folder and the crash report are in the settings folder.
TEST(PendrelProgramTest, ARunAndACrashWriteNothingBesideTheProgram) {
  const std::string folder = copyFolder("pendrel-installed");
  const std::vector<std::string> shipped = entriesBelow(folder);
  const std::string work = testing_support::makeTempFolder("pendrel-installed-work");
  std::vector<std::string> arguments = onTheNullDriver(work);
  arguments.insert(arguments.end(), {"--quit-after", "120"});
  const pid_t pid = spawnPendrel(folder, work + "/home", arguments, work + "/log");
  ASSERT_GT(pid, 0);
  const bool playing = waitUntil([&] { return sizeOf(work + "/out.wav") > 65536; });
  ::kill(pid, SIGSEGV);
  const int status = waitExit(pid);
  ASSERT_TRUE(playing) << slurp(work + "/log.err");
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
  EXPECT_EQ(entriesBelow(folder), shipped);
  EXPECT_TRUE(fs::is_directory(work + "/home/Components"));
  EXPECT_NE(slurp(work + "/home/Pendrel/Pendrel.LOG").find("Exception code: C0000005"), std::string::npos)
      << slurp(work + "/log.err");
}

// A settings file that does not read (cut off, or random bytes) is moved aside with a message
// that names it, and the run goes on with the defaults and writes a good file at its end.
TEST(PendrelProgramTest, AnUnreadableSettingsFileIsMovedAsideWithAMessage) {
  const std::string folder = copyFolder("pendrel-damaged");
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"Pendrel/Defaults.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Defaults>\n<Attributes x:id=\"Pend"},
      {"Pendrel/Defaults.xml", noise},
      {"Registry/HKEY_LOCAL_MACHINE.sqlite", noise},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.file);
    const std::string work = testing_support::makeTempFolder("pendrel-damaged-work");
    const std::string path = work + "/home/" + damaged.file;
    fs::create_directories(fs::path(path).parent_path());
    testing_support::writeFile(path, damaged.bytes);
    std::vector<std::string> arguments = onTheNullDriver(work);
    arguments.insert(arguments.end(), {"--set", "Pendrel/First Start=1", "--quit-after", "3"});
    const pid_t pid = spawnPendrel(folder, work + "/home", arguments, work + "/log");
    ASSERT_GT(pid, 0);
    const int status = waitExit(pid);
    const std::string errors = slurp(work + "/log.err");
    ASSERT_TRUE(WIFEXITED(status)) << describe(status) << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(errors.find("alert: The settings file \"" + path + "\" could not be read"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Audio Engine could not be started"), std::string::npos) << errors;
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
      if (entry.path().filename().string().rfind(fs::path(path).filename().string() + ".bad-", 0) == 0)
        aside.push_back(entry.path().string());
    ASSERT_EQ(aside.size(), 1u) << errors;
    EXPECT_EQ(slurp(aside[0]), damaged.bytes) << "what was in it is kept";
    EXPECT_NE(errors.find(aside[0]), std::string::npos) << "the message names where it went: " << errors;
    EXPECT_NE(slurp(work + "/home/Pendrel/Defaults.xml").find("PendrelAudio"), std::string::npos) << "a good file at the end";
  }
}

// The loudest sample of the float WAV file's first channel.
float peakOf(const std::string& wav) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(wav);
  if (bytes.size() <= 44) return -1.0f;
  const int channels = std::max<int>(bytes[22], 1);
  float peak = 0.0f;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4 * static_cast<size_t>(channels)) {
    float value = 0.0f;
    std::memcpy(&value, &bytes[at], 4);
    peak = std::max(peak, std::fabs(value));
  }
  return peak;
}

// What a run leaves in the instrument is there in the next: a first run keeps the state it
// ended with, and a kept state with the main volume down is what the next run plays with (and
// keeps again).
TEST(PendrelProgramTest, TheInstrumentsStateIsKeptFromOneRunToTheNext) {
  const std::string folder = copyFolder("pendrel-state");
  const std::string work = testing_support::makeTempFolder("pendrel-state-work");
  const std::string state = "/Pendrel/Pendrel Last Session.fxb";
  constexpr float kQuiet = 0.01f;  // the main volume, near its bottom
  host_test::writeMidiPhrase(work + "/notes.mid", {57, 57}, 192, 192, 96);
  auto run = [&](const std::string& name) {
    fs::create_directories(work + "/" + name);
    std::vector<std::string> arguments = onTheNullDriver(work + "/" + name);
    arguments.insert(arguments.end(), {"--set", "Pendrel/First Start=1", "--midi-file", work + "/notes.mid", "--quit-after", "4"});
    const pid_t pid = spawnPendrel(folder, work + "/" + name + "/home", arguments, work + "/" + name + "/log");
    EXPECT_GT(pid, 0);
    const int status = pid > 0 ? waitExit(pid) : -1;
    EXPECT_EQ(status, 0) << describe(status) << slurp(work + "/" + name + "/log.err");
    return peakOf(work + "/" + name + "/out.wav");
  };
  const float loud = run("first");
  ASSERT_GT(loud, 0.005f) << "the notes sound";
  ASSERT_TRUE(fs::exists(work + "/first/home" + state)) << "the first run keeps its state";

  // The same instrument, its main volume all the way down, as a kept state of the next run.
  {
    VstPlugHost host((folder + "/Pendrel").c_str());
    VstPlug* plug = host.load(0);
    ASSERT_NE(plug, nullptr);
    plug->getEffect()->setParameter(plug->getEffect(), 0, kQuiet);
    fs::create_directories(work + "/next/home/Pendrel");
    ASSERT_EQ(host.saveState(*plug, (work + "/next/home" + state).c_str()), 1);
    host.unload(plug);
    VstPlug* check = host.load(0);
    ASSERT_EQ(host.loadState(*check, (work + "/next/home" + state).c_str()), 1);
    ASSERT_EQ(check->getEffect()->getParameter(check->getEffect(), 0), kQuiet) << "the state file holds the volume";
    host.unload(check);
  }
  const float quiet = run("next");
  EXPECT_GE(quiet, 0.0f);
  EXPECT_LT(quiet, loud / 10.0f) << "the run plays with the state it was given";
  VstPlugHost host((folder + "/Pendrel").c_str());
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  ASSERT_EQ(host.loadState(*plug, (work + "/next/home" + state).c_str()), 1);
  EXPECT_EQ(plug->getEffect()->getParameter(plug->getEffect(), 0), kQuiet) << "and keeps it";
  host.unload(plug);
}
#elif defined(PENDREL_JACK)
// Whether the port plays into the server's first playback port: its client has started (the
// driver connects its outputs once it runs, after it opened and probed the server).
bool plays(const jack_test::PortWatch& ports, const std::string& port) {
  return !port.empty() && ports.isConnectedTo(port, "system:playback_1");
}

// The same asked of a server that the case kills and starts again, which no watching client
// outlives: a jack_lsp of its own each time (that server runs asynchronously, and a hung answer
// counts as not yet).
bool playsOnOwnServer(const std::string& port) {
  return std::system(("timeout 10 jack_lsp -c '" + port + "' 2>/dev/null | grep -q 'system:playback_1'").c_str()) == 0;
}

// The programs a case started, killed and reaped when the case ends however it ends (an assertion
// that returns early included): none is left holding the server for the next case.
class StartedPrograms {
 public:
  StartedPrograms() = default;
  StartedPrograms(const StartedPrograms&) = delete;
  StartedPrograms& operator=(const StartedPrograms&) = delete;
  ~StartedPrograms() {
    for (const pid_t pid : pids) {
      if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0) continue;  // ended and reaped, or not ours
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  pid_t add(pid_t pid) {
    pids.push_back(pid);
    return pid;
  }

 private:
  std::vector<pid_t> pids;
};

// The seconds left of a case's budget for its waits: a cap that only ends a hung run, set inside
// ctest's timeout of a case so that a hang is reported with what was seen, not cut off unsaid.
class Budget {
 public:
  explicit Budget(int seconds) : end(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
  int left() const {
    const auto rest = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
    return std::max(1, static_cast<int>(rest.count()));
  }

 private:
  std::chrono::steady_clock::time_point end;
};

// How jack_midiseq's port reaches Pendrel: chosen and running before Pendrel starts, chosen and
// started once Pendrel runs (the stored choice is connected when the source appears), or with no
// choice at all, patched from outside into Pendrel's own MIDI input.
enum class SourceRoad { kRunningFirst, kStartedLater, kPatchedIn };

// On a private dummy server (tools/with-jackd): jack_midiseq's note through JACK MIDI into
// Pendrel, and the instrument through JACK audio into jack_rec's file at the note's pitch.
class PendrelProgramJackTest : public testing::TestWithParam<SourceRoad> {};

std::string nameOf(SourceRoad road) {
  switch (road) {
    case SourceRoad::kRunningFirst:
      return "RunningFirst";
    case SourceRoad::kStartedLater:
      return "StartedLater";
    case SourceRoad::kPatchedIn:
      return "PatchedIn";
  }
  return "";
}

TEST_P(PendrelProgramJackTest, PlaysJackMidiseqIntoJackRecAtThePitch) {
  ASSERT_NE(std::getenv("JACK_DEFAULT_SERVER"), nullptr) << "needs tools/with-jackd";
  const SourceRoad road = GetParam();
  const bool sourceLater = road != SourceRoad::kRunningFirst;
  const std::string folder = copyFolder("pendrel-jack");
  const std::string work = testing_support::makeTempFolder("pendrel-jack-work");
  const std::string rec = work + "/rec.wav";
  jack_test::PortWatch ports;
  REQUIRE_JACK_SERVER(ports.isOpen());
  // The waits together; the recording, the quit and the sequencer's end have caps of their own.
  const Budget budget(60);
  StartedPrograms started;
  // A sequencer of this case's own name, so that one left over from elsewhere is not taken for it;
  // A3 for half a second of every second, into the port the program is told to take its MIDI from.
  const std::string source = "seq" + std::to_string(::getpid());
  const std::string sourcePort = source + ":out";
  auto startSource = [&] { return started.add(jack_test::spawnQuiet({"jack_midiseq", source, "48000", "0", "57", "24000"})); };
  pid_t sequencer = sourceLater ? 0 : startSource();
  const bool sourceFirst =
      sourceLater || (sequencer > 0 && waitUntil([&] { return ports.hasPort(sourcePort); }, budget.left()));
  const std::string choice =
      road == SourceRoad::kPatchedIn ? "PendrelMidi/MIDI Port=" : "PendrelMidi/MIDI Port=I|JACK MIDI|" + sourcePort;
  // Pendrel's ports are the ones that appear after its start: a Pendrel left over from elsewhere
  // holds the plain names.
  const std::set<std::string> before = ports.ports("^Pendrel");
  const pid_t pid = sequencer >= 0 && sourceFirst
                        ? started.add(spawnPendrel(folder, work + "/home", {"--headless", "--set", choice}, work + "/log"))
                        : -1;
  // The recording starts once the program plays into the server and the sequencer's port is
  // connected (a cold start on a busy machine can take seconds). It lasts four of the sequencer's
  // loops, so that at least two whole notes lie inside it.
  std::string output;
  const bool playing = pid > 0 && waitUntil([&] {
                         output = ports.newPort("^Pendrel[^:]*:out_1$", before);
                         return plays(ports, output);
                       }, budget.left());
  if (playing && sourceLater) sequencer = startSource();
  const bool patched = road != SourceRoad::kPatchedIn ||
                       (playing && sequencer > 0 && waitUntil([&] {
                          const std::string input = ports.newPort("^Pendrel MIDI[^:]*:midi_in$", before);
                          return !input.empty() && ports.hasPort(sourcePort) && ports.connect(sourcePort, input);
                        }, budget.left()));
  const bool connected = patched && playing && sequencer > 0 &&
                         waitUntil([&] { return ports.isConnected(sourcePort); }, budget.left());
  const std::string pair = "'" + output + "' '" + output.substr(0, output.size() - 1) + "2'";
  const bool recorded =
      connected && std::system(("timeout 30 jack_rec -f " + rec + " -d 4 " + pair + " > " + work + "/rec.log 2>&1").c_str()) == 0;
  // What the test needs is recorded: the program ends through its normal quit, which stores its settings.
  if (pid > 0) ::kill(pid, SIGTERM);
  const int status = pid > 0 ? waitExit(pid, 20) : -1;
  if (sequencer > 0) {
    ::kill(sequencer, SIGTERM);
    waitExit(sequencer, 10);
  }
  const std::string errors = slurp(work + "/log.out") + slurp(work + "/log.err");
  const char* noSource = "jack_midiseq did not start (tools/bootstrap installs the JACK example clients)";
  ASSERT_TRUE(sourceLater || sequencer > 0) << noSource;
  ASSERT_TRUE(sourceFirst) << "jack_midiseq's port " << sourcePort << " did not appear";
  ASSERT_GT(pid, 0) << "Pendrel did not start";
  ASSERT_TRUE(playing) << "Pendrel never played into the server (its output: '" << output << "'): " << errors;
  ASSERT_GT(sequencer, 0) << noSource;
  ASSERT_TRUE(patched) << "no port 'Pendrel MIDI:midi_in' to patch the sequencer into: " << errors;
  ASSERT_TRUE(connected) << "Pendrel never took the sequencer's port: " << errors;
  ASSERT_TRUE(recorded) << "jack_rec: " << slurp(work + "/rec.log") << "\nPendrel: " << errors;
  ASSERT_TRUE(WIFEXITED(status)) << describe(status) << "\n" << errors;
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
  const std::vector<uint8_t> bytes = testing_support::readBytes(rec);
  ASSERT_GT(bytes.size(), 44u);
  ASSERT_EQ(bytes[34], 16);  // jack_rec's 16-bit samples, two channels, 48000 Hz
  const size_t frames = (bytes.size() - 44) / 4;
  std::vector<float> left(frames);
  for (size_t i = 0; i < frames; ++i)
    left[i] = static_cast<float>(static_cast<int16_t>(bytes[44 + 4 * i] | (bytes[45 + 4 * i] << 8))) / 32768.0f;
  // Every window that lies wholly inside a loud stretch is the note. The recording starts at no
  // particular point of jack_midiseq's loop, so a window can straddle a note's start or end, where
  // silence and the attack's or release's edge make any pitch reading meaningless.
  int measured = 0;
  auto loud = [](const std::vector<float>& part) {
    return *std::max_element(part.begin(), part.end()) >= 0.02f;
  };
  for (size_t from = 0; from + 4096 < frames; from += 12000) {
    const std::vector<float> window(left.begin() + static_cast<std::ptrdiff_t>(from),
                                    left.begin() + static_cast<std::ptrdiff_t>(from + 4096));
    if (!loud(std::vector<float>(window.begin(), window.begin() + 1024)) ||
        !loud(std::vector<float>(window.end() - 1024, window.end())))
      continue;
    const double got = host_test::pitchOf(window, 48000.0);
    EXPECT_NEAR(got / 220.0, 1.0, 0.02) << "at frame " << from << ": " << got << " Hz";
    ++measured;
  }
  EXPECT_GE(measured, 2) << errors;
  // The source is still the stored choice, and a patch from outside is none.
  EXPECT_EQ(slurp(work + "/home/Pendrel/Defaults.xml").find("I|JACK MIDI|" + sourcePort) != std::string::npos,
            road != SourceRoad::kPatchedIn);
}

#ifdef VARNIX_JACK_RECORDER
// What the recorder took of a port from the moment the port appeared: its samples at the
// server's 48000 Hz and when it connected, on the monotonic clock in milliseconds.
struct Recording {
  std::vector<float> samples;
  double connectedMs = -1.0;
  std::string said;
};

pid_t startRecorder(const std::string& port, int seconds, const std::string& work) {
  return host_test::spawnProgram({VARNIX_JACK_RECORDER, port, std::to_string(seconds), work + "/rec.raw"}, {}, work + "/rec");
}

Recording takeRecording(pid_t recorder, const std::string& work) {
  Recording taken;
  const int status = recorder > 0 ? waitExit(recorder, 60) : -1;
  taken.said = describe(status) + ": " + slurp(work + "/rec.out") + slurp(work + "/rec.err");
  if (status != 0) return taken;
  const std::string out = slurp(work + "/rec.out");
  if (const size_t at = out.find("connected "); at != std::string::npos) taken.connectedMs = std::atof(out.c_str() + at + 10);
  const std::string bytes = slurp(work + "/rec.raw");
  taken.samples.resize(bytes.size() / sizeof(float));
  std::memcpy(taken.samples.data(), bytes.data(), taken.samples.size() * sizeof(float));
  return taken;
}

// Where the sound begins, or the end.
size_t onsetOf(const std::vector<float>& samples) {
  return static_cast<size_t>(std::find_if(samples.begin(), samples.end(), [](float v) { return std::fabs(v) > 0.005f; }) -
                             samples.begin());
}

double pitchAt(const std::vector<float>& samples, size_t from) {
  if (from + 4096 > samples.size()) return 0.0;
  return host_test::pitchOf(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                                               samples.begin() + static_cast<std::ptrdiff_t>(from + 4096)),
                            48000.0);
}

double keyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The pitch of the first stretch after `from` that sounds from end to end of a reading's window
// (one that straddles a note's start or end reads nothing meaningful); 0 when none does.
double steadyPitchAfter(const std::vector<float>& samples, size_t from) {
  const auto loud = [&](size_t at) {
    float peak = 0.0f;
    for (size_t i = at; i < at + 1024 && i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak >= 0.02f;
  };
  for (size_t at = from; at + 4096 <= samples.size(); at += 1200)
    if (loud(at) && loud(at + 3072)) return pitchAt(samples, at);
  return 0.0;
}

// A MIDI file given at the start plays from its first note, at its times, once the instrument
// can be heard: not started during the start-up, where its first notes piled up in the receiver
// and sounded together at the driver's first block. Recorded from the first cycle Pendrel plays.
TEST(PendrelProgramJackTest, AMidiFileGivenAtTheStartIsHeardFromItsFirstNote) {
  ASSERT_NE(std::getenv("JACK_DEFAULT_SERVER"), nullptr) << "needs tools/with-jackd";
  const std::string folder = copyFolder("pendrel-jack-file");
  const std::string work = testing_support::makeTempFolder("pendrel-jack-file-work");
  const std::vector<int> keys = {48, 52, 55, 57};
  host_test::writeMidiPhrase(work + "/notes.mid", keys, 0, 96, 77);  // from its start, half a second apart
  const pid_t recorder = startRecorder("Pendrel:out_1", 5, work);
  ASSERT_GT(recorder, 0);
  const pid_t pid = spawnPendrel(folder, work + "/home",
                                 {"--headless", "--set", "PendrelAudio/ASIO Driver=JACK", "--set", "Pendrel/First Start=1",
                                  "--midi-file", work + "/notes.mid", "--quit-after", "120"},
                                 work + "/log");
  ASSERT_GT(pid, 0);
  const Recording recording = takeRecording(recorder, work);
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid, 20);
  const std::string errors = slurp(work + "/log.err");
  ASSERT_FALSE(recording.samples.empty()) << recording.said << errors;
  const size_t onset = onsetOf(recording.samples);
  ASSERT_LT(onset, recording.samples.size()) << "nothing was heard; " << errors;
  for (size_t n = 0; n < keys.size(); ++n) {
    const double got = pitchAt(recording.samples, onset + n * 24000 + 4800);  // 0.1 s into the note
    EXPECT_NEAR(got / keyFrequency(keys[n]), 1.0, 0.02) << "note " << n + 1 << ", key " << keys[n] << ": " << got << " Hz";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << errors;
}

double monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// As a user starts it from a shell, by a relative path, with jack_midiseq running and chosen as
// its MIDI input: it plays the sequencer's note (A3, half a second of every second). How long
// after the start the sound began is measured and told (a figure, not a check: the sequencer's
// next note comes up to a second after Pendrel is ready, and the machine's load decides the rest).
TEST(PendrelProgramJackTest, StartedByARelativePathItPlaysJackMidiseqAndTellsHowSoon) {
  ASSERT_NE(std::getenv("JACK_DEFAULT_SERVER"), nullptr) << "needs tools/with-jackd";
  const std::string folder = copyFolder("pendrel-jack-soon");
  const std::string work = testing_support::makeTempFolder("pendrel-jack-soon-work");
  jack_test::PortWatch ports;
  REQUIRE_JACK_SERVER(ports.isOpen());
  StartedPrograms programs;
  // A sequencer of this case's own name: one left over from elsewhere is not taken for it.
  const std::string source = "seq" + std::to_string(::getpid());
  const pid_t sequencer = programs.add(jack_test::spawnQuiet({"jack_midiseq", source, "48000", "0", "57", "24000"}));
  ASSERT_GT(sequencer, 0) << "jack_midiseq did not start (tools/bootstrap installs the JACK example clients)";
  const bool listed = waitUntil([&] { return ports.hasPort(source + ":out"); });
  const pid_t recorder = startRecorder("Pendrel:out_1", 3, work);
  ASSERT_GT(recorder, 0);
  const std::string parent = fs::path(folder).parent_path().string();
  const double started = monotonicMs();
  const pid_t pid = host_test::spawnProgram(
      {"/bin/sh", "-c",
       "cd '" + parent + "' && exec pendrel/Pendrel --headless --set 'PendrelMidi/MIDI Port=I|JACK MIDI|" + source +
           ":out' --quit-after 120"},
      {"VARNIX_HOME=" + work + "/home"}, work + "/log");
  ASSERT_GT(pid, 0);
  const Recording recording = takeRecording(recorder, work);
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid, 20);
  ::kill(sequencer, SIGTERM);
  waitExit(sequencer, 10);
  const std::string errors = slurp(work + "/log.err");
  ASSERT_TRUE(listed);
  ASSERT_FALSE(recording.samples.empty()) << recording.said << errors;
  const size_t onset = onsetOf(recording.samples);
  ASSERT_LT(onset, recording.samples.size()) << "the sequencer's note was not heard; " << errors;
  EXPECT_NEAR(steadyPitchAfter(recording.samples, onset) / keyFrequency(57), 1.0, 0.02);
  const double ported = recording.connectedMs - started;
  const double sounded = ported + static_cast<double>(onset) / 48.0;
  RecordProperty("OutputAfterMs", static_cast<int>(ported));
  RecordProperty("SoundAfterMs", static_cast<int>(sounded));
  std::printf("Pendrel's output came %.0f ms and the sequencer's note sounded %.0f ms after the start\n", ported, sounded);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << errors;
}

#ifdef VARNIX_MIDI_SENDER
// A note sent into Pendrel's own MIDI input the moment the port is there, while Pendrel is still
// starting, is heard once the instrument plays; so is one from the chosen source, sent the moment
// Pendrel connected it.
class PendrelStartUpInputTest : public testing::TestWithParam<bool> {};

TEST_P(PendrelStartUpInputTest, ANoteSentAsSoonAsThePortIsThereIsHeard) {
  ASSERT_NE(std::getenv("JACK_DEFAULT_SERVER"), nullptr) << "needs tools/with-jackd";
  const bool chosen = GetParam();
  const std::string folder = copyFolder("pendrel-jack-early");
  const std::string work = testing_support::makeTempFolder("pendrel-jack-early-work");
  const pid_t recorder = startRecorder("Pendrel:out_1", 4, work);
  ASSERT_GT(recorder, 0);
  // Into the own input, patched in by the sender; or, as the chosen source, once Pendrel connects it.
  std::vector<std::string> send = {VARNIX_MIDI_SENDER, "early", "--note", "57"};
  if (!chosen) send.push_back("Pendrel MIDI:midi_in");
  const pid_t sender = host_test::spawnProgram(send, {}, work + "/sender");
  ASSERT_GT(sender, 0);
  jack_test::PortWatch ports;
  const bool listed = ports.isOpen() && waitUntil([&] { return ports.hasPort("early:out"); });
  const pid_t pid = spawnPendrel(folder, work + "/home",
                                 {"--headless", "--verbose", "--set", "PendrelAudio/ASIO Driver=JACK", "--set", "Pendrel/First Start=1",
                                  "--set", chosen ? "PendrelMidi/MIDI Port=I|JACK MIDI|early:out" : "PendrelMidi/MIDI Port=",
                                  "--quit-after", "120"},
                                 work + "/log");
  ASSERT_GT(pid, 0);
  const Recording recording = takeRecording(recorder, work);
  ::kill(pid, SIGTERM);
  const int sent = waitExit(sender, 20);
  const int status = waitExit(pid, 20);
  const std::string errors = slurp(work + "/log.err");
  ASSERT_TRUE(listed) << slurp(work + "/sender.err");
  ASSERT_EQ(sent, 0) << describe(sent) << ": " << slurp(work + "/sender.err") << "\nrecorder: " << recording.said << "\nPendrel: " << errors;
  ASSERT_FALSE(recording.samples.empty()) << recording.said << errors;
  const size_t onset = onsetOf(recording.samples);
  ASSERT_LT(onset, recording.samples.size()) << "the note was not heard; " << errors;
  EXPECT_NEAR(pitchAt(recording.samples, onset + 4800) / keyFrequency(57), 1.0, 0.02);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << errors;
}

INSTANTIATE_TEST_SUITE_P(Into, PendrelStartUpInputTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "TheChosenSource" : "TheOwnInput"; });
#endif
#endif

// A JACK server of the test's own, which the test stops and starts again under one name; the
// programs it starts find it through JACK_DEFAULT_SERVER while it is set.
class OwnJackServer {
 public:
  OwnJackServer() : name("varnix-pendrel-" + std::to_string(::getpid())) {
    const char* previous = std::getenv("JACK_DEFAULT_SERVER");
    saved = previous ? previous : "";
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  }
  ~OwnJackServer() {
    kill(SIGTERM);
    ::setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
  }
  // `timeout`: the server's client timeout in milliseconds. A long one rides out a loaded
  // machine; a server stopped and continued under its clients takes many of them to end.
  bool start(const char* timeout = "10000") {
    pid = jack_test::spawnQuiet({"jackd", "--no-realtime", "-t", timeout, "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"});
    return pid > 0 && waitUntil([] { return std::system("jack_lsp > /dev/null 2>&1") == 0; });
  }
  void kill(int signal) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    // A stopped server takes the signal only once it runs again.
    ::kill(pid, SIGCONT);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // Stopped, the server neither answers nor goes away: its clients' sockets stay open.
  void freeze() {
    if (pid > 0) ::kill(pid, SIGSTOP);
  }
  void thaw() {
    if (pid > 0) ::kill(pid, SIGCONT);
  }

 private:
  std::string name;
  std::string saved;
  pid_t pid = -1;
};

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The server killed under Pendrel while it plays: it says so, writes no file, plays again when
// a server is back; and when that one goes as well, Pendrel still ends cleanly on SIGTERM with
// its settings written (the clients of the gone server are closed without calls into it).
TEST(PendrelProgramJackTest, AServerKilledIsToldAndReconnectedAndQuittingAfterItSavesWithoutACrash) {
  const std::string folder = copyFolder("pendrel-jack-lost");
  const std::string work = testing_support::makeTempFolder("pendrel-jack-lost-work");
  OwnJackServer server;
  ASSERT_TRUE(server.start()) << "jackd did not start (tools/bootstrap installs jackd2)";
  const pid_t pid = spawnPendrel(folder, work + "/home",
                                 {"--headless", "--verbose", "--set", "PendrelAudio/ASIO Driver=JACK", "--set",
                                  "Pendrel/First Start=1", "--set", "Pendrel/Tempo=99", "--quit-after", "120"},
                                 work + "/log");
  ASSERT_GT(pid, 0);
  const std::string told = "alert: Failed to open ASIO Device \"JACK\"! The JACK server is not running.";
  const bool ported = waitUntil([] { return playsOnOwnServer("Pendrel:out_1"); });
  server.kill(SIGKILL);
  const bool toldOnce = waitUntil([&] { return countOf(slurp(work + "/log.err"), told) == 1; });
  const bool restarted = server.start();
  const bool reconnected = restarted && waitUntil([] { return playsOnOwnServer("Pendrel:out_1"); });
  // Stopped this time, not killed: the server started again under its name took back the entry
  // the kill left in the machine's JACK registry, and this stop frees it.
  server.kill(SIGTERM);
  const bool toldTwice = waitUntil([&] { return countOf(slurp(work + "/log.err"), told) == 2; });
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid);
  const std::string errors = slurp(work + "/log.err");
  EXPECT_TRUE(ported) << errors;
  EXPECT_TRUE(toldOnce) << errors;
  EXPECT_TRUE(restarted);
  EXPECT_TRUE(reconnected) << errors;
  EXPECT_TRUE(toldTwice) << errors;
  ASSERT_TRUE(WIFEXITED(status)) << describe(status) << "\n" << errors;
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
  // The test's SIGTERM is the one quit asked for: nothing the server's loss does asks for one.
  EXPECT_EQ(countOf(errors, "quit: "), 1u) << errors;
  EXPECT_EQ(countOf(errors, "quit: asked for: signal TERM"), 1u) << errors;
  const std::string settings = slurp(work + "/home/Pendrel/Defaults.xml");
  EXPECT_NE(settings.find("\"Tempo\" value=\"99\""), std::string::npos) << settings.substr(0, 800);
  EXPECT_NE(settings.find("\"ASIO Driver\" value=\"JACK\""), std::string::npos) << "the chosen driver stays";
  EXPECT_FALSE(fs::exists(work + "/home/Pendrel/Null WAV Driver.wav")) << "no file from a driver nobody chose";
}
// The server stopped under Pendrel while it plays, and then a quit: the clients of a server that
// does not answer are let go, and the quit ends as it does on a running server, with the settings
// and the instrument's last-session state written.
TEST(PendrelProgramJackTest, AQuitWhileTheServerIsStoppedEndsWithTheSettingsAndTheStateWritten) {
  const std::string folder = copyFolder("pendrel-jack-frozen");
  const std::string work = testing_support::makeTempFolder("pendrel-jack-frozen-work");
  OwnJackServer server;
  ASSERT_TRUE(server.start("500")) << "jackd did not start (tools/bootstrap installs jackd2)";
  StartedPrograms started;
  const pid_t pid = started.add(spawnPendrel(folder, work + "/home",
                                             {"--headless", "--verbose", "--set", "PendrelAudio/ASIO Driver=JACK", "--set",
                                              "Pendrel/First Start=1", "--set", "Pendrel/Tempo=99", "--quit-after", "120"},
                                             work + "/log"));
  ASSERT_GT(pid, 0);
  const bool ported = waitUntil([] { return playsOnOwnServer("Pendrel:out_1"); });
  server.freeze();
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid);
  server.thaw();
  const std::string errors = slurp(work + "/log.err");
  ASSERT_TRUE(ported) << errors;
  ASSERT_TRUE(WIFEXITED(status)) << describe(status) << "\n" << errors;
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
  EXPECT_NE(errors.find("did not answer"), std::string::npos) << "the server was not answering at the quit: " << errors;
  const std::string settings = slurp(work + "/home/Pendrel/Defaults.xml");
  EXPECT_NE(settings.find("\"Tempo\" value=\"99\""), std::string::npos) << settings.substr(0, 800);
  EXPECT_TRUE(fs::exists(work + "/home/Pendrel/Pendrel Last Session.fxb")) << "the instrument's state is kept; " << errors;
}
INSTANTIATE_TEST_SUITE_P(Source, PendrelProgramJackTest,
                         testing::Values(SourceRoad::kRunningFirst, SourceRoad::kStartedLater, SourceRoad::kPatchedIn),
                         [](const testing::TestParamInfo<SourceRoad>& info) { return nameOf(info.param); });
#else
// Pixels whose colour differs by more than a rounding's worth in a channel (or that one picture
// lacks): what a user sees as different.
size_t unlike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > 8) {
        ++count;
        break;
      }
  return count;
}

// The editor in its window on a real X server: the capture holds the instrument's page under the
// menu bar, within tolerance of its reference (VARNIX_UPDATE_GOLDEN=1 rewrites it: look at it).
TEST(PendrelProgramX11Test, TheEditorShowsInItsWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const std::string folder = copyFolder("pendrel-x11");
  const std::string work = testing_support::makeTempFolder("pendrel-x11-work");
  const std::string png = work + "/editor.png";
  ASSERT_EQ(runPendrel(folder, work + "/home",
                       "--set \"PendrelAudio/ASIO Driver=Null WAV Driver\" --set \"Pendrel/First Start=1\" --wav " + work +
                           "/out.wav --capture " + png + " --quit-after 6 --splash-time 0",
                       work + "/log"),
            0)
      << slurp(work + "/log.err");
  const std::string shown = slurp(png);
  ASSERT_FALSE(shown.empty()) << slurp(work + "/log.err");
  plat::ui::Image got;
  ASSERT_TRUE(plat::ui::decodeImage(reinterpret_cast<const uint8_t*>(shown.data()), shown.size(), got));
  EXPECT_EQ(got.width, 769);
  EXPECT_EQ(got.height, 460 + 19);
  const std::string golden = std::string(VARNIX_TEST_DATA) + "/golden/pendrel/editor-window.png";
  if (const char* update = std::getenv("VARNIX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    fs::create_directories(fs::path(golden).parent_path());
    fs::copy_file(png, golden, fs::copy_options::overwrite_existing);
    return;
  }
  const std::string bytes = slurp(golden);
  plat::ui::Image want;
  ASSERT_TRUE(plat::ui::decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), want)) << golden;
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  // The meters move with what plays: a few pixels may differ, not the page.
  const size_t differing = unlike(want.pixels, got.pixels);
  EXPECT_LT(static_cast<double>(differing) / static_cast<double>(want.pixels.size()), 0.01) << differing << " pixels";
}

// The mapped top-level window of the class, or 0.
// Windows come and go while the tree is walked: a query about one that went answers an error,
// which Xlib's own handler would end this program for.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

Window findTopLevel(Display* display, const char* className) {
  static const bool quiet = (XSetErrorHandler(ignoreXError), true);
  (void)quiet;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XClassHint hint{};
    XWindowAttributes attributes;
    if (XGetClassHint(display, children[i], &hint)) {
      if (hint.res_class && std::string(hint.res_class) == className &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
  }
  if (children) XFree(children);
  return found;
}

// Pendrel started in the background with a settings home of its own in `work`, on the null WAV
// driver, past its first start, its splash as a user sees it; `work`/status gets its exit
// status. Answers its mapped editor window, or 0 (the display then closed).
Window startWithItsWindow(Display* display, const std::string& folder, const std::string& work, int quitAfter) {
  const std::string line = "(env VARNIX_HOME=" + work + "/home " + folder +
                           "/Pendrel --set \"PendrelAudio/ASIO Driver=Null WAV Driver\" --set \"Pendrel/First Start=1\" "
                           "--wav " + work + "/out.wav --quit-after " + std::to_string(quitAfter) + " > " + work +
                           "/log.out 2> " + work + "/log.err & echo $! > " + work + "/pid; wait $!; echo $? > " + work +
                           "/status) &";
  if (std::system(line.c_str()) != 0) return 0;
  Window editor = 0;
  for (int i = 0; i < 600 && !editor; ++i, ::usleep(100000)) editor = findTopLevel(display, "QuillmarkDocWindowClass");
  if (!editor) XCloseDisplay(display);
  return editor;
}

// Ends the program startWithItsWindow started if it is still running when the test ends, so that a
// failed case leaves nothing behind that holds the test run's output open.
struct EndsWhatItStarted {
  std::string work;
  ~EndsWhatItStarted() {
    if (!slurp(work + "/status").empty()) return;
    const int pid = std::atoi(slurp(work + "/pid").c_str());
    if (pid > 0) ::kill(pid, SIGKILL);
  }
};

// The pixels of a rectangle of the window, as 0x00RRGGBB values.
std::vector<uint32_t> grab(Display* display, Window window, int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
  XDestroyImage(image);
  return pixels;
}

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

size_t distinct(std::vector<uint32_t> pixels) {
  std::sort(pixels.begin(), pixels.end());
  return static_cast<size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
}

// Saves the pixels of a grab as a picture in the run's folder, for a look when a check fails.
void keepPicture(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  plat::ui::Image image;
  image.width = width;
  image.height = height;
  image.pixels.reserve(pixels.size());
  for (uint32_t p : pixels) image.pixels.push_back(0xFF000000u | p);
  std::string png;
  if (plat::ui::encodePng(image, png)) testing_support::writeFile(path, png);
}

// Polls `done` until it holds; gives up once the program in `work` has ended (its status is
// written) or, should it hang, after a minute.
bool whileRunning(const std::string& work, const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i, ::usleep(20000)) {
    if (done()) return true;
    if (!slurp(work + "/status").empty()) return done();
  }
  return done();
}

void typeKey(Display* display, KeySym symbol, bool shift = false) {
  const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(display, shiftCode, True, 0);
  const KeyCode code = XKeysymToKeycode(display, symbol);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  if (shift) XTestFakeKeyEvent(display, shiftCode, False, 0);
  XFlush(display);
  ::usleep(50000);
}

// A left click at (x, y) of the window.
void clickAt(Display* display, Window window, int x, int y) {
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XFlush(display);
}

// A user clicks the first channel's program name (a text field of the instrument's window layer,
// inside the host's window) and types a new name: the keys reach the field, not the host's key
// handling, and Return gives the name to the current program, which the header then shows.
TEST(PendrelProgramX11Test, TypingIntoATextFieldOfTheEditorReachesTheField) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const std::string folder = copyFolder("pendrel-x11-type");
  const std::string work = testing_support::makeTempFolder("pendrel-x11-type-work");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const EndsWhatItStarted ends{work};
  const Window editor = startWithItsWindow(display, folder, work, 20);
  ASSERT_NE(editor, 0u) << slurp(work + "/log.err");
  // The page sits under the 19 px menu bar; channel 1's name field at 72,48 (76 x 16), the
  // current program's name in the header at 44,4 (152 x 16). Both hold a name once drawn.
  constexpr int kTop = 19;
  const auto field = [&] { return grab(display, editor, 74, kTop + 50, 72, 12); };
  const auto header = [&] { return grab(display, editor, 46, kTop + 6, 148, 12); };
  ASSERT_TRUE(whileRunning(work, [&] { return distinct(field()) > 1 && distinct(header()) > 1; }))
      << "the page was not drawn; " << slurp(work + "/log.err");
  const std::vector<uint32_t> fieldBefore = field(), headerBefore = header();
  ASSERT_FALSE(fieldBefore.empty());
  clickAt(display, editor, 110, kTop + 56);
  // The field shows it edits (its look changes) before the keys are sent.
  ASSERT_TRUE(whileRunning(work, [&] { return differing(fieldBefore, field()) > 0; }))
      << "the click did not reach the field; " << slurp(work + "/log.err");
  // Select what the field holds, then the new name.
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  XTestFakeKeyEvent(display, control, True, 0);
  typeKey(display, XK_a);
  XTestFakeKeyEvent(display, control, False, 0);
  for (KeySym key : {XK_Q, XK_u, XK_i, XK_r, XK_k}) typeKey(display, key, key == XK_Q);
  whileRunning(work, [&] { return differing(fieldBefore, field()) > 20; });
  const std::vector<uint32_t> fieldTyped = field();
  typeKey(display, XK_Return);
  whileRunning(work, [&] { return differing(headerBefore, header()) > 20; });
  const std::vector<uint32_t> headerAfter = header();
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; ++i, ::usleep(100000)) ended = !slurp(work + "/status").empty();
  XCloseDisplay(display);
  ASSERT_TRUE(ended) << slurp(work + "/log.err");
  EXPECT_EQ(slurp(work + "/status"), "0\n") << slurp(work + "/log.err");
  EXPECT_GT(differing(fieldBefore, fieldTyped), 20u) << "the field shows nothing typed";
  EXPECT_GT(differing(headerBefore, headerAfter), 20u) << "the program did not take the typed name";
}

// The mapped top-level window with that title, or 0.
Window findTitled(Display* display, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Letters, digits and '.' as a user types them.
void typeText(Display* display, const std::string& text) {
  for (const char c : text) {
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    typeKey(display, c == '.' ? XK_period : static_cast<KeySym>(std::tolower(static_cast<unsigned char>(c))), upper);
  }
}

// The instrument's program name, as the editor's first channel field takes it: clicked, all of
// it selected, the new name typed and given with Return.
bool nameTheProgram(Display* display, Window editor, const std::string& name) {
  const auto field = [&] { return grab(display, editor, 74, 19 + 50, 72, 12); };
  const std::vector<uint32_t> before = field();
  clickAt(display, editor, 110, 19 + 56);
  // The field shows it edits before the keys go.
  if (!waitUntil([&] { return differing(before, field()) > 0; }, 20)) return false;
  const std::vector<uint32_t> editing = field();
  const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  XTestFakeKeyEvent(display, control, True, 0);
  typeKey(display, XK_a);
  XTestFakeKeyEvent(display, control, False, 0);
  typeText(display, name);
  waitUntil([&] { return differing(editing, field()) > 20; }, 20);
  typeKey(display, XK_Return);
  return true;
}

// The bank's name as the instrument tells it once it loaded the file (a bank, or its whole state).
std::string bankNameOf(const std::string& folder, const std::string& file, bool state) {
  VstPlugHost host((folder + "/Pendrel").c_str());
  VstPlug* plug = host.load(0);
  if (!plug) return "(the instrument does not load)";
  std::string name = "(the instrument does not take the file)";
  if ((state ? host.loadState(*plug, file.c_str()) : host.loadBank(*plug, file.c_str())) == 1) plug->getProgramName(name);
  host.unload(plug);
  return name;
}

// A user names channel 1's program, saves the bank through File > Save Bank in the program's own
// file dialog, renames the program, and loads the bank again through File > Load Bank: the file
// is a bank the instrument loads (it takes the file's name as the bank's), loading it gives the
// program its saved name back, and the run ends with that bank, kept for the next run.
TEST(PendrelProgramX11Test, TheFileMenuSavesABankThroughItsDialogAndLoadsItBack) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const std::string folder = copyFolder("pendrel-x11-bank");
  const std::string work = testing_support::makeTempFolder("pendrel-x11-bank-work");
  // The dialog opens in the home folder: the bank goes there.
  const std::string files = work + "/files";
  fs::create_directories(files);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const pid_t pid = host_test::spawnProgram(
      {folder + "/Pendrel", "--set", "PendrelAudio/ASIO Driver=Null WAV Driver", "--set", "Pendrel/First Start=1", "--wav",
       work + "/out.wav", "--quit-after", "120", "--splash-time", "0"},
      {"VARNIX_HOME=" + work + "/home", "HOME=" + files}, work + "/log");
  ASSERT_GT(pid, 0);
  Window editor = 0;
  waitUntil([&] { return (editor = findTopLevel(display, "QuillmarkDocWindowClass")) != 0; });
  const auto header = [&] { return grab(display, editor, 46, 19 + 6, 148, 12); };
  const bool drawn = editor && waitUntil([&] { return distinct(header()) > 1; });
  // File, then the menu's items by the keyboard (the separators are passed over): Save Bank is
  // the fourth, Load Bank the fifth. In the dialog the name field is clicked (its line lies 81
  // pixels above the dialog's bottom, the field from 105 on) and the name typed; Return there
  // saves or opens.
  const auto throughTheDialog = [&](int downs, const std::string& title, const std::string& name) {
    clickAt(display, editor, 14, 9);
    if (!waitUntil([&] { return findTopLevel(display, "#32768") != 0; }, 30)) return false;
    for (int i = 0; i < downs; ++i) typeKey(display, XK_Down);
    typeKey(display, XK_Return);
    Window dialog = 0;
    if (!waitUntil([&] { return (dialog = findTitled(display, title)) != 0; }, 30)) return false;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, dialog, &attributes);
    const int line = attributes.height - 81;
    const auto field = [&] { return grab(display, dialog, 110, line - 6, 200, 12); };
    // Drawn, then clicked: the field shows its caret before the keys go.
    if (!waitUntil([&] { return distinct(grab(display, dialog, 0, line - 6, 100, 12)) > 1; }, 30)) return false;
    const std::vector<uint32_t> before = field();
    clickAt(display, dialog, 205, line);
    if (!waitUntil([&] { return differing(before, field()) > 0; }, 30)) return false;
    typeText(display, name);
    typeKey(display, XK_Return);
    return waitUntil([&] { return findTitled(display, title) == 0; }, 30);
  };
  bool named = false, saved = false, renamed = false, loaded = false, nameBack = false;
  std::vector<uint32_t> quirk;
  if (drawn) {
    const std::vector<uint32_t> first = header();
    named = nameTheProgram(display, editor, "Quirk") && waitUntil([&] { return differing(first, header()) > 20; }, 20);
    quirk = header();
    saved = named && throughTheDialog(4, "Save Bank", "quirk") &&
            waitUntil([&] { return sizeOf(files + "/quirk.fxb") > 0; }, 20);
    renamed = saved && nameTheProgram(display, editor, "Other") && waitUntil([&] { return differing(quirk, header()) > 20; }, 20);
    loaded = renamed && throughTheDialog(5, "Load Bank", "quirk.fxb");
    nameBack = loaded && waitUntil([&] { return differing(quirk, header()) == 0; }, 20);
  }
  keepPicture(grab(display, editor, 0, 0, 769, 479), 769, 479, work + "/last.png");
  XCloseDisplay(display);
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid);
  const std::string errors = slurp(work + "/log.err");
  ASSERT_TRUE(drawn) << "the page was not drawn; " << errors;
  ASSERT_TRUE(named) << "the program did not take the name; " << errors;
  ASSERT_TRUE(saved) << "File > Save Bank wrote no " << files << "/quirk.fxb; " << errors;
  EXPECT_EQ(bankNameOf(folder, files + "/quirk.fxb", false), "quirk");
  ASSERT_TRUE(renamed) << errors;
  ASSERT_TRUE(loaded) << "File > Load Bank's dialog did not take the file; " << errors;
  EXPECT_TRUE(nameBack) << "the header does not show the saved name again (" << work << "/last.png)";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << errors;
  EXPECT_EQ(bankNameOf(folder, work + "/home/Pendrel/Pendrel Last Session.fxb", true), "quirk");
}

// A user clicks "Browse" in the instrument's header: the Browser page takes the macro page's place
// in the program's window, drawn, and no panel opens; the program still ends cleanly with it shown.
TEST(PendrelProgramX11Test, BrowseShowsTheInstrumentsBrowserPageInItsWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const std::string folder = copyFolder("pendrel-x11-browse");
  const std::string work = testing_support::makeTempFolder("pendrel-x11-browse-work");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const EndsWhatItStarted ends{work};
  const Window editor = startWithItsWindow(display, folder, work, 15);
  ASSERT_NE(editor, 0u) << slurp(work + "/log.err");
  // "Browse" sits at 720,24 (44 x 12) of the page, under the 19 px menu bar: clicked once drawn.
  ASSERT_TRUE(whileRunning(work, [&] { return distinct(grab(display, editor, 720, 19 + 24, 44, 12)) > 1; }))
      << "the page was not drawn; " << slurp(work + "/log.err");
  const auto page = [&] { return grab(display, editor, 0, 19, 769, 460); };
  const std::vector<uint32_t> macro = page();
  clickAt(display, editor, 742, 19 + 30);
  std::vector<uint32_t> shown;
  // Most of the page changes when the Browser's page replaces the macro page.
  const bool switched = whileRunning(work, [&] {
    shown = page();
    return differing(macro, shown) > macro.size() / 4;
  });
  const Window panel = findTopLevel(display, "QuillmarkPanelWindowClass");
  keepPicture(shown, 769, 460, work + "/browser-page.png");
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; ++i, ::usleep(100000)) ended = !slurp(work + "/status").empty();
  XCloseDisplay(display);
  EXPECT_TRUE(switched) << "the window still shows the macro page (" << work << "/browser-page.png); " << slurp(work + "/log.err");
  EXPECT_EQ(panel, 0u) << "the Browser is a page of the window, not a panel of its own";
  ASSERT_TRUE(ended) << slurp(work + "/log.err");
  EXPECT_EQ(slurp(work + "/status"), "0\n") << slurp(work + "/log.err");
}

// The first start's Preferences panel is a window the window manager places, moves and keeps
// with the main window, not one drawn over everything where nothing can move it; it opens over
// the instrument's page, clear of the menu bar.
TEST(PendrelProgramX11Test, TheFirstStartsPreferencesPanelIsTheWindowManagers) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const std::string folder = copyFolder("pendrel-x11-first");
  const std::string work = testing_support::makeTempFolder("pendrel-x11-first-work");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const pid_t pid = spawnPendrel(folder, work + "/home",
                                 {"--set", "PendrelAudio/ASIO Driver=Null WAV Driver", "--wav", work + "/out.wav",
                                  "--quit-after", "120", "--splash-time", "0"},
                                 work + "/log");
  ASSERT_GT(pid, 0);
  Window panel = 0;
  waitUntil([&] { return (panel = findTopLevel(display, "QuillmarkPanelWindowClass")) != 0; });
  XWindowAttributes attributes{};
  const bool read = panel && XGetWindowAttributes(display, panel, &attributes);
  Window owner = 0;
  const bool transient = panel && XGetTransientForHint(display, panel, &owner);
  const Window editor = findTopLevel(display, "QuillmarkDocWindowClass");
  int panelX = 0, panelY = 0, editorX = 0, editorY = 0;
  Window child = 0;
  if (panel) XTranslateCoordinates(display, panel, DefaultRootWindow(display), 0, 0, &panelX, &panelY, &child);
  if (editor) XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &editorX, &editorY, &child);
  XCloseDisplay(display);
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid);
  ASSERT_NE(panel, 0u) << "no Preferences panel; " << slurp(work + "/log.err");
  ASSERT_TRUE(read);
  EXPECT_FALSE(attributes.override_redirect);
  EXPECT_TRUE(transient);
  EXPECT_EQ(owner, editor) << "kept with the main window";
  // Over the page, clear of the menu bar (19 pixels) and its File menu.
  EXPECT_EQ(panelX - editorX, 40);
  EXPECT_EQ(panelY - editorY, 60);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << slurp(work + "/log.err");
}

int refusedRequest = 0;
int noteRefusal(Display*, XErrorEvent* error) {
  refusedRequest = error->error_code;
  return 0;
}

// The window manager's part, played by the test: it maps each top-level window that asks to be
// mapped and passes placements on as asked. When the window of the class asks, its program is
// stopped where it asked; the window is mapped with the server held for the test alone and read
// at once: what it shows then is what the user sees the moment it appears, with nothing the
// program could draw after asking.
class MapWatch {
 public:
  explicit MapWatch(Display* display) : display(display) {
    refusedRequest = 0;
    previous = XSetErrorHandler(&noteRefusal);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    managing = refusedRequest == 0;
  }
  ~MapWatch() {
    release();
    XSetErrorHandler(previous);
  }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  // No other window manager runs on the display.
  bool managing = false;

  // Serves requests until the window of the class was mapped and read (true), or `ended` holds.
  bool capture(const char* className, pid_t program, const std::function<bool()>& ended) {
    for (int i = 0; i < 30000 && managing; ++i) {
      while (XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ConfigureRequest) {
          const XConfigureRequestEvent& r = e.xconfigurerequest;
          XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
          XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        } else if (e.type == MapRequest && !isOfClass(e.xmaprequest.window, className)) {
          XMapWindow(display, e.xmaprequest.window);
        } else if (e.type == MapRequest) {
          window = e.xmaprequest.window;
          int stopped = 0;
          if (::kill(program, SIGSTOP) != 0 || ::waitpid(program, &stopped, WUNTRACED) != program || !WIFSTOPPED(stopped))
            return false;
          XGrabServer(display);
          XMapWindow(display, window);
          XWindowAttributes attributes{};
          XGetWindowAttributes(display, window, &attributes);
          width = attributes.width;
          height = attributes.height;
          pixels = grab(display, window, 0, 0, width, height);
          XUngrabServer(display);
          release();
          ::kill(program, SIGCONT);
          return true;
        }
      }
      if (ended()) return false;
      ::usleep(2000);
    }
    return false;
  }

  Window window = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // at the moment it was mapped

 private:
  bool isOfClass(Window w, const char* className) {
    XClassHint hint{};
    if (!XGetClassHint(display, w, &hint)) return false;
    const bool is = hint.res_class && std::string(hint.res_class) == className;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return is;
  }
  // The windows that come later map as they would without a window manager.
  void release() {
    if (!managing) return;
    managing = false;
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    XSync(display, False);
  }

  Display* display;
  XErrorHandler previous = nullptr;
};

// The editor's window shows the instrument's page the moment it appears: not a black or empty
// window that the page is drawn into afterwards.
TEST(PendrelProgramX11Test, TheEditorsWindowIsDrawnWhenItAppears) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const std::string folder = copyFolder("pendrel-x11-map");
  const std::string work = testing_support::makeTempFolder("pendrel-x11-map-work");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  std::vector<uint32_t> atMap, drawn;
  bool mapped = false, wasDrawn = false;
  Window editor = 0;
  int width = 0, height = 0;
  {
    MapWatch watch(display);
    ASSERT_TRUE(watch.managing) << "another window manager runs on the display";
    const pid_t pid = spawnPendrel(folder, work + "/home",
                                   {"--set", "PendrelAudio/ASIO Driver=Null WAV Driver", "--set", "Pendrel/First Start=1",
                                    "--wav", work + "/out.wav", "--quit-after", "120", "--splash-time", "0"},
                                   work + "/log");
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    mapped = watch.capture("QuillmarkDocWindowClass", pid, [&] { return ended = ::waitpid(pid, &status, WNOHANG) == pid; });
    editor = watch.window;
    width = watch.width;
    height = watch.height;
    atMap = watch.pixels;
    // Drawn as the program draws it once it runs: the header's program name shows.
    wasDrawn = mapped && waitUntil([&] { return distinct(grab(display, editor, 46, 19 + 6, 148, 12)) > 1; });
    if (wasDrawn) drawn = grab(display, editor, 0, 0, width, height);
    if (!ended) ::kill(pid, SIGTERM);
    const int end = ended ? status : waitExit(pid);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0) << describe(end) << "\n" << slurp(work + "/log.err");
  }
  XCloseDisplay(display);
  ASSERT_TRUE(mapped) << "the window never asked to be mapped; " << slurp(work + "/log.err");
  ASSERT_TRUE(wasDrawn) << slurp(work + "/log.err");
  keepPicture(atMap, width, height, work + "/at-map.png");
  keepPicture(drawn, width, height, work + "/drawn.png");
  ASSERT_EQ(atMap.size(), drawn.size());
  EXPECT_LT(static_cast<double>(unlike(atMap, drawn)) / static_cast<double>(drawn.size()), 0.02)
      << unlike(atMap, drawn) << " of " << drawn.size() << " pixels were not drawn yet when it appeared (" << work
      << "/at-map.png, drawn.png)";
}

// A user closes the window: the quit question, answered with its default button "Quit" by the
// Return key, ends the program cleanly, its settings written.
TEST(PendrelProgramX11Test, ClosingTheWindowAsksAndEndsWithTheSettingsWritten) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const std::string folder = copyFolder("pendrel-x11-close");
  const std::string work = testing_support::makeTempFolder("pendrel-x11-close-work");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const EndsWhatItStarted ends{work};
  const Window editor = startWithItsWindow(display, folder, work, 90);
  ASSERT_NE(editor, 0u) << slurp(work + "/log.err");
  // Closed once the page is drawn (the header's program name shows), so the program is running.
  ASSERT_TRUE(whileRunning(work, [&] { return distinct(grab(display, editor, 46, 19 + 6, 148, 12)) > 1; }))
      << "the page was not drawn; " << slurp(work + "/log.err");
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = editor;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, editor, False, NoEventMask, &close);
  XFlush(display);
  // The question's window comes up in front with the keyboard; Return presses "Quit".
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; ++i, ::usleep(100000)) {
    if (i % 10 == 5) {
      const KeyCode enter = XKeysymToKeycode(display, XK_Return);
      XTestFakeKeyEvent(display, enter, True, 0);
      XTestFakeKeyEvent(display, enter, False, 0);
      XFlush(display);
    }
    ended = !slurp(work + "/status").empty();
  }
  XCloseDisplay(display);
  ASSERT_TRUE(ended) << "Pendrel did not end; " << slurp(work + "/log.err");
  EXPECT_EQ(slurp(work + "/status"), "0\n") << slurp(work + "/log.err");
  std::string listing;
  if (fs::exists(work + "/home"))
    for (const auto& entry : fs::recursive_directory_iterator(work + "/home")) listing += entry.path().string() + "\n";
  const std::string settings = slurp(work + "/home/Pendrel/Defaults.xml");
  EXPECT_NE(settings.find("PendrelAudio"), std::string::npos) << "settings not written: " << listing << settings.substr(0, 600);
  // The instrument's own copy of the framework saves at the process's exit, after the host: into
  // its own folder, not over the host's file.
  EXPECT_TRUE(fs::exists(work + "/home/VarnixPlayer/Defaults.xml")) << listing;
}

// The pixels of a rectangle of the screen as it shows now, windows on top included.
std::vector<uint32_t> onScreen(Display* display, Window window, int x, int y, int width, int height) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  return grab(display, DefaultRootWindow(display), rootX, rootY, width, height);
}

// The instrument's own loops (its menu, its question) run in its copy of the window layer, on the
// host's thread. While one runs the host's window repaints what another window uncovered, and a
// quit from outside ends the loop as Escape would (the question unanswered: nothing is cleared)
// and the program through its normal quit, named once: exit status 0, the settings written. The
// quit is a signal, or the ReWire mixer's whose slave the program is.
TEST(PendrelProgramX11Test, WhileTheInstrumentsMenuOrQuestionIsOpenTheHostRepaintsAndAQuitFromOutsideEndsIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (xvfb-run)";
  const struct {
    const char* name;
    bool question;  // "Clear All..." chosen in the menu: its question is open
    int signal;     // to the program; 0: the mixer is asked to end, and tells its slave to quit
    const char* cause;
  } cases[] = {
      {"its menu, SIGTERM", false, SIGTERM, "signal TERM"},
      {"its question, SIGINT", true, SIGINT, "signal INT"},
      {"its menu, the ReWire mixer's quit", false, 0, "the ReWire mixer"},
  };
  uintmax_t keptWithoutQuestion = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = copyFolder("pendrel-x11-loop");
    const std::string work = testing_support::makeTempFolder("pendrel-x11-loop-work");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A mixer of its own (its lock and sockets in the case's folder) that runs until it is asked
    // to end, at a low rate: it holds what it plays.
    std::vector<std::string> environment = {"VARNIX_HOME=" + work + "/home"};
    pid_t mixer = 0;
    if (!c.signal) {
      ASSERT_EQ(useOwnIpcName({folder}), 2) << "the device's and the host's descriptions";
      environment.push_back("VARNIX_REWIRE_FOLDER=" + testing_support::makeTempFolder("pendrel-x11-loop-sockets"));
      mixer = host_test::spawnProgram(
          {REWIRE_MIXER, folder + "/VarnixReWire.so", "--rate", "8000", "--seconds", "300", "--wait-panel", "120"},
          environment, work + "/mixer");
      ASSERT_GT(mixer, 0);
    }
    const pid_t pid = host_test::spawnProgram(
        {folder + "/Pendrel", "--verbose", "--set", "PendrelAudio/ASIO Driver=Null WAV Driver", "--set",
         "Pendrel/First Start=1", "--wav", work + "/out.wav", "--quit-after", "120", "--splash-time", "0"},
        environment, work + "/log");
    if (pid <= 0 && mixer > 0) waitExit(mixer, 0);
    ASSERT_GT(pid, 0);
    const bool slave = !c.signal && waitUntil([&] { return slurp(work + "/mixer.out").find("panel connected") != std::string::npos; });
    Window editor = 0;
    waitUntil([&] { return (editor = findTopLevel(display, "QuillmarkDocWindowClass")) != 0; });
    const bool drawn = editor && waitUntil([&] { return distinct(grab(display, editor, 46, 19 + 6, 148, 12)) > 1; });
    // A right click on the "Controls" label of the page opens the instrument's menu; its first
    // item, "Clear All...", asks before it clears.
    Window menu = 0, question = 0;
    if (drawn) {
      Window child = 0;
      int x = 0, y = 0;
      XTranslateCoordinates(display, editor, DefaultRootWindow(display), 29, 266, &x, &y, &child);
      XTestFakeMotionEvent(display, -1, x, y, 0);
      XTestFakeButtonEvent(display, 3, True, 0);
      XTestFakeButtonEvent(display, 3, False, 0);
      XFlush(display);
      waitUntil([&] { return (menu = findTopLevel(display, "#32768")) != 0; }, 30);
    }
    if (menu && c.question) {
      // The release of the right click must not choose: the pointer moves onto the item first.
      waitUntil([&] { return distinct(grab(display, menu, 0, 0, 120, 20)) > 1; }, 30);
      clickAt(display, menu, 50, 11);
      waitUntil([&] { return (question = findTopLevel(display, "QuillmarkModalWindowClass")) != 0; }, 30);
    }
    const bool looping = c.question ? question != 0 : menu != 0;
    // A window of the test's own covers the host's menu bar, then goes: the bar shows again only
    // if the host draws it.
    constexpr int kBarWidth = 300, kBarHeight = 19;
    bool covered = false, repainted = false;
    if (looping) {
      const std::vector<uint32_t> bar = onScreen(display, editor, 0, 0, kBarWidth, kBarHeight);
      int x = 0, y = 0;
      Window child = 0;
      XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &x, &y, &child);
      XSetWindowAttributes attributes{};
      attributes.override_redirect = True;
      attributes.background_pixel = 0xFF00FF;
      const Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, kBarWidth, kBarHeight, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
      XMapRaised(display, cover);
      XSync(display, False);
      const auto magenta = [&] {
        const std::vector<uint32_t> now = onScreen(display, editor, 0, 0, kBarWidth, kBarHeight);
        return std::count(now.begin(), now.end(), 0xFF00FFu) == static_cast<long>(now.size());
      };
      covered = waitUntil(magenta, 20);
      XDestroyWindow(display, cover);
      XSync(display, False);
      repainted = covered && waitUntil([&] { return onScreen(display, editor, 0, 0, kBarWidth, kBarHeight) == bar; }, 20);
    }
    const bool stillLooping = c.question ? findTopLevel(display, "QuillmarkModalWindowClass") != 0
                                         : findTopLevel(display, "#32768") != 0;
    keepPicture(grab(display, DefaultRootWindow(display), 0, 0, 1000, 600), 1000, 600, work + "/screen.png");
    XCloseDisplay(display);
    ::kill(c.signal ? pid : mixer, c.signal ? c.signal : SIGINT);
    const int status = waitExit(pid, 30);
    const int mixed = mixer > 0 ? waitExit(mixer, 30) : 0;
    const std::string errors = slurp(work + "/log.err");
    if (!c.signal) {
      ASSERT_TRUE(slave) << "the program did not become the mixer's panel; " << slurp(work + "/mixer.out") << errors;
    }
    ASSERT_TRUE(drawn) << "the page was not drawn; " << errors;
    ASSERT_TRUE(looping) << "the instrument's " << (c.question ? "question" : "menu") << " did not open (" << work
                         << "/screen.png); " << errors;
    EXPECT_TRUE(covered) << "the test's window did not cover the menu bar";
    EXPECT_TRUE(repainted) << "the host's menu bar was not drawn again while the instrument's loop ran (" << work
                           << "/screen.png)";
    EXPECT_TRUE(stillLooping) << "the loop ended before the quit came";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << errors;
    EXPECT_TRUE(WIFEXITED(mixed) && WEXITSTATUS(mixed) == 0) << "the mixer: " << describe(mixed);
    EXPECT_NE(errors.find("the instrument runs a loop of its own: it ends for the quit"), std::string::npos) << errors;
    // The quit is named once, by its cause: the controller's loop is not found ended as well.
    EXPECT_NE(errors.find(std::string("quit: asked for: ") + c.cause), std::string::npos) << errors;
    size_t named = 0;
    for (size_t at = errors.find("quit: asked for: "); at != std::string::npos; at = errors.find("quit: asked for: ", at + 1)) ++named;
    EXPECT_EQ(named, 1u) << errors;
    EXPECT_EQ(errors.find("the message loop was ended from the window layer"), std::string::npos) << errors;
    EXPECT_NE(slurp(work + "/home/Pendrel/Defaults.xml").find("PendrelAudio"), std::string::npos) << "settings not written";
    // A slave keeps no state of its own (the mixer's song does). The question went unanswered:
    // the state kept for the next run is the one the menu's case kept, its programs not cleared.
    if (!c.signal) continue;
    const uintmax_t kept = sizeOf(work + "/home/Pendrel/Pendrel Last Session.fxb");
    EXPECT_GT(kept, 0u) << "no state kept";
    if (!c.question) keptWithoutQuestion = kept;
    if (c.question) {
      EXPECT_EQ(kept, keptWithoutQuestion) << "the programs were cleared";
    }
  }
}
#endif

}  // namespace
