// Compression streams and the zlib engine; compressed bodies are checked with Python's zlib.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "framework/persistence/FCompressionEngine.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FStreamProxy.h"
#include "framework/persistence/FZlibCompressor.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/IProgressNotify.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/common/framework/VectorStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Python's zlib as the outside reference. Starting Python is slow, so the jobs of a test run in
// one batch: each job is an expression over `data` (the job's input) whose bytes are its result.
class PythonZlib {
 public:
  // The number handed back is the job's place in `jobs`, and run() fills `results` in the same
  // order, so it later picks the matching result. The expression goes into the script as it stands
  // and must give bytes, or the write in Python fails.
  size_t add(const std::string& expression, const Bytes& input) {
    jobs.push_back({expression, input});
    return jobs.size() - 1;
  }
  // False when Python failed; then no result is there.
  bool run() {
    // Job 0 reads in0 and writes out0, job 1 in1 and out1, all in one fresh folder. Two jobs thus
    // make a script of five lines: the import, then an open and a write for each.
    const std::string folder = testing_support::makeTempFolder("zlib");
    std::string script = "import zlib\n";
    for (size_t i = 0; i < jobs.size(); ++i) {
      const std::string in = folder + "/in" + std::to_string(i);
      testing_support::writeFile(in, jobs[i].input);
      script += "data = open('" + in + "', 'rb').read()\n";
      script += "open('" + folder + "/out" + std::to_string(i) + "', 'wb').write(" + jobs[i].expression + ")\n";
    }
    testing_support::writeFile(folder + "/jobs.py", script);
    // Any exit code but 0 fails the whole batch, because one raising expression ends the script
    // and leaves the later jobs without output. The path stands unquoted in the command, so the
    // temporary folder's name must hold no spaces.
    if (std::system((std::string(testing_support::python3()) + " -S -I " + folder + "/jobs.py").c_str()) != 0) return false;
    for (size_t i = 0; i < jobs.size(); ++i) results.push_back(testing_support::readBytes(folder + "/out" + std::to_string(i)));
    return true;
  }
  const Bytes& result(size_t job) const { return results.at(job); }

 private:
  struct Job {
    std::string expression;
    Bytes input;
  };
  std::vector<Job> jobs;
  std::vector<Bytes> results;
};

// The generator is seeded with a constant, so equal arguments give equal bytes in each call and
// each run. The compressible kind repeats seven characters and shifts them by 0, 1 or 2 for each
// block of 5000: byte 0 is 'v', while byte 5005 has index 0 in the text again (5005 % 7 = 0) plus
// 1, so it is 'w'.
Bytes sample(size_t n, bool compressible) {
  Bytes bytes(n);
  std::mt19937 random(11);
  for (size_t i = 0; i < n; ++i) bytes[i] = compressible ? static_cast<uint8_t>("varnix "[i % 7] + (i / 5000) % 3) : random() & 0xFF;
  return bytes;
}

Bytes compress(const Bytes& source, float level) {
  VectorStream in(source);
  VectorStream out;
  EXPECT_TRUE(FCompressionStream::compressStream(in, out, nullptr, level, nullptr));
  return out.bytes;
}

struct CountingProgress : IProgressNotify {
  bool isActive() override { return depth > 0; }
  // Two ways to cancel: the flag lent through setCancelFlag(), or a position at or past cancelAt.
  // A cancelAt of 0 switches the second way off.
  bool isCanceled() override { return (flag && *flag) || (cancelAt > 0 && position >= cancelAt); }
  void begin() override { ++depth; }
  void end() override { --depth; }
  void setStatusText(const char* text) override { status = text ? text : ""; }
  void setCancelFlag(uint8_t* f) override { flag = f; }
  uint8_t* getCancelFlag() override { return flag; }
  void setMinimum(int64_t) override {}
  void setMaximum(int64_t m) override { maximum = m; }
  void setPosition(int64_t p) override {
    position = p;
    ++calls;
  }
  int64_t getPosition() override { return position; }
  void advance(int64_t d) override { position += d; }
  void setCancelable(bool) override {}
  bool isCancelable() override { return true; }
  int32_t getOption() override { return divisor; }

  int depth = 0;
  uint8_t* flag = nullptr;
  int64_t cancelAt = 0;
  int64_t maximum = 0;
  int64_t position = 0;
  int calls = 0;
  int32_t divisor = 1;
  std::string status;
};

}  // namespace

