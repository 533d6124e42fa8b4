// The three stream adapters against a plain byte vector as the model of the target.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "framework/core/ClassInfo.h"
#include "framework/persistence/FBlockStreamReader.h"
#include "framework/persistence/FBufferedStream.h"
#include "framework/persistence/FStreamProxy.h"
#include "framework/runtime/BufferPool.h"
#include "tests/common/framework/VectorStream.h"

namespace {

// The product alone would repeat every 256 bytes. Adding i / 251 shifts later stretches, so byte 0
// is 0 but byte 256 is 1, and data taken from the wrong block shows up in a comparison.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// Records what reaches the target, so tests can tell which transfers the adapters make.
struct RecordingStream : VectorStream {
  using VectorStream::VectorStream;
  struct Write {
    int64_t offset;
    int64_t count;
  };
  int64_t read(void* buffer, int64_t count) override {
    // Keeps the size asked for, not the size delivered, so a short read at the end still appears
    // as a full block.
    readSizes.push_back(count);
    return VectorStream::read(buffer, count);
  }
  int64_t write(const void* buffer, int64_t count) override {
    // Noted before the base call, while position is still where the write starts.
    writes.push_back({position, count});
    return VectorStream::write(buffer, count);
  }
  std::vector<int64_t> readSizes;
  std::vector<Write> writes;
};

// Cuts the result to what was delivered. An error or the end of the stream gives an empty vector.
std::vector<uint8_t> readAll(FStream& s, int64_t n) {
  std::vector<uint8_t> out(static_cast<size_t>(n));
  int64_t got = s.read(out.data(), n);
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

}  // namespace

// The window covers target bytes 100 to 149, and positions in the proxy count from 0 at its start.
// Seek modes are 0 from the start, 1 from the current position and 2 from the end.
TEST(FStreamProxyTest, BoundedWindowClipsReadsWritesAndSeeks) {
  VectorStream target(pattern(1000));
  FStreamProxy proxy(&target, 100, 50, 3);

  EXPECT_EQ(readAll(proxy, 80), std::vector<uint8_t>(target.bytes.begin() + 100, target.bytes.begin() + 150));
  EXPECT_EQ(proxy.tell(), 50);
  uint8_t byte;
  // At the window's end a read returns 0, although the target has more bytes; -1 is kept for a
  // proxy without a target.
  EXPECT_EQ(proxy.read(&byte, 1), 0);

  // Seeks outside the window are clamped instead of refused: 200 lands on 50 and -10 on 0.
  EXPECT_EQ(proxy.seek(200, 0), 50);
  EXPECT_EQ(proxy.tell(), 50);
  EXPECT_EQ(proxy.seek(-10, 0), 0);
  EXPECT_EQ(proxy.seek(-5, 2), 45);
  EXPECT_EQ(readAll(proxy, 100), std::vector<uint8_t>(target.bytes.begin() + 145, target.bytes.begin() + 150));
  EXPECT_EQ(proxy.seek(-20, 1), 30);
  EXPECT_EQ(proxy.seek(7, 9), 0);  // an unknown mode lands on the start

  // A write is cut at the window's end and the target beyond it stays as it was.
  std::vector<uint8_t> before = target.bytes;
  proxy.seek(40, 0);
  std::vector<uint8_t> ones(60, 0xEE);
  // From position 40 only 10 of the 60 bytes fit, which are target bytes 140 to 149.
  EXPECT_EQ(proxy.write(ones.data(), 60), 10);
  for (size_t i = 0; i < before.size(); ++i)
    ASSERT_EQ(target.bytes[i], (i >= 140 && i < 150) ? 0xEE : before[i]) << i;
  proxy.rewind();
  EXPECT_EQ(proxy.tell(), 0);
}

// A length of 0 means no fixed end: the window runs from 100 to the target's end, 900 bytes here.
// The proxy also takes over the target's byte order.
TEST(FStreamProxyTest, OpenWindowRunsToTheTargetEnd) {
  VectorStream target(pattern(1000));
  target.byteOrder = 1;
  FStreamProxy proxy(&target, 100, 0, 1);
  EXPECT_EQ(proxy.byteOrder, 1);
  EXPECT_EQ(proxy.seek(0, 2), 900);
  proxy.rewind();
  EXPECT_EQ(readAll(proxy, 2000), std::vector<uint8_t>(target.bytes.begin() + 100, target.bytes.end()));
  EXPECT_EQ(proxy.seek(-1000, 2), 0);  // never before the window's start

  // The proxy reads from its own position even when someone else moved the target.
  proxy.seek(10, 0);
  target.seek(0, 0);
  // Position 10 in the proxy is byte 110 of the target, so the proxy has to seek the target again
  // before it reads.
  EXPECT_EQ(readAll(proxy, 1)[0], target.bytes[110]);
}

// An object made by name through the class registry has not been given a target. Its calls must
// then report -1 instead of using a null pointer.
TEST(FStreamProxyTest, WithoutTargetEverythingFails) {
  CmObject* made = ClassRegistry::createByName("FStreamProxy");
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->isKindOf("FStream"));
  auto* proxy = static_cast<FStreamProxy*>(made);
  uint8_t byte = 0;
  EXPECT_EQ(proxy->read(&byte, 1), -1);
  EXPECT_EQ(proxy->write(&byte, 1), -1);
  EXPECT_EQ(proxy->seek(0, 0), -1);
  EXPECT_EQ(proxy->tell(), -1);
  // No CmRef holds this object, so the test gives up its reference by hand.
  made->release();
}

