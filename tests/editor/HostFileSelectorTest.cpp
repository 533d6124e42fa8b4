// The host's file selector on the real player through the fake host: the records it is handed,
// one file and several, a failing or careless host, and the framework's dialog for a host that
// lacks either call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/HostFileSelector.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FPath.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "plugin/AudioEffectX.h"
#include "plugin/PluginEntry.h"
#include "tests/plugin/FakeHost.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Runs a HostFileSelector against a loaded plug-in and checks both routes a file request can take.
// When the fake host says it can do both selector calls, the request goes to it as an open call
// followed by a close call, and the fake's log of these calls is what the tests inspect. Otherwise
// the request becomes a headless file dialog, whose answer has to be queued before the selector is
// asked. Each test builds its selectors from the plug-in that the set-up loads, and the tear-down
// closes the effect and checks that no queued dialog answer is left over.
class HostFileSelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    hl::setFailureReporter([](const std::string& failure) { ADD_FAILURE() << failure; });
    host.canDos.insert("openFileSelector");
    host.canDos.insert("closeFileSelector");
    effect = host.load(&pluginEntry);
    ASSERT_NE(effect, nullptr);
    host.start(effect);
    // The effect carries its object untyped, so it is first cast to the base class; only from
    // there can the dynamic cast check for the extended one.
    plugin = dynamic_cast<AudioEffectX*>(static_cast<AudioEffect*>(effect->object));
    ASSERT_NE(plugin, nullptr);
    // The list owns its types, so the ones created here need no release in the tests.
    types.setOwnership(kCmOwned);
    types.append(new FFileType("Program", "VsPr", "vsp", "vsp", "", ""));
    types.append(new FFileType("A type with a name far longer than the host's field of one hundred and twenty-eight "
                               "characters, which is cut there so that the record stays whole",
                               "AIFF", "aiffextra", "", "audio/aiff", ""));
  }
  void TearDown() override {
    // The tear-down also runs when an assertion stopped the set-up, and the effect is still null
    // if the load failed.
    if (effect) host.close(effect);
    EXPECT_TRUE(hl::checkAnswersUsed());
    // The layer stays: the library's application, which lives as long as the program, uses it.
  }
  // Gives null past the end of the log, so the tests assert the number of calls before they
  // dereference the result.
  const FakeHost::FileSelectorCall* call(size_t index) const {
    return index < host.fileSelectorCalls.size() ? &host.fileSelectorCalls[index] : nullptr;
  }

  FakeHost host;
  AEffect* effect = nullptr;
  AudioEffectX* plugin = nullptr;
  CmLinkedList types;
};

// Takes the whole field by its size rather than up to the first zero, so the padding after a short
// text is compared too.
std::string bytes(const char* field, size_t size) { return std::string(field, size); }