TEST(FCompressionStreamTest, BodiesAgreeWithPythonZlib) {
  PythonZlib zlib;
  // Our bodies of several sizes and kinds must inflate to their sources.
  const struct {
    size_t size;
    bool compressible;
  } cases[] = {{1, true}, {1000, false}, {65536, true}, {200000, true}, {150000, false}};
  std::vector<Bytes> sources, bodies;
  std::vector<size_t> inflated;
  for (const auto& c : cases) {
    sources.push_back(sample(c.size, c.compressible));
    bodies.push_back(compress(sources.back(), 1.0f));
    inflated.push_back(zlib.add("zlib.decompress(data)", bodies.back()));
  }
  // The empty source gives zlib's own empty stream.
  const Bytes emptyBody = compress({}, 1.0f);
  const size_t emptyReference = zlib.add("zlib.compress(b'', 9)", {});
  // The level class in the second header byte matches zlib's for the mapped level.
  const Bytes levelSource = sample(5000, true);
  // zlib puts a two-bit class for the level into the second header byte: 0 for levels 0 and 1, 1
  // for 2 to 5, 2 for 6, 3 for 7 to 9. The rows here therefore expect the classes 0, 1 and 3; an
  // equal byte shows the class, not the exact level.
  const struct {
    float level;
    int zlibLevel;
  } levels[] = {{0.0f, 0}, {0.5f, 4}, {1.0f, 9}};
  std::vector<Bytes> levelBodies;
  std::vector<size_t> levelInflated, levelReference;
  for (const auto& l : levels) {
    levelBodies.push_back(compress(levelSource, l.level));
    levelInflated.push_back(zlib.add("zlib.decompress(data)", levelBodies.back()));
    levelReference.push_back(zlib.add("zlib.compress(data, " + std::to_string(l.zlibLevel) + ")", levelSource));
  }
  // A body Python made reads back through a compression stream.
  const Bytes foreignSource = sample(100000, true);
  const size_t foreign = zlib.add("zlib.compress(data, 6)", foreignSource);
  ASSERT_TRUE(zlib.run());

  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(zlib.result(inflated[i]), sources[i]) << sources[i].size();
    VectorStream in(bodies[i]);
    VectorStream out;
    EXPECT_TRUE(FCompressionStream::decompressStream(in, out, nullptr, nullptr, 1000));
    EXPECT_EQ(out.bytes, sources[i]) << sources[i].size();
  }
  EXPECT_LT(bodies[3].size() * 10, sources[3].size());

  EXPECT_EQ(emptyBody, zlib.result(emptyReference));
  VectorStream direct;
  {
    // The block ends the stream before the comparison with emptyBody: its destructor writes what
    // is still held back, here the whole body.
    FCompressionStream stream(&direct, nullptr);
    ASSERT_TRUE(stream.openForWriting(1.0f));
    EXPECT_TRUE(direct.bytes.empty());  // complete only once the stream is gone
  }
  EXPECT_EQ(direct.bytes, emptyBody);
  VectorStream nothing;
  // With no bytes there is nothing to divide by; the ratio is then 1, the value of data that does
  // not shrink.
  EXPECT_FLOAT_EQ(FCompressionStream::estimateRatio(nothing, nullptr, 1.0f), 1.0f);

  for (size_t i = 0; i < levelBodies.size(); ++i) {
    EXPECT_EQ(zlib.result(levelInflated[i]), levelSource) << levels[i].level;
    ASSERT_GE(levelBodies[i].size(), 2u);
    ASSERT_GE(zlib.result(levelReference[i]).size(), 2u);
    EXPECT_EQ(levelBodies[i][1], zlib.result(levelReference[i])[1]) << levels[i].level;
  }
  EXPECT_GT(levelBodies[0].size(), levelSource.size());  // stored blocks

  VectorStream in(zlib.result(foreign));
  FCompressionStream stream(&in, nullptr);
  ASSERT_TRUE(stream.openForReading(-1));
  Bytes got;
  uint8_t piece[777];
  // 100000 is no multiple of 777: 128 full pieces make 99456 bytes and a short one of 544 follows.
  // The loop stops on 0 and on a negative count alike, so the comparison and isValid() have to
  // tell which it was.
  for (int64_t n; (n = stream.read(piece, sizeof piece)) > 0;) got.insert(got.end(), piece, piece + n);
  EXPECT_EQ(got, foreignSource);
  EXPECT_TRUE(stream.isValid());
}

