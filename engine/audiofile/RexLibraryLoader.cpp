// The REX conversion: read the whole loop file, let the library render each slice, write AIFF.
#include "engine/audiofile/RexLibraryLoader.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/AudioFile.h"
#include "platform/rex/RexLibrary.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"

namespace rex = plat::rex;

namespace {

// Turns a REX loop into a 16-bit AIFF file. The loader's convert reads the whole source into
// memory, opens it in the library, sets the output rate and hands the handle to writeAiff. That
// function first builds the slice table, then creates the file and renders slice by slice, passing
// each sample through toInt16, which clamps it to the 16-bit range. The library must be loaded
// before convert is called, and a file that was created but not completed is deleted again.
int16_t toInt16(float v) {
  if (v >= 1.0f) return 32767;
  if (v <= -1.0f) return -32768;
  // The cast truncates toward zero, so 0.5 gives 16383 and -0.5 gives -16383.
  return static_cast<int16_t>(v * 32767.0f);
}

// Whether the file was written whole; `created` tells whether a file was made at all. A slice
// whose info cannot be read is left out of both the slice table and the audio.
bool writeAiff(rex::LoopHandle handle, const VstPath* aiffPath, bool& created) {
  // Cleared before the first early return, so convert deletes nothing when no file was made.
  created = false;
  rex::Library& library = rex::library();
  rex::LoopInfo info;
  if (library.getInfo(handle, static_cast<int32_t>(sizeof info), &info) != rex::kOk) return false;
  if (info.sliceCount <= 0 || info.channels < 1 || info.channels > 2) return false;

  AudioFile file(aiffPath);
  auto* aiff = new AiffFormat(&file);
  file.setFormat(aiff);
  aiff->setHasSlices(true);
  RexSliceRecord& record = *aiff->getRexSliceRecord();
  record.tempo = info.tempo;
  std::vector<int32_t> rendered;
  int32_t start = 0;
  for (int32_t i = 0; i < info.sliceCount; ++i) {
    rex::SliceInfo slice;
    if (library.getSliceInfo(handle, i, static_cast<int32_t>(sizeof slice), &slice) != rex::kOk) continue;
    if (slice.frames < 0) continue;
    // The table and `rendered` grow together, so rendered[n] is the library's index for slices[n].
    // If slice 1 of three is unreadable, rendered holds 0 and 2, and with lengths 100 and 50 their
    // starts are 0 and 100.
    record.slices.push_back({start, slice.frames, slice.ppqPosition});
    rendered.push_back(i);
    start += slice.frames;
  }
  const int16_t channels = static_cast<int16_t>(info.channels);
  file.setChannels(channels);
  file.setBits(16);
  file.setFrameSize(static_cast<int16_t>(channels * 2));
  file.setSampleRate(static_cast<float>(RexLibraryLoader::kOutputRate));
  if (!file.create()) return false;
  created = true;

  bool whole = true;
  for (size_t n = 0; n < rendered.size() && whole; ++n) {
    const int32_t frames = record.slices[n].length;
    // An empty slice keeps its table entry but has nothing to render or write.
    if (frames == 0) continue;
    std::vector<float> left(static_cast<size_t>(frames));
    std::vector<float> right(channels == 2 ? static_cast<size_t>(frames) : 0);
    if (library.renderSlice(handle, rendered[n], frames, left.data(), channels == 2 ? right.data() : nullptr) !=
        rex::kOk) {
      whole = false;
      break;
    }
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int32_t f = 0; f < frames; ++f) {
      // Samples are interleaved: in stereo, frame 3 lands at indexes 6 and 7.
      samples[static_cast<size_t>(f) * channels] = toInt16(left[f]);
      if (channels == 2) samples[static_cast<size_t>(f) * 2 + 1] = toInt16(right[f]);
    }
    // A short write clears `whole`, which ends the loop and makes convert remove the file.
    whole = file.writeFrames(frames, samples.data()) == frames;
  }
  // The header must say what reached the file, so it is finished in either case.
  file.close();
  return whole;
}

void removeFile(const VstPath* path) {
  char text[VstPath::kBufferSize];
  path->getTextOrEmpty(text);
  if (text[0] != 0) std::remove(text);
}

}  // namespace

RexLibraryLoader::RexLibraryLoader() { load(); }

RexLibraryLoader::~RexLibraryLoader() { unload(); }

bool RexLibraryLoader::load() {
  // The flag records that this object holds a successful load, so a repeated call does not load
  // again and unload releases it once.
  if (!loaded) loaded = rex::library().load() == rex::kOk;
  return loaded;
}

void RexLibraryLoader::unload() {
  if (loaded) rex::library().unload();
  loaded = false;
}

bool RexLibraryLoader::convert(const VstPath* rexPath, const VstPath* aiffPath) {
  if (!loaded || rexPath == nullptr || aiffPath == nullptr || rexPath->isEmpty() || aiffPath->isEmpty()) return false;
  // Creating the AIFF file empties whatever has its name, the loop itself included.
  if (aiffPath->exists()) return false;
  std::vector<char> contents;
  {
    VstFileStream stream(rexPath);
    if (!stream.open(kVstOpenRead)) return false;
    // Seeking to the end yields the size; the next seek goes back for the read.
    const int64_t size = stream.seek(0, 2);
    stream.seek(0, 0);
    // The library takes the length as a 32-bit integer, so larger files are refused here, as are
    // empty ones.
    if (size <= 0 || size > INT32_MAX) return false;
    contents.resize(static_cast<size_t>(size));
    if (!stream.readFully(contents.data(), size)) return false;
  }
  char pathText[VstPath::kBufferSize];
  rexPath->getTextOrEmpty(pathText);
  rex::Library& library = rex::library();
  rex::LoopHandle handle = nullptr;
  if (library.create(&handle, contents.data(), static_cast<int32_t>(contents.size()), pathText) != rex::kOk) {
    // A failed create may still have set the handle, which then has to be released.
    if (handle != nullptr) library.destroy(&handle);
    return false;
  }
  bool written = false;
  // The rendering rate must equal the one writeAiff puts in the AIFF file, so both use
  // kOutputRate.
  if (library.setOutputSampleRate(handle, kOutputRate) == rex::kOk) {
    bool created = false;
    written = writeAiff(handle, aiffPath, created);
    if (!written && created) removeFile(aiffPath);
  }
  library.destroy(&handle);
  return written;
}

bool prepareRex(const VstPath* source, const VstPath* target) {
  // The local loader holds the library for this one conversion and lets go of it on return.
  RexLibraryLoader loader;
  return loader.convert(source, target);
}
