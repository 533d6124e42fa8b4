// The per-file import loop on the real player: how each mapping mode places a run of WAV files,
// and the progress window's cancel, in the import and in loading program files; the program
// files' repair.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/ZoneRange.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/editor/CommandFixture.h"

namespace sample_import_test {
namespace {

using command_fixture::Commands;
namespace hl = plat::ui::headless;

std::vector<std::string> wavFiles(const std::string& folder, int32_t count) {
  std::vector<std::string> files;
  for (int32_t i = 0; i < count; ++i) {
    files.push_back(folder + "/take" + std::to_string(i) + ".wav");
    EXPECT_TRUE(sample_files::writeWav(files.back(), sample_files::sine(800)));
  }
  return files;
}

// The zones' key ranges from the lowest: low, high, low, high …
std::vector<int> keyRanges(ProgramNode* node) {
  std::vector<std::pair<int, int>> pairs;
  for (int32_t i = 0; i < node->getZoneCount(); ++i) pairs.emplace_back(node->zoneAt(i)->startKey, node->zoneAt(i)->endKey);
  std::sort(pairs.begin(), pairs.end());
  std::vector<int> out;
  for (const auto& [low, high] : pairs) {
    out.push_back(low);
    out.push_back(high);
  }
  return out;
}

TEST(SampleImport, EachKeyModePlacesOneFileAKeyFromTheLowKeyAndStackKeepsTheRange) {
  const std::string folder = testing_support::makeTempFolder("keymodes");
  const std::vector<std::string> files = wavFiles(folder, 4);
  struct Case {
    int32_t mode;
    int32_t low;
    int32_t high;
    std::vector<int> ranges;
  };
  const Case cases[] = {
      {0, 60, 72, {60, 60, 61, 61, 62, 62, 63, 63}},  // chromatic: the range the dialog gave is one key a file
      {3, 60, 72, {60, 60, 62, 62, 64, 64, 65, 65}},  // white keys: E to F is one step
      {4, 61, 72, {61, 61, 63, 63, 66, 66, 68, 68}},  // black keys: D# to F# skips E and F
      {5, 60, 72, {60, 72, 60, 72, 60, 72, 60, 72}},  // stacked: every file over the whole range
      {6, 60, 72, {60, 72, 60, 72, 60, 72, 60, 72}},  // velocity layers: the same keys
  };
  for (const Case& k : cases) {
    Commands c;
    VarnixEditor::ImportMapping mapping;
    mapping.range = ZoneRange(k.low, k.high, 0, 127);
    mapping.mode = k.mode;
    ASSERT_TRUE(c.editor->importFiles(c.program, files, mapping, true, false)) << k.mode;
    EXPECT_EQ(keyRanges(c.program), k.ranges) << "mode " << k.mode;
  }
}

// A WAV that says which keys it was recorded for: an instrument chunk with root key 72 over keys
// 70-80, velocities 10-90.
void addInstrumentChunk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const char chunk[] = {'i', 'n', 's', 't', 7, 0, 0, 0, 72, 0, 0, 70, 80, 10, 90, 0};
  bytes.insert(bytes.end(), chunk, chunk + sizeof chunk);
  const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xff);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(SampleImport, TheSamplesOwnRootKeyComesWithTheFileButTheChosenMappingPlacesIt) {
  const std::string folder = testing_support::makeTempFolder("rootkeys");
  const std::vector<std::string> files = wavFiles(folder, 3);
  for (const std::string& file : files) addInstrumentChunk(file);
  struct Case {
    int32_t mode;
    bool useRootKey;
    std::vector<int> ranges;
    std::vector<int> roots;
  };
  const Case cases[] = {
      {0, true, {60, 60, 61, 61, 62, 62}, {72, 72, 72}},  // one key a file, the mapping left as it stands
      {3, true, {60, 60, 62, 62, 64, 64}, {72, 72, 72}},
  };
  for (const Case& k : cases) {
    Commands c;
    VarnixEditor::ImportMapping mapping;
    mapping.range = ZoneRange(60, 72, 0, 127);
    mapping.mode = k.mode;
    mapping.useRootKey = k.useRootKey;
    ASSERT_TRUE(c.editor->importFiles(c.program, files, mapping, true, false)) << k.mode;
    EXPECT_EQ(keyRanges(c.program), k.ranges) << "mode " << k.mode << " root " << k.useRootKey;
    std::vector<int> roots;
    for (int32_t i = 0; i < c.program->getZoneCount(); ++i) {
      roots.push_back(c.program->zoneAt(i)->rootKey);
      EXPECT_EQ(c.program->zoneAt(i)->startVelocity, 0) << "the mapping's velocities stand";
      EXPECT_EQ(c.program->zoneAt(i)->endVelocity, 127);
    }
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(roots, k.roots) << "mode " << k.mode << " root " << k.useRootKey;
  }
}

// Answers every alert with its first button after pressing Esc in the progress window open then.
class CancellingPresenter final : public IAlertPresenter {
 public:
  CancellingPresenter() : previous(FAlertFromThread::setPresenter(this)) {}
  ~CancellingPresenter() { FAlertFromThread::setPresenter(previous); }
  int32_t showAlert(int32_t, const char* message, const char*, const char*, const char*, uint8_t*) override {
    shown.emplace_back(message ? message : "");
    if (UWindow* progress = UController::instance ? UController::instance->getModalWindow() : nullptr) {
      UKeyCode esc;
      esc.virtualKey = UKeyCode::kEsc;
      pressed = progress->keyDown(esc);
    }
    return 1;
  }
  void runModal(CmObject*) override {}
  std::vector<std::string> shown;
  bool pressed = false;