TEST_F(HostFileSelectorTest, OneFileThroughTheHostWithTheRecordsItIsHanded) {
  HostFileSelector selector(plugin);
  EXPECT_TRUE(selector.hostSelectorAvailable());
  host.chosenPaths = {"/music/bass.vsp"};
  // Longer than the title field: 1023 characters arrive, leaving the last of 1024 bytes for the
  // terminator.
  const std::string title(2000, 't');
  FPath* path = selector.openFile(title.c_str(), &types);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(FNFileSystem::nativeText(*path), "/music/bass.vsp");
  // The caller owns the returned path and has to release it.
  path->release();

  ASSERT_EQ(host.fileSelectorCalls.size(), 2u);
  const FakeHost::FileSelectorCall& open = *call(0);
  EXPECT_EQ(open.opcode, audioMasterOpenFileSelector);
  EXPECT_EQ(open.command, kVstFileLoad);
  EXPECT_EQ(open.type, kVstFileType);
  EXPECT_TRUE(open.titleTerminated);
  EXPECT_EQ(open.title, std::string(1023, 't'));
  EXPECT_TRUE(open.hasReturnPath);
  EXPECT_EQ(open.sizeReturnPath, 1024);
  EXPECT_TRUE(open.zeroedFuture);
  ASSERT_EQ(open.fileTypes.size(), 2u);

  // The type records byte by byte.
  const VstFileType& program = open.fileTypes[0];
  EXPECT_EQ(bytes(program.name, 8), std::string("Program\0", 8));
  const uint32_t code = FFileType::codeFromText("VsPr");
  // Compares the code's bytes as the integer lies in memory, so the expected order is the
  // machine's own and not necessarily that of the text.
  EXPECT_EQ(std::memcmp(program.macType, &code, 4), 0);
  EXPECT_EQ(program.macType[4], 0);
  EXPECT_EQ(bytes(program.dosType, 8), std::string("vsp\0\0\0\0\0", 8));
  EXPECT_EQ(bytes(program.unixType, 8), std::string("vsp\0\0\0\0\0", 8));
  EXPECT_EQ(bytes(program.mimeType1, 128), std::string(128, '\0'));
  EXPECT_EQ(bytes(program.mimeType2, 128), std::string(128, '\0'));
  const VstFileType& aiff = open.fileTypes[1];
  EXPECT_EQ(aiff.name[127], 0);
  EXPECT_EQ(std::strlen(aiff.name), 127u);
  // The nine letters of "aiffextra" become seven and a terminator in the field of eight.
  EXPECT_EQ(bytes(aiff.dosType, 8), std::string("aiffext\0", 8));  // cut to its field
  EXPECT_STREQ(aiff.unixType, "aiffext");                          // no UNIX extension: the DOS one
  EXPECT_EQ(bytes(aiff.mimeType1, 128), std::string(128, '\0'));   // never handed on

  const FakeHost::FileSelectorCall& close = *call(1);
  EXPECT_EQ(close.opcode, audioMasterCloseFileSelector);
  // The close has to name the record of the open.
  EXPECT_EQ(close.record, open.record);
  EXPECT_EQ(host.countOf(audioMasterOpenFileSelector), 1);

  // The variant of one type hands the host that type alone.
  FPath* single = selector.openFile("Open", FFileType("Bank", "VsBk", "vsb", "", "", ""));
  // The host's chosen path is still set from the first request, so this one succeeds as well.
  ASSERT_NE(single, nullptr);
  single->release();
  // Two more calls, an open at index 2 and its close at index 3.
  ASSERT_EQ(host.fileSelectorCalls.size(), 4u);
  ASSERT_EQ(call(2)->fileTypes.size(), 1u);
  EXPECT_STREQ(call(2)->fileTypes[0].name, "Bank");
  EXPECT_STREQ(call(2)->fileTypes[0].unixType, "vsb");
  EXPECT_EQ(call(2)->title, "Open");
}

