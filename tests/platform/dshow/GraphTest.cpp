// The DirectShow layer on its own: media types, samples and allocators, connection of a source
// to a sink, reconnection, the persistent-stream base and IStream over memory and files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dshow/Graph.h"
#include "tests/common/TestFolders.h"

namespace {

// The objects made with new are given up by the test itself with one release() each, the graph
// last and after stop(). Samples travel over the pin connection, and the checks read what the sink
// recorded.
TEST(DshowGraph, ASourceStampsItsSamplesIntoACapturingSink) {
  auto* graph = new plat::dshow::FilterGraph();
  auto* source = new plat::dshow::SilentSource(2, 48000, 480);
  auto* sink = new plat::dshow::CaptureSink();
  graph->addFilter(source, u"Source");
  graph->addFilter(sink, u"Sink");
  ASSERT_EQ(graph->connectDirect(source->pinAt(0), sink->pinAt(0)), S_OK);
  EXPECT_EQ(graph->connectDirect(source->pinAt(0), sink->pinAt(0)), VFW_E_ALREADY_CONNECTED);
  EXPECT_EQ(source->pushSample(), VFW_E_WRONG_STATE);  // a stopped sink refuses
  ASSERT_EQ(graph->run(), S_OK);
  ASSERT_EQ(source->pushSample(), S_OK);
  ASSERT_EQ(source->pushSample(), S_OK);
  EXPECT_EQ(sink->channels(), 2);
  // Two samples of 480 frames with 2 channels make 1920 values: the sink counts single channel
  // values, not frames.
  EXPECT_EQ(sink->samples.size(), 2u * 2 * 480);
  ASSERT_EQ(sink->startTimes.size(), 2u);
  EXPECT_EQ(sink->startTimes[1], 100000);  // 10 ms in 100-ns units
  EXPECT_EQ(source->pushEndOfStream(), S_OK);
  EXPECT_EQ(sink->endsOfStream, 1);
  ASSERT_EQ(graph->reconnect(sink->pinAt(0)), S_OK);
  EXPECT_EQ(graph->reconnections(), 1);
  EXPECT_TRUE(static_cast<plat::dshow::BasePin*>(sink->pinAt(0))->isConnected());
  graph->stop();
  sink->release();
  source->release();
  graph->release();
}

TEST(DshowGraph, SamplesKeepTheirTimesAndFlagsAndReturnToTheirAllocator) {
  IMemAllocator* allocator = new plat::dshow::MemAllocator(false);
  // Two buffers of 64 bytes, aligned to 1 and without a prefix. These limits are what make the
  // third getBuffer and a data length of 65 fail below.
  ALLOCATOR_PROPERTIES request{2, 64, 1, 0}, actual{};
  ASSERT_EQ(allocator->setProperties(&request, &actual), S_OK);
  IMediaSample* a = nullptr;
  EXPECT_EQ(allocator->getBuffer(&a, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  allocator->commit();
  IMediaSample* b = nullptr;
  IMediaSample* c = nullptr;
  ASSERT_EQ(allocator->getBuffer(&a, nullptr, nullptr, 0), S_OK);
  ASSERT_EQ(allocator->getBuffer(&b, nullptr, nullptr, 0), S_OK);
  // With both buffers out the call fails at once. Waiting would hang here, since this same thread
  // holds the samples.
  EXPECT_EQ(allocator->getBuffer(&c, nullptr, nullptr, 0), E_OUTOFMEMORY);
  REFERENCE_TIME start = 5, end = 9;
  EXPECT_EQ(a->getTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
  // A null stop sets the start alone, so getTime then answers with a success code that is still
  // not S_OK.
  a->setTime(&start, nullptr);
  EXPECT_EQ(a->getTime(&start, &end), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(a->setActualDataLength(65), E_INVALIDARG);
  a->setDiscontinuity(true);
  EXPECT_EQ(a->isDiscontinuity(), S_OK);
  void* value = nullptr;
  EXPECT_EQ(a->queryInterface(IID_IMediaSampleValue, &value), E_NOINTERFACE);
  EXPECT_EQ(allocator->setProperties(&request, &actual), VFW_E_WRONG_STATE);  // buffers are out
  // This release puts the buffer back in the allocator, so the request for c that failed above now
  // succeeds.
  a->release();
  ASSERT_EQ(allocator->getBuffer(&c, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(c->isDiscontinuity(), S_FALSE);  // fresh again
  c->release();
  b->release();
  allocator->release();
}

// A small object to save: three bytes of contents and a version each instance can set, so that
// instances can play the writer, an older reader and an equal one.
struct Saved final : plat::dshow::PersistStreamBase {
  std::string contents = "abc";
  std::string read;
  int32_t version = 0;
  HRESULT queryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
  // Instances live on the stack, so the counts are constants and release() deletes nothing.
  uint32_t addRef() override { return 2; }
  uint32_t release() override { return 1; }
  HRESULT getClassID(GUID* id) override { return *id = GUID{}, S_OK; }
  int32_t softwareVersion() override { return version; }
  HRESULT writeContents(IStream* s) override { return s->Write(contents.data(), 3, nullptr); }
  // A short read keeps the n bytes that arrived but reports failure; only all three count as
  // loaded.
  HRESULT readContents(IStream* s) override {
    char t[3];
    uint32_t n = 0;
    s->Read(t, 3, &n);
    read.assign(t, n);
    return n == 3 ? S_OK : E_FAIL;
  }
  // Must match the number of bytes writeContents writes. The reported size adds the 4 bytes of
  // version: 4 + 3 = 7.
  int64_t contentsSize() override { return 3; }
};

TEST(DshowGraph, PersistentStreamsCarryTheirVersionAhead) {
  Saved saved;
  saved.version = 2;
  saved.setDirty(true);
  auto* memory = new plat::dshow::MemoryStream();
  ASSERT_EQ(saved.save(memory, true), S_OK);
  EXPECT_EQ(saved.isDirty(), S_FALSE);
  // The version goes first as 32 bits, lowest byte in front, and the contents follow directly.
  EXPECT_EQ(memory->bytes, (std::vector<uint8_t>{2, 0, 0, 0, 'a', 'b', 'c'}));
  uint64_t size = 0;
  saved.getSizeMax(&size);
  EXPECT_EQ(size, 7u);
  Saved older;
  memory->position = 0;
  EXPECT_EQ(older.load(memory), E_FAIL);  // a newer version than it knows
  Saved same;
  same.version = 2;
  // Refusing a version means having read it, so the stream must be rewound before the next load.
  memory->position = 0;
  EXPECT_EQ(same.load(memory), S_OK);
  EXPECT_EQ(same.read, "abc");
  memory->release();

  const std::string path = testing_support::makeTempFolder("dshow") + "/state.bin";
  IStream* file = plat::dshow::openFileStream(path.c_str(), true);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(saved.save(file, false), S_OK);
  // The writing stream is let go before the path is opened again for reading, so the size and
  // contents checked below come from the finished file.
  file->release();
  file = plat::dshow::openFileStream(path.c_str(), false);
  ASSERT_NE(file, nullptr);
  STATSTG stat{};
  file->Stat(&stat, 0);
  EXPECT_EQ(stat.size, 7u);
  EXPECT_EQ(same.load(file), S_OK);
  file->release();
  EXPECT_EQ(plat::dshow::openFileStream("/nonexistent/folder/x", false), nullptr);
}

}  // namespace
