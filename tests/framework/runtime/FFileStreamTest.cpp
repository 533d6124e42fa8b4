// The native file stream: error keeping, sizes, progress and the handle it is opened with.
#include "framework/runtime/FFileStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/core/CmStr.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/IProgressNotify.h"
#include "tests/common/TestFolders.h"

namespace {

// Progress double that keeps a single number: setPosition replaces it and advance adds to it.
// Every other call does nothing or gives a fixed answer, and getCancelFlag returns null, so a user
// of this progress gets no flag to poll.
struct PositionProgress : IProgressNotify {
  bool isActive() override { return false; }
  bool isCanceled() override { return false; }
  void begin() override {}
  void end() override {}
  void setStatusText(const char*) override {}
  void setCancelFlag(uint8_t*) override {}
  uint8_t* getCancelFlag() override { return nullptr; }
  void setMinimum(int64_t) override {}
  void setMaximum(int64_t) override {}
  void setPosition(int64_t p) override { position = p; }
  int64_t getPosition() override { return position; }
  void advance(int64_t d) override { position += d; }
  void setCancelable(bool) override {}
  bool isCancelable() override { return false; }
  int32_t getOption() override { return 1; }
  int64_t position = 0;
};

// The fixture works on the shared file system instance, so a test hands each stream it opened back
// through closeStream before it ends.
struct FFileStreamTest : ::testing::Test {
  FNFileSystem& fs = *FNFileSystem::instance();
  std::string dir = testing_support::makeTempFolder("stream");

  // Creates or opens leaf below dir. Both file system calls return the FStream base, so the class
  // is checked by name before the static_cast. A failed open is reported here but still returned
  // as null, which is why callers stop with ASSERT_NE before using the result.
  FFileStream* open(const char* leaf, int32_t mode, bool create) {
    FNPath path((dir + "/" + leaf).c_str(), FPath::kFile);
    int32_t error = 0;
    FStream* s = create ? fs.createStream(path, mode, &error) : fs.openStream(path, mode, &error);
    EXPECT_NE(s, nullptr) << leaf << " error " << error;
    // Null passes here because the line above has already reported it, and isKindOf must not be
    // called through a null pointer.
    EXPECT_TRUE(!s || s->isKindOf("FFileStream"));
    return static_cast<FFileStream*>(s);
  }
  void writeFile(const char* leaf, const std::string& content) { testing_support::writeFile(dir + "/" + leaf, content); }
};

}  // namespace

TEST_F(FFileStreamTest, TheFirstErrorIsKeptUntilCleared) {
  writeFile("a.bin", "0123456789");
  FFileStream* s = open("a.bin", FFileSystem::kRead, false);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->hasError());
  EXPECT_EQ(s->write("x", 1), 0);  // opened for reading only
  const uint32_t first = s->getWindowsError();
  EXPECT_EQ(first, 6u);
  // On its own this seek yields 123, as the part after clearError shows. That 6 is still reported
  // proves that a later failure does not replace the kept one.
  EXPECT_EQ(s->seek(-5, 0), -1);  // a second, different failure
  EXPECT_EQ(s->getError(true), 6);
  // The same failure has two numbers: getError(true) gives the system code and getError(false) the
  // framework code. Here 6 pairs with -2000, further down 123 pairs with -2003.
  EXPECT_EQ(s->getError(false), -2000);
  EXPECT_FALSE(s->isValid());

  // Without clearing, the next seek could not store its own error, as the first one would still be
  // kept.
  s->clearError();
  EXPECT_FALSE(s->hasError());
  EXPECT_EQ(s->seek(-5, 0), -1);
  EXPECT_EQ(s->getError(true), 123);
  EXPECT_EQ(s->getError(false), -2003);
  CmStr text;
  s->formatError(text);
  EXPECT_GT(text.length(), 0);
  EXPECT_EQ(s->seek(0, 7), -1);  // an unknown mode is refused too
  // No clearError comes between the two seeks, so this is still the error kept from the seek to
  // -5.
  EXPECT_EQ(s->getError(true), 123);
  fs.closeStream(s);
}

TEST_F(FFileStreamTest, AStreamWithoutHandleFailsEveryCall) {
  // Creation by class name gives a stream that was not opened on any file, which is how it comes
  // to have no handle.
  CmObject* made = ClassRegistry::createByName("FFileStream");
  ASSERT_NE(made, nullptr);
  auto* s = static_cast<FFileStream*>(made);
  EXPECT_FALSE(s->isOpen());
  EXPECT_EQ(s->getOwner(), nullptr);
  EXPECT_EQ(s->clone(), nullptr);
  char byte = 0;
  EXPECT_EQ(s->read(&byte, 1), 0);
  EXPECT_EQ(s->write(&byte, 1), 0);
  EXPECT_EQ(s->seek(0, 0), -1);
  EXPECT_EQ(s->tell(), -1);
  EXPECT_EQ(s->getError(true), 6);

  // The owner is counted.
  FFileStream* other = new FFileStream(0);
  s->setOwner(other);
  EXPECT_EQ(s->getOwner(), other);
  // The count was 1 from new and 2 after setOwner. Giving up the test's own reference leaves the
  // one that s holds, so other must not be released again here.
  EXPECT_EQ(other->release(), 1u);
  made->release();
}