TEST(FCompressionStreamTest, BodyInsideALargerStreamReadsThroughAProxyWindow) {
  const Bytes source = sample(70000, false);
  FMemoryStream file;
  file.writeText("HEAD", false);
  const int64_t bodyStart = file.tell();
  {
    FCompressionStream stream(&file, nullptr);
    ASSERT_TRUE(stream.openForWriting(0.5f));
    ASSERT_EQ(stream.write(source.data(), static_cast<int64_t>(source.size())), static_cast<int64_t>(source.size()));
  }
  // Measured after the block, as the end of the stream still adds to the file; inside it the
  // length could come out too short.
  const int64_t bodyLength = file.tell() - bodyStart;
  file.writeText("TAIL", true);

  FStreamProxy window(&file, bodyStart, bodyLength, 1);
  FCompressionStream reader(&window, nullptr);
  ASSERT_TRUE(reader.openForReading(static_cast<int64_t>(source.size())));
  // Ten bytes more than the source are asked for, so that a reader running on past its data would
  // show in the returned count.
  Bytes got(source.size() + 10);
  EXPECT_EQ(reader.read(got.data(), static_cast<int64_t>(got.size())), static_cast<int64_t>(source.size()));
  got.resize(source.size());
  EXPECT_EQ(got, source);
  // The decompressor never saw the bytes behind the body.
  char tail[5] = {};
  file.seek(bodyStart + bodyLength, 0);
  ASSERT_EQ(file.read(tail, 5), 5);
  EXPECT_STREQ(tail, "TAIL");
}

TEST(FCompressionStreamTest, SeeksOnAReadingStream) {
  const Bytes source = sample(100, false);
  const Bytes body = compress(source, 1.0f);
  VectorStream in(body);
  FCompressionStream stream(&in, nullptr);
  ASSERT_TRUE(stream.openForReading(100));
  uint8_t byte = 0;
  EXPECT_EQ(stream.seek(10, 1), 10);
  ASSERT_EQ(stream.read(&byte, 1), 1);
  EXPECT_EQ(byte, source[10]);
  // The position is 11 by now, so this seek goes backwards; the next read must deliver source[3]
  // and not go on from where inflating had got to.
  EXPECT_EQ(stream.seek(3, 0), 3);
  ASSERT_EQ(stream.read(&byte, 1), 1);
  EXPECT_EQ(byte, source[3]);
  EXPECT_EQ(stream.seek(0, 2), -1);
  EXPECT_EQ(stream.seek(500, 0), 100);  // the data ends first
  stream.rewind();
  EXPECT_EQ(stream.tell(), 0);
  ASSERT_EQ(stream.read(&byte, 1), 1);
  EXPECT_EQ(byte, source[0]);

  FExpandedStreamView view(&stream);
  ASSERT_TRUE(view.isExpanded());
  // The view covers what the compressed stream has not delivered yet, and unlike that stream it
  // can seek from the end: 100 bytes less the one read leaves 99.
  EXPECT_EQ(view.getStream()->seek(0, 2), 99);  // what was left after the first byte
  FExpandedStreamView plain(&in);
  EXPECT_EQ(plain.getStream(), &in);
}

TEST(FCompressionStreamTest, CorruptOrCutBodiesAreReported) {
  const Bytes source = sample(300000, false);
  const Bytes body = compress(source, 1.0f);

  Bytes cut(body.begin(), body.begin() + static_cast<long>(body.size() / 2));
  VectorStream cutIn(cut);
  VectorStream cutOut;
  EXPECT_FALSE(FCompressionStream::decompressStream(cutIn, cutOut, nullptr, nullptr, 0));
  EXPECT_LT(cutOut.bytes.size(), source.size());

  Bytes damaged = body;
  // Forty bytes from 100 on are changed, behind the two-byte header, which stays valid. The damage
  // must show in the data: either a block does not inflate or the closing Adler-32 checksum
  // disagrees.
  for (size_t i = 100; i < 140; ++i) damaged[i] ^= 0x5A;
  VectorStream badIn(damaged);
  VectorStream badOut;
  EXPECT_FALSE(FCompressionStream::decompressStream(badIn, badOut, nullptr, nullptr, 0));

  VectorStream empty;
  FCompressionStream none(&empty, nullptr);
  // Opening fails as there is no header to read. The read and write after it return 0, the same
  // count a reader gets at the end of its data.
  EXPECT_FALSE(none.openForReading(-1));
  uint8_t byte = 0;
  EXPECT_EQ(none.read(&byte, 1), 0);
  EXPECT_EQ(none.write(&byte, 1), 0);  // never opened for writing
}

