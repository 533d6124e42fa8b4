// Zero-X groove files built byte by byte: header checks, keyed positions, names, the optional
// sections, damaged counts, and finding the wave file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audiofile/ZeroXFile.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "tests/common/TestFolders.h"

namespace {

// Groove files are assembled in memory, saved and handed to ZeroXFile, whose slices, names and
// paths are then checked. The builder's methods append little-endian words, texts led by their
// length and tagged sections, and return the builder, so a test chains them in file order: header,
// positions, names, optional sections. The key given to the positions has to be the one in the
// header, since it masks them. Alerts go to a presenter that records the messages, which lets the
// search for the wave file be tested without a dialog.
struct Groove {
  std::vector<uint8_t> bytes;
  Groove& u32(uint32_t x) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(x >> (8 * i)));
    return *this;
  }
  Groove& raw(const std::string& s) {
    for (char c : s) bytes.push_back(static_cast<uint8_t>(c));
    return *this;
  }
  Groove& text(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
  // Writes a size word and a 51-byte block with the magic at 0, the key at 43 and a zero word at
  // 47. The defaults make a valid header, so a damaged one changes a single argument.
  Groove& header(uint32_t key, uint32_t size = 51, const char* magic = "Zero-X Grid", uint32_t zero = 0) {
    u32(size);
    std::string block(51, '\0');
    std::memcpy(block.data(), magic, std::strlen(magic));
    for (int i = 0; i < 4; ++i) block[43 + i] = static_cast<char>(key >> (8 * i));
    for (int i = 0; i < 4; ++i) block[47 + i] = static_cast<char>(zero >> (8 * i));
    return raw(block);
  }
  Groove& positions(uint32_t key, const std::vector<uint32_t>& values) {
    raw("Positions").u32(static_cast<uint32_t>(values.size()));
    // Positions are masked with the key squared: with key 7 the mask is 49 and position 1 is
    // stored as 48.
    for (uint32_t v : values) u32(v ^ (key * key));
    return *this;
  }
  // The count is separate from the list so that a file can claim more names than it holds.
  Groove& names(uint32_t count, const std::vector<std::string>& list) {
    raw("Names").u32(count);
    for (const auto& n : list) text(n);
    return *this;
  }
};

struct Presenter : IAlertPresenter {
  int32_t showAlert(int32_t, const char* message, const char*, const char*, const char*, uint8_t*) override {
    // Stores its own copy of the text, so it can be checked after the call.
    messages.emplace_back(message);
    return 1;
  }
  // Does nothing, so no test can hang waiting for a dialog.
  void runModal(CmObject*) override {}
  std::vector<std::string> messages;
};

struct ZeroXTest : ::testing::Test {
  std::string dir = testing_support::makeTempFolder("zerox");
  FNPath save(const std::string& name, const Groove& g) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(g.bytes.data()), static_cast<std::streamsize>(g.bytes.size()));
    return FNPath((dir + "/" + name).c_str(), FPath::kFile);
  }
  // The process's file system is made when the runtime loads; without it every case would fail
  // for that one reason.
  void SetUp() override { ASSERT_NE(FNFileSystem::instance(), nullptr); }
};

}  // namespace

TEST_F(ZeroXTest, PositionsNamesAndOptionalSections) {
  // Large enough for the square to pass 32 bits: 5559939225 wraps to 1264971929, and the reader
  // must wrap alike.
  const uint32_t key = 0x12345;
  Groove g;
  g.header(key).positions(key, {0, 1000, 2500, 4000, 8000}).names(2, {"Kick", "Snare"});
  // Three words after the count, which have to be passed over to reach the sections behind them.
  g.raw("Peaks").u32(3).u32(1).u32(2).u32(3);
  g.raw("Wav Path").text("C:\\Loops\\beat.wav");
  // 44 bytes are eleven words: the 77 checked below and ten zeros.
  g.raw("Extras 1").u32(44).u32(77);
  for (int i = 0; i < 10; ++i) g.u32(0);
  ZeroXFile file;
  ASSERT_TRUE(file.read(save("beat.zgr", g)));
  const auto& slices = file.getSlices();
  ASSERT_EQ(slices.size(), 5u);
  EXPECT_EQ(slices[3].position, 4000);
  EXPECT_EQ(slices[0].name, "Kick");
  EXPECT_EQ(slices[1].name, "Snare");
  // N positions bound N - 1 slices: the last keeps its empty name.
  EXPECT_EQ(slices[2].name, "beat.zgr 3");
  // Slices without a stored name get the groove's file name and their number counted from 1.
  EXPECT_EQ(slices[3].name, "beat.zgr 4");
  EXPECT_EQ(slices[4].name, "");
  EXPECT_EQ(file.getExtraValue(), 77);
  ASSERT_NE(file.getWavePath(), nullptr);
  EXPECT_STREQ(file.getWavePath()->getName().text(), "beat.wav");

  // A copy shares the paths.
  EXPECT_STREQ(file.getClassName(), "ZeroXFile");
  auto* copy = static_cast<ZeroXFile*>(file.clone());
  // Compares the pointers themselves: the clone refers to the same path object.
  EXPECT_EQ(copy->getWavePath(), file.getWavePath());
  EXPECT_EQ(copy->getSlices().size(), 5u);
  copy->release();
}