 private:
  IAlertPresenter* previous;
};

TEST(SampleImport, ACancelInTheProgressWindowStopsBeforeTheNextFile) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("cancelimport");
  testing_support::writeFile(folder + "/broken.wav", "not a wave file");
  std::vector<std::string> files{folder + "/broken.wav"};
  for (const std::string& file : wavFiles(folder, 2)) files.push_back(file);
  CancellingPresenter presenter;
  VarnixEditor::ImportMapping mapping;
  mapping.range = ZoneRange(36, 36, 0, 127);
  ASSERT_TRUE(c.editor->importFiles(c.program, files, mapping, true, false));
  // The failed first file's alert came while the progress window was open; its cancel held the
  // two good files back.
  EXPECT_TRUE(presenter.pressed);
  EXPECT_EQ(presenter.shown, std::vector<std::string>{"Cannot Import this Sample (or Program):\nbroken.wav !"});
  EXPECT_EQ(c.program->getZoneCount(), 0);
  EXPECT_EQ(UController::instance->getModalWindow(), nullptr);
}

// At each alert: how many of the node's zones hold their samples.
class ReadyCounter final : public IAlertPresenter {
 public:
  explicit ReadyCounter(ProgramNode* node) : node(node), previous(FAlertFromThread::setPresenter(this)) {}
  ~ReadyCounter() { FAlertFromThread::setPresenter(previous); }
  int32_t showAlert(int32_t, const char*, const char*, const char*, const char*, uint8_t*) override {
    int32_t ready = 0;
    for (int32_t i = 0; i < node->getZoneCount(); ++i) ready += node->zoneAt(i)->isSampleReady() ? 1 : 0;
    readyAtAlerts.push_back(ready);
    return 1;
  }
  void runModal(CmObject*) override {}
  std::vector<int32_t> readyAtAlerts;

 private:
  ProgramNode* node;
  IAlertPresenter* previous;
};

TEST(SampleImport, TheImportedSamplesAreLoadedAsTheFilesComeAndAllOfThemAtTheEnd) {
  const std::string folder = testing_support::makeTempFolder("importloads");
  testing_support::writeFile(folder + "/broken.wav", "not a wave file");
  const std::vector<std::string> good = wavFiles(folder, 2);
  const std::vector<std::string> files{good[0], folder + "/broken.wav", good[1]};
  // The current program (channel 1 plays it), and a program no channel played before.
  for (int32_t slot : {-1, 40}) {
    Commands c;
    ProgramNode* node = slot < 0 ? c.program : c.instrument->programAt(slot);
    node->clear(false);
    ReadyCounter counter(node);
    VarnixEditor::ImportMapping mapping;
    mapping.range = ZoneRange(60, 60, 0, 127);
    ASSERT_TRUE(c.editor->importFiles(node, files, mapping, true, false));
    // The first file's sample was loaded when the second file failed (in the played program).
    if (slot < 0) {
      EXPECT_EQ(counter.readyAtAlerts, std::vector<int32_t>{1});
    }
    ASSERT_EQ(node->getZoneCount(), 2) << slot;
    EXPECT_TRUE(node->zoneAt(0)->isSampleReady()) << slot;
    EXPECT_TRUE(node->zoneAt(1)->isSampleReady()) << slot;
    EXPECT_EQ(c.instrument->getCurrentProgram(), node);
  }
}