TEST(FCompressionStreamTest, ShortTargetWritesFailTheCompression) {
  const Bytes source = sample(300000, false);
  VectorStream in(source);
  VectorStream out;
  // The target takes 1000 bytes while the noise needs about 300000, so a write comes up short in
  // the middle of the body.
  out.limit = 1000;
  EXPECT_FALSE(FCompressionStream::compressStream(in, out, nullptr, 1.0f, nullptr));
}

TEST(FCompressionStreamTest, ProgressAndCancel) {
  const Bytes source = sample(300000, true);
  VectorStream in(source);
  VectorStream out;
  CountingProgress progress;
  progress.divisor = 1000;
  EXPECT_TRUE(FCompressionStream::compressStream(in, out, nullptr, 1.0f, &progress));
  // Positions are divided by what getOption() returns: 300000 / 1000 = 300.
  EXPECT_EQ(progress.position, 300);

  VectorStream in2(source);
  VectorStream out2;
  CountingProgress canceling;
  // The divisor is 1 here, so positions are bytes. One call in total means that the first report
  // already reached 65536 and that compression stopped before a second one; a smaller first step
  // would give more calls.
  canceling.cancelAt = 65536;
  EXPECT_FALSE(FCompressionStream::compressStream(in2, out2, nullptr, 1.0f, &canceling));
  EXPECT_EQ(canceling.calls, 1);
}

TEST(FCompressionStreamTest, EstimateRatioLooksAtTheFirst8192Bytes) {
  Bytes source = sample(8192, true);
  const Bytes noise = sample(50000, false);
  const Bytes first = compress(source, 1.0f);
  // Noise behind byte 8192 would push the ratio up if it were counted, so equality with the ratio
  // of the first part alone shows that it is not.
  source.insert(source.end(), noise.begin(), noise.end());
  VectorStream in(source);
  EXPECT_FLOAT_EQ(FCompressionStream::estimateRatio(in, nullptr, 1.0f), static_cast<float>(first.size()) / 8192.0f);
  // The estimate does not go back to the start; whoever compresses the same stream next has to
  // rewind it.
  EXPECT_EQ(in.tell(), 8192);
}

TEST(FCompressionEngineTest, ZlibEngineIsTheRegisteredDefault) {
  ASSERT_TRUE(registerZlibCompressor());
  FComponentRegistry* registry = FComponentRegistry::instance();
  FComponentDescription* found = registry->findComponent("Compression Engine", "zlib COMPRESSOR");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(*found->getClassID() == FUID(0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE));
  EXPECT_EQ(registry->findComponentByClassID(zlibCompressorClassID()), found);

  FCompressionEngine* engine = FCompressionStream::getDefaultEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_STREQ(engine->getClassName(), "FCompressionEngine");
  EXPECT_TRUE(engine->hasClassID(zlibCompressorClassID()));
  EXPECT_EQ(engine->getKind(), 1);
  // getDefaultEngine() hands over a reference that the caller has to give back.
  engine->release();

  // By class id; an id of no engine leaves the stream without one.
  const Bytes source = sample(3000, true);
  VectorStream out;
  {
    FCompressionStream stream(&out, zlibCompressorClassID());
    ASSERT_TRUE(stream.openForWriting(1.0f));
    stream.write(source.data(), 3000);
  }
  out.rewind();
  VectorStream back;
  EXPECT_TRUE(FCompressionStream::decompressStream(out, back, nullptr, nullptr, 0));
  EXPECT_EQ(back.bytes, source);
  // An unknown id does not fall back to the default engine, as a null id does; the stream object
  // exists but refuses to open.
  FCompressionStream nowhere(&out, FUID(1, 2, 3, 4));
  EXPECT_EQ(nowhere.getEngine(), nullptr);
  EXPECT_FALSE(nowhere.openForWriting(1.0f));
}
