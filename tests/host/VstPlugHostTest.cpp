// The plug-in host: finding and loading the program's library, the refusals, the answers to
// the plug-in's host calls, output names and channel labels, and program and bank files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/runtime/FMemoryStream.h"
#include "host/VstPlugHost.h"
#include "tests/common/TestFolders.h"

namespace {

// A program file in a temp folder with the given module beside it under the program's name.
std::string programWith(const char* module, const char* mode) {
  const std::string folder = testing_support::makeTempFolder("plughost");
  if (module) testing_support::writeFile(folder + "/Pendrel.so", testing_support::readBytes(module));
  setenv("VARNIX_FAKE_PLUG_MODE", mode, 1);
  return folder + "/Pendrel";
}

std::string hex(const FMemoryStream& stream) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int64_t i = 0; i < stream.getSize(); ++i) {
    out += digits[stream.getBuffer()[i] >> 4];
    out += digits[stream.getBuffer()[i] & 15];
  }
  return out;
}

TEST(VstPlugHostTest, RefusalsLoadNothing) {
  struct Case {
    const char* name;
    const char* module;
    const char* mode;
    int found;
  };
  const Case cases[] = {
      {"missing library", nullptr, "", 0},
      {"no entry", VARNIX_FAKE_NOENTRY, "", 1},
      {"entry returns null", VARNIX_FAKE_PLUG, "null", 1},
      {"no VstP magic", VARNIX_FAKE_PLUG, "nomagic", 1},
  };
  for (const Case& c : cases) {
    VstPlugHost host(programWith(c.module, c.mode).c_str());
    EXPECT_EQ(host.getExpectedModuleName(), "Pendrel.so") << c.name;
    EXPECT_EQ(host.countFound(), c.found) << c.name;
    EXPECT_EQ(host.load(0), nullptr) << c.name;
    EXPECT_EQ(host.countLoaded(), 0) << c.name;
  }
}