TEST_F(FFileStreamTest, SizesEndsAndPositions) {
  FFileStream* s = open("b.bin", FFileSystem::kRead | FFileSystem::kWrite, true);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isAtEnd());  // empty at position 0
  std::string hundred(100, 'h');
  ASSERT_EQ(s->write(hundred.data(), 100), 100);
  EXPECT_EQ(s->getSize(), 100);
  EXPECT_TRUE(s->isAtEnd());
  ASSERT_EQ(s->seek(30, 0), 30);
  EXPECT_FALSE(s->isAtEnd());

  // Position 30 still lies inside the shortened file of 50 bytes, so the cut leaves it alone.
  EXPECT_TRUE(s->setSize(50));
  EXPECT_EQ(s->tell(), 30);
  EXPECT_EQ(s->getSize(), 50);
  // Mode 2 counts from the end, so offset 0 answers the size. It also parks the position at 50,
  // where the read after the next setSize begins.
  EXPECT_EQ(s->seek(0, 2), 50);
  EXPECT_TRUE(s->setSize(80));
  char tail[30];
  EXPECT_EQ(s->read(tail, 30), 30);
  // Bytes 50 to 79 held 'h' before the file was cut to 50. After growing back to 80 they must read
  // as zeros, not as the old content.
  EXPECT_EQ(std::string(tail, 30), std::string(30, '\0'));
  EXPECT_FALSE(s->setSize(-1));
  EXPECT_TRUE(s->hasError());
  fs.closeStream(s);
}

TEST_F(FFileStreamTest, WriteThroughStreamsAskTheFilePointerForTheirSize) {
  FFileStream* s = open("c.bin", FFileSystem::kWrite | FFileSystem::kWriteThrough, true);
  ASSERT_NE(s, nullptr);
  // The flag is read back from the open descriptor itself. With O_DSYNC a write returns after its
  // data has been handed to the storage device.
  EXPECT_NE(fcntl(s->getHandle(), F_GETFL) & O_DSYNC, 0);
  EXPECT_EQ(s->getSectorSize(), 0);
  ASSERT_EQ(s->write("abcdefg", 7), 7);
  // Moving off the end makes size 7 and position 2 differ, so a getSize that moves the file
  // pointer and fails to put it back is noticed.
  s->seek(2, 0);
  EXPECT_EQ(s->getSize(), 7);
  EXPECT_EQ(s->tell(), 2);
  fs.closeStream(s);

  // The same kWriteThrough flag joined with kRead instead of kWrite gives a real sector size. The
  // writing stream above and the plain reader below both report 0.
  FFileStream* unbuffered = open("c.bin", FFileSystem::kRead | FFileSystem::kWriteThrough, false);
  ASSERT_NE(unbuffered, nullptr);
  EXPECT_GT(unbuffered->getSectorSize(), 1);
  fs.closeStream(unbuffered);
  FFileStream* plain = open("c.bin", FFileSystem::kRead, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getSectorSize(), 0);
  fs.closeStream(plain);
}

TEST_F(FFileStreamTest, ProgressFollowsBytesAndSeeks) {
  writeFile("d.bin", std::string(1000, 'd'));
  FFileStream* s = open("d.bin", FFileSystem::kRead, false);
  ASSERT_NE(s, nullptr);
  PositionProgress progress;
  // The progress is a local object that the stream reaches through a pointer, so it is detached
  // with setProgress(nullptr) before it goes out of scope.
  s->setProgress(&progress);
  char block[100];
  ASSERT_EQ(s->read(block, 100), 100);
  s->seek(50, 1);
  // The read of 100 bytes advanced the progress to 100, and the relative seek added its 50.
  EXPECT_EQ(progress.position, 150);
  s->seek(-10, 2);  // from the end: left alone
  // The stream itself now stands at 990 of 1000, so progress and stream position differ until the
  // next seek from the start sets both.
  EXPECT_EQ(progress.position, 150);
  s->seek(400, 0);
  EXPECT_EQ(progress.position, 400);
  s->rewind();
  EXPECT_EQ(progress.position, 0);
  EXPECT_EQ(s->tell(), 0);
  s->setProgress(nullptr);
  fs.closeStream(s);
}