// Loading program files goes through the same progress window.
TEST(VarnixEditorCommandsFiles, ACancelInTheLoadsProgressWindowStopsBeforeTheNextFile) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("cancelload");
  const std::vector<std::string> files{folder + "/first.fxp", folder + "/second.fxp"};
  for (const std::string& file : files) testing_support::writeFile(file, "not a program");
  VarnixEditor::ImportChoice choice;
  {
    // Without a cancel both files are tried, and both fail.
    ScriptedAlerts alerts;
    ASSERT_TRUE(c.editor->loadProgramFiles(c.program, files, false, choice));
    EXPECT_EQ(alerts.shown.size(), 2u);
  }
  CancellingPresenter presenter;
  ASSERT_TRUE(c.editor->loadProgramFiles(c.program, files, false, choice));
  EXPECT_TRUE(presenter.pressed);
  EXPECT_EQ(presenter.shown, std::vector<std::string>{"Cannot Open the VarnixPlayer Preset File:\nfirst.fxp !"});
  EXPECT_EQ(UController::instance->getModalWindow(), nullptr);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(VarnixEditorCommandsFiles, RepairRewritesEachProgramFileAndAFailedRewriteLeavesTheOriginal) {
  Commands c;
  const std::string folder = testing_support::makeTempFolder("repair");
  // Two program files of one zone each, written by the instrument from a spare slot.
  ProgramNode* spare = c.instrument->programAt(127);
  std::vector<std::string> files;
  for (const char* name : {"Good", "Stuck"}) {
    spare->clear(false);
    spare->setName(name);
    VstPath sample(wavFiles(folder, 1).front().c_str());
    int32_t status = 0;
    // The second is much the larger: a write limit between the two sizes stops only its rewrite.
    for (int key = 60; key < (std::string(name) == "Good" ? 61 : 100); ++key)
      spare->importSample(&sample, ZoneRange(key, key, 0, 127), false, status, true);
    files.push_back(folder + "/" + name + ".fxp");
    ASSERT_TRUE(c.instrument->saveProgramFile(VstPath(files.back().c_str()), spare));
  }
  spare->clear(false);
  // The good file's rewrite differs from what was there; the other one's cannot be written
  // whole: the process may write no file as large as it.
  const uintmax_t goodSize = std::filesystem::file_size(files[0]);
  const uintmax_t stuckSize = std::filesystem::file_size(files[1]);
  ASSERT_GT(stuckSize, goodSize + 512);
  testing_support::writeFile(files[0], slurp(files[0]) + "trailing bytes the rewrite drops");
  const std::string good = slurp(files[0]);
  const std::string stuck = slurp(files[1]);
  ASSERT_EQ(c.player.open(), 1);
  hl::answerFileDialog({true, files, -1, {}});
  ScriptedAlerts alerts({1});
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = (goodSize + stuckSize) / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool ran = c.editor->interpretCommand("Global", "Repair FXP");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(hl::checkAnswersUsed());
  ASSERT_GE(alerts.shown.size(), 2u);
  EXPECT_EQ(alerts.shown[0].rfind("Repair will overwrite the selected FXP files", 0), 0u);
  EXPECT_EQ(alerts.shown.back(), "Cannot Save the VarnixPlayer Preset File:\nStuck.fxp !");
  EXPECT_NE(slurp(files[0]), good);
  EXPECT_EQ(slurp(files[1]), stuck);
  // No temporary file is left beside either.
  EXPECT_EQ(testing_support::filesBelow(folder).size(), 2u + 1u);
  // The rewritten file loads again.
  EXPECT_TRUE(c.instrument->loadProgramFile(VstPath(files[0].c_str()), spare, false));
  EXPECT_EQ(spare->getZoneCount(), 1);
  spare->clear(false);
  // "Cancel" in the question asks for no files.
  ScriptedAlerts refused({2});
  EXPECT_TRUE(c.editor->interpretCommand("Global", "Repair FXP"));
  EXPECT_EQ(refused.shown.size(), 1u);
  c.player.close();
}

}  // namespace
}  // namespace sample_import_test