// 25000 bytes take three block requests, the last of which delivers 4520. The exact list also
// shows that finding the end costs no fourth read from the target.
TEST(FBufferedStreamTest, ByteByByteReadsTakeWholeAlignedBlocks) {
  RecordingStream target(pattern(25000));
  FBufferedStream buffered(&target, 10240);
  std::vector<uint8_t> seen;
  uint8_t byte;
  while (buffered.read(&byte, 1) == 1) seen.push_back(byte);
  EXPECT_EQ(seen, target.bytes);
  EXPECT_EQ(target.readSizes, (std::vector<int64_t>{10240, 10240, 10240}));
}

TEST(FBufferedStreamTest, RandomReadsAndSeeksMatchTheTarget) {
  // Reads smaller and larger than a block, across block borders, after seeks in every mode.
  const std::vector<uint8_t> content = pattern(50000);
  // Reading must give the same results whether or not write-back is on.
  for (uint8_t writeBack : {uint8_t{0}, uint8_t{1}}) {
    VectorStream target(content);
    FBufferedStream buffered(&target, 4096, writeBack, &BufferPool::instance());
    std::mt19937 random(7);
    int64_t model = 0;
    for (int step = 0; step < 400; ++step) {
      const int kind = static_cast<int>(random() % 4);
      if (kind == 0) {
        // Reaches up to 51999, past the 50000 bytes of content, because seeking beyond the end is
        // allowed and later reads there must return nothing.
        model = random() % 52000;
        ASSERT_EQ(buffered.seek(model, 0), model);
      } else if (kind == 1) {
        const int64_t back = -static_cast<int64_t>(random() % 5000);
        // A step that would land before the start is skipped, as such a seek fails and model would
        // no longer match.
        if (model + back >= 0) {
          model += back;
          ASSERT_EQ(buffered.seek(back, 1), model);
        }
      } else {
        // Kind 2 asks for 1 to 300 bytes, mostly within one block. Kind 3 asks for up to 9000,
        // more than two blocks of 4096.
        const int64_t n = 1 + random() % (kind == 2 ? 300 : 9000);
        std::vector<uint8_t> got = readAll(buffered, n);
        // Near the end the rest is what counts: at 49900 a read of 300 gives 100. Past the end the
        // difference is negative and becomes 0.
        const int64_t expected = std::max<int64_t>(0, std::min<int64_t>(n, 50000 - model));
        ASSERT_EQ(static_cast<int64_t>(got.size()), expected) << "step " << step;
        // The start is limited to 50000 so the iterator stays within content when model lies
        // beyond it.
        ASSERT_TRUE(std::equal(got.begin(), got.end(), content.begin() + std::min<int64_t>(model, 50000)));
        model += expected;
        ASSERT_EQ(buffered.tell(), model);
      }
    }
    EXPECT_EQ(buffered.seek(-100, 2), 49900);
    // A seek before the start fails here, where FStreamProxy would clamp it to 0.
    EXPECT_EQ(buffered.seek(-1, 0), -1);
  }
}