TEST_F(HostFileSelectorTest, TheCloseFollowsEveryOpenAndAnAnswerIsReadWithinItsBuffer) {
  struct Case {
    const char* what;
    std::vector<std::string> chosen;
    bool terminated;
    bool several;
    std::vector<std::string> expected;
  };
  // An empty list of chosen paths stands for a host that fails the open; a list with one empty
  // text is a host that succeeds but names nothing.
  const Case cases[] = {
      {"one, the host fails", {}, true, false, {}},
      {"several, the host fails", {}, true, true, {}},
      {"one, unterminated", {"/x"}, false, false, {}},
      {"one, empty", {""}, true, false, {}},
      {"several", {"/a.wav", "/b.wav", "/c.wav"}, true, true, {"/a.wav", "/b.wav", "/c.wav"}},
      {"several, an empty one skipped", {"/a.wav", "", "/c.wav"}, true, true, {"/a.wav", "/c.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that index 0 is this case's open and index 1 its close.
    host.fileSelectorCalls.clear();
    host.chosenPaths = c.chosen;
    host.terminateReturnPath = c.terminated;
    HostFileSelector selector(plugin);
    std::vector<std::string> got;
    if (c.several) {
      CmLinkedList chosen;
      chosen.setOwnership(kCmOwned);
      chosen.append(new FNPath("/kept.wav", FPath::kFile));  // what the container held stays
      const int32_t count = selector.openFiles("Import", chosen, &types);
      EXPECT_EQ(count, static_cast<int32_t>(c.expected.size()));
      // The returned count covers the added paths only: with "/a.wav", an empty one and "/c.wav"
      // it is 2, while the list holds 3 with the path kept from before.
      ASSERT_EQ(chosen.count(), count + 1);
      for (int32_t i = 1; i < chosen.count(); ++i)
        got.push_back(FNFileSystem::nativeText(*dynamic_cast<FPath*>(chosen.at(i))));
    } else {
      // A null path leaves the result empty, which is what the failing, unterminated and empty
      // cases expect.
      if (FPath* path = selector.openFile("Open", &types)) {
        got.push_back(FNFileSystem::nativeText(*path));
        path->release();
      }
    }
    EXPECT_EQ(got, c.expected);
    // Holds for the failing cases too: a failed open is still followed by its close.
    ASSERT_EQ(host.fileSelectorCalls.size(), 2u);
    EXPECT_EQ(call(0)->opcode, audioMasterOpenFileSelector);
    EXPECT_EQ(call(0)->command, c.several ? kVstMultipleFilesLoad : kVstFileLoad);
    EXPECT_EQ(call(1)->opcode, audioMasterCloseFileSelector);
    EXPECT_EQ(host.pathsHandedOut(), 0);  // the host took its paths back in the close
  }
}

// One missing call is enough to turn the host's selector down, since an open without a close would
// leave the host's paths with nobody to take them back.
TEST_F(HostFileSelectorTest, AHostWithoutBothCallsGetsTheFrameworksDialog) {
  const std::string chosen = "/music/take.wav";
  struct Case {
    const char* what;
    std::vector<const char*> missing;
    bool several;
  };
  const Case cases[] = {
      {"no close call", {"closeFileSelector"}, false},
      {"no close call, several", {"closeFileSelector"}, true},
      {"no open call", {"openFileSelector"}, false},
      {"neither", {"openFileSelector", "closeFileSelector"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both are put back first, because the case before erased some of them.
    host.canDos.insert("openFileSelector");
    host.canDos.insert("closeFileSelector");
    for (const char* text : c.missing) host.canDos.erase(text);
    host.fileSelectorCalls.clear();
    // Differs from the dialog's answer, so a path that came from the host by mistake would show in
    // the comparison.
    host.chosenPaths = {"/host/answer.wav"};
    HostFileSelector selector(plugin);
    EXPECT_FALSE(selector.hostSelectorAvailable());
    // The log of dialogs grows over the cases, so only the difference counts.
    const size_t dialogsBefore = hl::fileDialogs().size();
    // Two paths are queued even for a request for one file, which then has to take just the first.
    hl::answerFileDialog({true, {chosen, chosen + "2"}, -1, {}});
    std::vector<std::string> got;
    if (c.several) {
      CmLinkedList list;
      list.setOwnership(kCmOwned);
      EXPECT_EQ(selector.openFiles("Import Samples", list, &types), 2);
      for (int32_t i = 0; i < list.count(); ++i)
        got.push_back(FNFileSystem::nativeText(*dynamic_cast<FPath*>(list.at(i))));
    } else if (FPath* path = selector.openFile("Open Program", &types)) {
      got.push_back(FNFileSystem::nativeText(*path));
      path->release();
    }
    const std::vector<std::string> expected =
        c.several ? std::vector<std::string>{chosen, chosen + "2"} : std::vector<std::string>{chosen};
    EXPECT_EQ(got, expected);
    ASSERT_EQ(hl::fileDialogs().size(), dialogsBefore + 1);
    const ui::FileDialogRequest& request = hl::fileDialogs().back();
    EXPECT_EQ(request.title, c.several ? "Import Samples" : "Open Program");
    EXPECT_EQ(request.mode, c.several ? ui::FileDialogMode::OpenMultiple : ui::FileDialogMode::Open);
    EXPECT_TRUE(host.fileSelectorCalls.empty());
  }
  // Cancelled: nothing.
  hl::answerFileDialog({false, {}, -1, {}});
  // The last case left the host without either call, so this request also goes to the dialog and
  // receives the cancelled answer.
  HostFileSelector selector(plugin);
  EXPECT_EQ(selector.openFile("Open", &types), nullptr);
}

}  // namespace