TEST_F(ZeroXTest, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    Groove groove;
  };
  const uint32_t key = 7;
  std::vector<Case> cases;
  cases.push_back({"header size 50", Groove().header(key, 50)});
  // Differs in the eleventh letter alone, so a check of just the beginning would let it through.
  cases.push_back({"last letter differs", Groove().header(key, 51, "Zero-X Grie")});
  cases.push_back({"key 0", Groove().header(0)});
  cases.push_back({"word at 47 not 0", Groove().header(key, 51, "Zero-X Grid", 1)});
  cases.push_back({"no positions", Groove().header(key).names(0, {})});
  cases.push_back({"no names", Groove().header(key).positions(key, {1, 2})});
  // Counts and text lengths larger than the file holds.
  cases.push_back({"position count", Groove().header(key).raw("Positions").u32(0x7FFFFFFF)});
  // At four bytes or more per name this claims 2^32 bytes, a product that would wrap to 0 in 32
  // bits.
  cases.push_back({"name count", Groove().header(key).positions(key, {1}).raw("Names").u32(0x40000000)});
  for (auto& c : cases) {
    ZeroXFile file;
    EXPECT_FALSE(file.read(save("bad.zgr", c.groove))) << c.what;
    // A refused file leaves no groove path in the object.
    EXPECT_EQ(file.getGroovePath(), nullptr) << c.what;
  }
  // A text length past the end stops the names; the file still reads.
  Groove g;
  // Two names are announced; the second has a huge length and just two bytes behind it.
  g.header(key).positions(key, {1, 2, 3}).names(2, {"One"}).u32(0x7FFFFFF0).raw("xy");
  ZeroXFile file;
  ASSERT_TRUE(file.read(save("short.zgr", g)));
  EXPECT_EQ(file.getSlices()[0].name, "One");
  EXPECT_EQ(file.getSlices()[1].name, "short.zgr 2");
}

TEST_F(ZeroXTest, FindsTheWaveFileBesideTheGrooveOrSaysWhy) {
  Presenter presenter;
  // The previous presenter is kept so that it can be put back at the end.
  IAlertPresenter* before = FAlertFromThread::setPresenter(&presenter);
  FAlertFromThread::attachUserInterfaceThread();
  const uint32_t key = 3;
  {
    ZeroXFile file;
    ASSERT_TRUE(file.read(save("none.zgr", Groove().header(key).positions(key, {0}).names(0, {}))));
    // The argument decides whether a failure is reported: with false the result is null and no
    // alert appears.
    EXPECT_EQ(file.findWaveFile(false), nullptr);
    EXPECT_TRUE(presenter.messages.empty());
    EXPECT_EQ(file.findWaveFile(true), nullptr);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages[0], "The Zero-X Groove file does not contain a reference to a wave file.");
  }
  Groove g;
  // The stored folder doesn't exist, so only the file name is of use, looked up beside the groove.
  g.header(key).positions(key, {0, 10}).names(0, {}).raw("Wav Path").text("/gone/away/moved.wav");
  ZeroXFile file;
  ASSERT_TRUE(file.read(save("moved.zgr", g)));
  EXPECT_EQ(file.findWaveFile(true), nullptr);
  ASSERT_EQ(presenter.messages.size(), 2u);
  // The message names the place searched, not the path stored in the file.
  EXPECT_EQ(presenter.messages[1], "The file " + dir + "/moved.wav was not found!");
  // Four bytes are enough, as the search doesn't need a complete wave file.
  std::ofstream(dir + "/moved.wav") << "RIFF";
  FNPath* found = file.findWaveFile(true);
  ASSERT_NE(found, nullptr);
  char text[FNPath::kMaxPath];
  found->getNativePath(text, sizeof text);
  EXPECT_EQ(std::string(text), dir + "/moved.wav");
  // The returned path belongs to the caller, unlike the one from getWavePath.
  found->release();
  FAlertFromThread::detachUserInterfaceThread();
  // The presenter is a local object, so it must be unregistered before it goes out of scope.
  FAlertFromThread::setPresenter(before);
}