TEST(VstPlugHostTest, AnswersTheHostCalls) {
  VstPlugHost host(programWith(VARNIX_FAKE_PLUG, "").c_str());
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(plug->getName(), "Pendrel");
  EXPECT_TRUE(plug->receivesMidi());
  EXPECT_FALSE(plug->needsIdle());
  AEffect* effect = plug->getEffect();
  auto call = [&](int32_t opcode, intptr_t value = 0, void* ptr = nullptr) {
    return host.hostCallback(effect, opcode, 0, value, ptr, 0.0f);
  };
  EXPECT_EQ(call(audioMasterVersion), 2400);
  EXPECT_EQ(call(audioMasterWantMidi, 0), 0);
  EXPECT_FALSE(plug->receivesMidi());
  EXPECT_EQ(call(audioMasterNeedIdle), 0);
  EXPECT_TRUE(plug->needsIdle());
  EXPECT_EQ(call(audioMasterGetTime), reinterpret_cast<intptr_t>(&host.getTimeInfo()));
  {
    // A plug-in that asks before any audio runs (in effOpen, effEditOpen, or in slave mode before
    // the mixer's first block) reads the program's start values, not zeros.
    const VstTimeInfo& time = *reinterpret_cast<const VstTimeInfo*>(call(audioMasterGetTime));
    EXPECT_EQ(time.sampleRate, 48000.0);
    EXPECT_EQ(time.tempo, 120.0);
    EXPECT_EQ(time.timeSigNumerator, 4);
    EXPECT_EQ(time.timeSigDenominator, 4);
    EXPECT_EQ(time.smpteFrameRate, 30);
    EXPECT_EQ(time.samplePos, 0.0);
    EXPECT_EQ(time.flags, 0);
  }
  EXPECT_EQ(call(audioMasterGetAutomationState), 1);
  char text[2048] = {};
  EXPECT_EQ(call(audioMasterGetVendorString, 0, text), 1);
  EXPECT_STREQ(text, "Quillmark");
  EXPECT_EQ(call(audioMasterGetProductString, 0, text), 1);
  EXPECT_STREQ(text, "RAD UV Ozazi");
  EXPECT_EQ(call(audioMasterGetVendorString), 0);
  EXPECT_EQ(call(audioMasterGetVendorVersion), 1000);
  for (const char* known : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent", ""})
    EXPECT_EQ(call(audioMasterCanDo, 0, const_cast<char*>(known)), 1) << known;
  char slave[] = "QuillmarkRewireSlaveMode";
  EXPECT_EQ(call(audioMasterCanDo, 0, slave), 0);
  host.setSlaveMode(true);
  EXPECT_EQ(call(audioMasterCanDo, 0, slave), 1);
  EXPECT_EQ(call(audioMasterGetLanguage), 1);
  EXPECT_EQ(call(audioMasterGetChunkFile, 0, text), 0);
  host.setChunkFile("/tmp/bank.fxb");
  EXPECT_EQ(call(audioMasterGetChunkFile, 0, text), 1);
  EXPECT_STREQ(text, "/tmp/bank.fxb");
  {
    // The path and its zero, nothing past them: the plug-in's buffer may end right there.
    std::vector<char> buffer(64, '#');
    ASSERT_EQ(call(audioMasterGetChunkFile, 0, buffer.data()), 1);
    EXPECT_STREQ(buffer.data(), "/tmp/bank.fxb");
    EXPECT_EQ(std::string(buffer.begin() + 14, buffer.end()), std::string(50, '#'));
    // A path longer than the call's record is cut, and still ends with its zero inside it.
    const std::string longPath = "/" + std::string(3000, 'p');
    host.setChunkFile(longPath.c_str());
    std::vector<char> record(VstPlugHost::kChunkFileRecord + 8, '#');
    ASSERT_EQ(call(audioMasterGetChunkFile, 0, record.data()), 1);
    EXPECT_EQ(std::string(record.data()), longPath.substr(0, VstPlugHost::kChunkFileRecord - 1));
    EXPECT_EQ(std::string(record.end() - 8, record.end()), std::string(8, '#'));
    host.setChunkFile(nullptr);
  }
  EXPECT_EQ(call(audioMasterIdle), 0);
  {
    // The plug-in's own loop gives the host its turn: the handler the application set serves it
    // and answers.
    int served = 0;
    host.setIdleHandler(
        [](void* count) -> intptr_t {
          ++*static_cast<int*>(count);
          return kVstIdleEndYourLoops;
        },
        &served);
    EXPECT_EQ(call(audioMasterIdle), kVstIdleEndYourLoops);
    EXPECT_EQ(served, 1);
    host.setIdleHandler(nullptr, nullptr);
    EXPECT_EQ(call(audioMasterIdle), 0);
  }
  EXPECT_EQ(call(audioMasterGetSampleRate), 0);

  EXPECT_EQ(plug->getOutputName(0), "Out 0");
  EXPECT_EQ(plug->getOutputName(3), "Out 3");
  EXPECT_EQ(plug->getOutputChannelCount(0), 1);
  std::string label;
  plug->getChannelLabel(0, 1, label);
  EXPECT_EQ(label, "M");

  EXPECT_TRUE(host.unload(plug));
  EXPECT_EQ(host.countLoaded(), 0);
  EXPECT_FALSE(host.unload(nullptr));
}

TEST(VstPlugHostTest, NeedIdleInsideTheEntryStillReachesThePlugIn) {
  VstPlugHost host(programWith(VARNIX_FAKE_PLUG, "needidle").c_str());
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  EXPECT_TRUE(host.hostNeedsIdle());
  EXPECT_TRUE(plug->needsIdle());
}

TEST(VstPlugHostTest, ProgramAndBankFilesWithoutChunks) {
  VstPlugHost host(programWith(VARNIX_FAKE_PLUG, "").c_str());
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  FMemoryStream program;
  ASSERT_TRUE(plug->writeProgram(program));
  // CcnK, size 0x3c, FxCk, version 1, 'Fake', version 3, 3 parameters, "First" in 28 bytes,
  // then 0.25, 0.5 and 0.75.
  EXPECT_EQ(hex(program), "43636e4b" "0000003c" "4678436b" "00000001" "46616b65" "00000003" "00000003"
                          "4669727374" + std::string(46, '0') + "3e800000" "3f000000" "3f400000");

  FMemoryStream bank;
  ASSERT_TRUE(plug->writeBank(bank));
  EXPECT_EQ(bank.getSize(), 8 + 20 + 128 + 2 * program.getSize());

  // Read back into changed parameters.
  AEffect* effect = plug->getEffect();
  effect->setParameter(effect, 0, 0.0f);
  program.seek(0, 0);
  EXPECT_EQ(plug->readProgram(program), 1);
  EXPECT_EQ(effect->getParameter(effect, 0), 0.25f);

  bank.seek(0, 0);
  EXPECT_EQ(plug->readBank(bank), 1);
  EXPECT_EQ(bank.tell(), bank.getSize());
}

// Programs of another plug-in and banks beyond the plug-in are refused, consistently skipped.
TEST(VstPlugHostTest, RefusedFilesAndMoreParametersThanThePlugIn) {
  VstPlugHost host(programWith(VARNIX_FAKE_PLUG, "").c_str());
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  AEffect* effect = plug->getEffect();

  FMemoryStream bank;
  effect->numPrograms = 3;  // the file names one program more than the plug-in has
  ASSERT_TRUE(plug->writeBank(bank));
  effect->numPrograms = 2;
  bank.seek(0, 0);
  EXPECT_EQ(plug->readBank(bank), 0);
  EXPECT_EQ(bank.tell(), bank.getSize());
  plug->dispatch(effVendorSpecific, 0, 1);  // now effBeginLoadBank accepts
  bank.seek(0, 0);
  EXPECT_EQ(plug->readBank(bank), 1);

  FMemoryStream wide;
  effect->numParams = 5;  // a file of five parameters for a plug-in of three
  effect->setParameter(effect, 2, 0.125f);
  ASSERT_TRUE(plug->writeProgram(wide));
  effect->numParams = 3;
  effect->setParameter(effect, 2, 0.0f);
  wide.seek(0, 0);
  EXPECT_EQ(plug->readProgram(wide), 1);
  EXPECT_EQ(effect->getParameter(effect, 2), 0.125f);
  EXPECT_EQ(wide.tell(), wide.getSize());

  FMemoryStream other;
  effect->uniqueID = vstFourCC('O', 't', 'h', 'r');
  ASSERT_TRUE(plug->writeProgram(other));
  effect->uniqueID = vstFourCC('F', 'a', 'k', 'e');
  other.seek(0, 0);
  EXPECT_EQ(plug->readProgram(other), 0);
  EXPECT_EQ(other.tell(), other.getSize());
}

TEST(VstPlugHostTest, ChunkedFilesAndFileCommands) {
  VstPlugHost host(programWith(VARNIX_FAKE_PLUG, "chunks").c_str());
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  FMemoryStream program;
  ASSERT_TRUE(plug->writeProgram(program));
  // CcnK, size, FPCh, 1, 'Fake', 3, 3, the name, then the chunk's size 11 and "chunk-bytes".
  EXPECT_EQ(hex(program).substr(0, 24), "43636e4b0000003f46504368");
  EXPECT_EQ(hex(program).substr(hex(program).size() - 30), "0000000b6368756e6b2d6279746573");

  const std::string folder = testing_support::makeTempFolder("fxb");
  EXPECT_EQ(host.saveBank(*plug, (folder + "/a.fxb").c_str()), 1);
  EXPECT_EQ(host.loadBank(*plug, (folder + "/a.fxb").c_str()), 1);
  EXPECT_EQ(host.loadProgram(*plug, (folder + "/missing.fxp").c_str()), -1);

  // A chunk size beyond the file is refused before anything is allocated.
  std::vector<uint8_t> bytes(program.getBuffer(), program.getBuffer() + program.getSize());
  bytes[bytes.size() - 12] = 0x7F;
  FMemoryStream broken;
  broken.write(bytes.data(), static_cast<int64_t>(bytes.size()));
  broken.seek(0, 0);
  EXPECT_EQ(plug->readProgram(broken), 0);
}

#ifdef VARNIX_HAS_PLAYER
TEST(VstPlugHostTest, LoadsTheBuiltInstrumentUnderTheProgramsName) {
  VstPlugHost host;  // the test program: host_tests.so beside it
  ASSERT_EQ(host.countFound(), 1);
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  EXPECT_TRUE(plug->receivesMidi());
  EXPECT_TRUE(plug->replaces());
  EXPECT_GE(plug->countOutputs(), 2);
  FMemoryStream program;
  EXPECT_TRUE(plug->writeProgram(program));
  program.seek(0, 0);
  EXPECT_EQ(plug->readProgram(program), 1);
  EXPECT_TRUE(host.unload(plug));
}

// The File menu's program and bank commands on the real instrument: it asks for the file's
// path while it writes and reads, and the files come back.
TEST(VstPlugHostTest, TheBuiltInstrumentSavesAndLoadsProgramAndBankFiles) {
  VstPlugHost host;
  VstPlug* plug = host.load(0);
  ASSERT_NE(plug, nullptr);
  const std::string folder = testing_support::makeTempFolder("player-files");
  // A deep folder: the path the instrument is given is long.
  std::string deep = folder;
  for (int i = 0; i < 6; ++i) deep += "/" + std::string(100, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  for (const std::string& where : {folder, deep}) {
    EXPECT_EQ(host.saveProgram(*plug, (where + "/one.fxp").c_str()), 1) << where;
    EXPECT_EQ(host.saveBank(*plug, (where + "/all.fxb").c_str()), 1) << where;
    EXPECT_GT(std::filesystem::file_size(where + "/all.fxb"), 60u);
    EXPECT_EQ(host.loadBank(*plug, (where + "/all.fxb").c_str()), 1) << where;
    EXPECT_EQ(host.loadProgram(*plug, (where + "/one.fxp").c_str()), 1) << where;
  }
  EXPECT_TRUE(host.unload(plug));
}

// The instrument's whole state kept between runs: what one instance changed (its main volume)
// is in the file, and a fresh instance that takes the file has it too.
TEST(VstPlugHostTest, TheBuiltInstrumentsStateGoesToAFileAndBack) {
  constexpr int32_t kMainVolume = 0;
  const std::string folder = testing_support::makeTempFolder("player-state");
  auto stateOf = [](VstPlugHost& host, VstPlug& plug, const std::string& path) {
    EXPECT_EQ(host.saveState(plug, path.c_str()), 1);
    return testing_support::readBytes(path);
  };
  VstPlugHost host;
  VstPlug* fresh = host.load(0);
  ASSERT_NE(fresh, nullptr);
  const std::vector<uint8_t> untouched = stateOf(host, *fresh, folder + "/fresh.fxb");
  EXPECT_TRUE(host.unload(fresh));

  VstPlug* changed = host.load(0);
  ASSERT_NE(changed, nullptr);
  AEffect* effect = changed->getEffect();
  effect->setParameter(effect, kMainVolume, 0.25f);
  const std::vector<uint8_t> kept = stateOf(host, *changed, folder + "/kept.fxb");
  EXPECT_TRUE(host.unload(changed));
  ASSERT_TRUE(kept != untouched) << "the main volume is in the state";

  VstPlug* next = host.load(0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(host.loadState(*next, (folder + "/kept.fxb").c_str()), 1);
  EXPECT_FLOAT_EQ(next->getEffect()->getParameter(next->getEffect(), kMainVolume), 0.25f);
  EXPECT_TRUE(stateOf(host, *next, folder + "/again.fxb") == kept);
  EXPECT_EQ(host.loadState(*next, (folder + "/missing.fxb").c_str()), -1);
  EXPECT_TRUE(host.unload(next));
}
#endif

}  // namespace
