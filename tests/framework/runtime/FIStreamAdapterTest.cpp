// The COM byte-stream face over framework streams.
#include "framework/runtime/FIStreamAdapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/runtime/FMemoryStream.h"

namespace {

// A stream whose reads fail, whose writes take half, and whose seeks go anywhere.
class BrokenStream : public FStream {
 public:
  CmObject* clone() const override { return nullptr; }
  int64_t read(void*, int64_t) override { return -1; }
  // Of 16 bytes 8 are taken, a short write without an error value.
  int64_t write(const void*, int64_t count) override { return count / 2; }
  // Accepts positions from the start only and sets no upper limit, so a test can seek far beyond
  // 32 bits without any data behind it.
  int64_t seek(int64_t position, int32_t mode) override {
    if (mode != 0 || position < 0) return -1;
    return at = position;
  }
  int64_t tell() override { return at; }
  void rewind() override { at = 0; }
  int64_t at = 0;
};

TEST(FIStreamAdapter, ReadsWritesAndSeeksAMemoryStream) {
  CmRef<FMemoryStream> memory(new FMemoryStream);
  std::vector<uint8_t> bytes(100);
  // Each byte equals its own offset, so the value read tells where the read began: 10 after
  // seeking to 10.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  {
    FIStreamAdapter adapter(memory.get());
    // The adapter holds its own reference to the stream. The inner block makes it drop that
    // reference before the count is checked for 1 again.
    EXPECT_EQ(memory->getRefCount(), 2);
    uint32_t done = 0;
    ASSERT_EQ(adapter.Write(bytes.data(), 100, &done), S_OK);
    EXPECT_EQ(done, 100u);

    uint64_t position = 0;
    ASSERT_EQ(adapter.Seek(0, 2, &position), S_OK);
    EXPECT_EQ(position, 100u);
    ASSERT_EQ(adapter.Seek(10, 0, &position), S_OK);
    STATSTG record;
    ASSERT_EQ(adapter.Stat(&record, 0), S_OK);
    EXPECT_EQ(record.size, 100u);
    EXPECT_EQ(record.type, STGTY_STREAM);
    EXPECT_EQ(memory->tell(), 10);  // Stat leaves the position where it was

    uint8_t out[8] = {};
    ASSERT_EQ(adapter.Read(out, 8, &done), S_OK);
    EXPECT_EQ(done, 8u);
    EXPECT_EQ(out[0], 10);
    ASSERT_EQ(adapter.Seek(95, 0, nullptr), S_OK);
    ASSERT_EQ(adapter.Read(out, 8, &done), S_OK);  // a short read is no failure
    // From 95 there are 5 of the 100 bytes left. The call succeeds all the same, so a reader must
    // go by the count.
    EXPECT_EQ(done, 5u);

    ASSERT_EQ(adapter.SetSize(40), S_OK);
    EXPECT_EQ(memory->getSize(), 40);
    // Modes 0, 1 and 2 are start, current position and end. Mode 3 is refused.
    EXPECT_EQ(adapter.Seek(-1, 3, nullptr), STG_E_INVALIDFUNCTION);
  }
  EXPECT_EQ(memory->getRefCount(), 1);
}

TEST(FIStreamAdapter, StreamFailuresAreReportedAndSeeksAre64Bit) {
  CmRef<BrokenStream> broken(new BrokenStream);
  FIStreamAdapter adapter(broken.get());
  uint8_t buffer[16] = {};
  // Starting at 99 shows that a failed Read sets the count to 0 and does not leave the old value.
  uint32_t done = 99;
  EXPECT_EQ(adapter.Read(buffer, 16, &done), STG_E_READFAULT);
  EXPECT_EQ(done, 0u);
  // Unlike a short read, a short write is a failure. The count still says that 8 of the 16 bytes
  // went through.
  EXPECT_EQ(adapter.Write(buffer, 16, &done), STG_E_MEDIUMFULL);
  EXPECT_EQ(done, 8u);

  // The low 32 bits of this value are all zero, so a position cut to 32 bits anywhere on the way
  // would come out as 0 and be noticed.
  const int64_t far = int64_t{5} << 32;  // beyond what 32 bits reach
  uint64_t position = 0;
  ASSERT_EQ(adapter.Seek(far, 0, &position), S_OK);
  EXPECT_EQ(position, static_cast<uint64_t>(far));
  EXPECT_EQ(broken->at, far);
  // The stream's own -1 must turn into an error code here and not be passed on as a huge unsigned
  // position.
  EXPECT_EQ(adapter.Seek(-5, 0, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter.SetSize(3), S_OK);  // not a memory stream: nothing to do
}

TEST(FIStreamAdapter, AnswersItsThreeIdsOnly) {
  CmRef<FMemoryStream> memory(new FMemoryStream);
  FIStreamAdapter adapter(memory.get());
  const GUID storage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0, 0, 0, 0, 0, 0x46}};
  // The pointer starts out as its own address, so the null stored by the refused query can be
  // seen.
  void* face = &face;
  EXPECT_EQ(adapter.queryInterface(storage, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
  for (const GUID& id : {IID_IUnknown, IID_ISequentialStream, IID_IStream}) {
    ASSERT_EQ(adapter.queryInterface(id, &face), S_OK);
    EXPECT_EQ(face, static_cast<IStream*>(&adapter));
    // Each successful query adds a reference. Giving it back returns the adapter to the count of 1
    // it began with.
    EXPECT_EQ(adapter.release(), 1u);
  }
  // As above, the pointer starts non-null to show that the refused Clone clears it.
  IStream* copy = &adapter;
  EXPECT_EQ(adapter.Clone(&copy), STG_E_INSUFFICIENTMEMORY);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(adapter.CopyTo(nullptr, 1, nullptr, nullptr), E_NOTIMPL);
}

}  // namespace