TEST(FBufferedStreamTest, WriteBackSendsExactlyTheChangedBytes) {
  RecordingStream target(pattern(20000));
  const std::vector<uint8_t> original = target.bytes;
  {
    FBufferedStream buffered(&target, 1024, 1);
    const std::vector<uint8_t> ten(10, 0xAB);
    buffered.seek(5, 0);
    EXPECT_EQ(buffered.write(ten.data(), 10), 10);
    // With write-back on, the bytes stay in the buffer until a flush, and that flush then sends
    // just the changed range, not the block of 1024.
    EXPECT_TRUE(target.writes.empty());
    buffered.flush();
    ASSERT_EQ(target.writes.size(), 1u);
    EXPECT_EQ(target.writes[0].offset, 5);
    EXPECT_EQ(target.writes[0].count, 10);

    // Two runs with a gap in one block: the gap must not reach the target.
    target.writes.clear();
    buffered.seek(2048 + 10, 0);
    buffered.write(ten.data(), 10);
    buffered.seek(2048 + 500, 0);
    buffered.write(ten.data(), 10);
    // A write across a block border, left for the destructor to send.
    buffered.seek(4096 - 4, 0);
    buffered.write(ten.data(), 10);
  }
  // The buffered stream was destroyed at the end of the block above, so its last changes must have
  // arrived by now. The target is declared outside and outlives it.
  std::vector<uint8_t> expected = original;
  for (int64_t at : {5, 2058, 2548, 4092}) std::fill_n(expected.begin() + at, 10, 0xAB);
  EXPECT_EQ(target.bytes, expected);
  // Joining the runs at 2058 and 2548 into one write would give a count of 500, and sending a
  // whole block 1024. Comparing content cannot reveal this, since the gap would be rewritten with
  // its own bytes.
  for (const auto& w : target.writes) EXPECT_LE(w.count, 10) << "a write covered untouched bytes";
}

TEST(FBufferedStreamTest, ReadsSeeWhatWasWritten) {
  for (uint8_t writeBack : {uint8_t{0}, uint8_t{1}}) {
    VectorStream target(pattern(8000));
    FBufferedStream buffered(&target, 1024, writeBack);
    uint8_t first[16];
    ASSERT_EQ(buffered.read(first, 16), 16);  // the block is cached now
    const std::vector<uint8_t> marks(8, 0x5A);
    buffered.seek(4, 0);
    ASSERT_EQ(buffered.write(marks.data(), 8), 8);
    buffered.seek(0, 0);
    std::vector<uint8_t> got = readAll(buffered, 16);
    // With write-back on, the target may still hold the old bytes at this point. Filling in the
    // marks makes the expectation right in both modes.
    std::vector<uint8_t> expected(target.bytes.begin(), target.bytes.begin() + 16);
    std::fill_n(expected.begin() + 4, 8, 0x5A);
    EXPECT_EQ(got, expected) << "write-back " << int(writeBack);
  }
}

TEST(FBlockStreamReaderTest, ReadsAndSeeksMatchTheSource) {
  const std::vector<uint8_t> content = pattern(30000);
  VectorStream source(content);
  // The reader starts where the source stands and counts positions as the source does, so its
  // first tell is 100 and not 0.
  source.seek(100, 0);
  FBlockStreamReader reader(&source, 1000);
  EXPECT_EQ(reader.tell(), 100);
  std::mt19937 random(3);
  int64_t model = 100;
  for (int step = 0; step < 300; ++step) {
    if (random() % 3 == 0) {
      const int64_t delta = static_cast<int64_t>(random() % 3000) - 1500;
      if (model + delta < 0) continue;
      model += delta;
      // Both forms lead to the same place, because model already includes delta; the draw picks a
      // relative or an absolute seek.
      ASSERT_EQ(random() % 2 ? reader.seek(delta, 1) : reader.seek(model, 0), model);
    } else {
      // Up to 2500 bytes, so one read can cross several blocks of 1000.
      const int64_t n = 1 + random() % 2500;
      std::vector<uint8_t> got = readAll(reader, n);
      const int64_t expected = std::max<int64_t>(0, std::min<int64_t>(n, 30000 - model));
      ASSERT_EQ(static_cast<int64_t>(got.size()), expected) << "step " << step;
      ASSERT_TRUE(std::equal(got.begin(), got.end(), content.begin() + std::min<int64_t>(model, 30000)));
      model += expected;
    }
  }
}

TEST(FBlockStreamReaderTest, RefusesWritesAndSeeksFromTheEndAndFlushSkipsNothing) {
  VectorStream source(pattern(5000));
  FBlockStreamReader reader(&source, 1024);
  uint8_t bytes[10] = {};
  // A refused write returns 0 bytes, while the unsupported seek from the end returns -1.
  EXPECT_EQ(reader.write(bytes, 10), 0);
  EXPECT_EQ(reader.seek(0, 2), -1);
  ASSERT_EQ(reader.read(bytes, 10), 10);  // reads a whole block ahead
  EXPECT_EQ(source.tell(), 1024);
  reader.flush();
  EXPECT_EQ(reader.tell(), 10);
  // Flush gives up the bytes read ahead and moves the source back from 1024 to 10, the reader's
  // own position. Whoever uses the source next then continues where the reader stopped.
  EXPECT_EQ(source.tell(), 10);
  ASSERT_EQ(reader.read(bytes, 1), 1);
  // The next read gives byte 10, so the flush neither lost nor repeated data.
  EXPECT_EQ(bytes[0], source.bytes[10]);
}
