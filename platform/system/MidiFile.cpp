/*
 * Turns the bytes of a Standard MIDI File into one list of channel messages timed in seconds.
 * readMidiFile loads a regular file into memory and hands it to parseMidiFile, which gathers the
 * messages and tempo changes of the tracks by absolute tick, sorts them and walks the result once.
 * Seconds come only after that merge, because a tempo change in one track retimes the others too.
 */
#include "platform/system/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <fstream>
#include <iterator>

namespace plat::sys {
namespace {

uint32_t bigEndian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

struct TickMessage {
  uint64_t tick;
  bool tempo;
  uint32_t value;
  uint8_t bytes[3];
};

}  // namespace

bool parseMidiFile(const uint8_t* file, size_t size, std::vector<MidiFileMessage>& out) {
  out.clear();
  if (!file || size < 14 || std::memcmp(file, "MThd", 4) != 0) return false;
  const uint32_t headerLength = bigEndian(&file[4], 4);
  const uint32_t tracks = bigEndian(&file[10], 2);
  const uint32_t division = bigEndian(&file[12], 2);
  if (division == 0 || (division & 0x8000) != 0) return false;
  std::vector<TickMessage> messages;
  size_t at = 8 + static_cast<size_t>(headerLength);
  for (uint32_t t = 0; t < tracks && at + 8 <= size; ++t) {
    if (std::memcmp(&file[at], "MTrk", 4) != 0) return false;
    // A declared length beyond the file is cut to the bytes present, so a shortened last track
    // still yields its messages.
    const size_t end = std::min(size, at + 8 + bigEndian(&file[at + 4], 4));
    size_t p = at + 8;
    uint64_t tick = 0;
    uint8_t status = 0;
    // Seven bits per byte, the high bit meaning that more follow: 0x81 0x48 gives 1 x 128 + 72 =
    // 200.
    auto variable = [&]() {
      uint32_t v = 0;
      for (int i = 0; i < 4 && p < end; ++i) {
        const uint8_t b = file[p++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
      }
      return v;
    };
    while (p < end) {
      tick += variable();
      if (p >= end) break;
      const uint8_t first = file[p];
      if (first == 0xFF) {
        const uint8_t type = p + 1 < end ? file[p + 1] : 0;
        p += 2;
        const uint32_t length = variable();
        if (type == 0x51 && length == 3 && p + 3 <= end) messages.push_back({tick, true, bigEndian(&file[p], 3), {}});
        p += length;
        continue;
      }
      if (first == 0xF0 || first == 0xF7) {
        ++p;
        p += variable();
        continue;
      }
      // Without a new status byte the track's previous one stays in force, and p already stands on
      // the first data byte.
      if (first & 0x80) {
        status = first;
        ++p;
      }
      if (!(status & 0x80)) {
        out.clear();
        return false;
      }
      // 0xC0 and 0xD0 messages carry one data byte; the mask maps both to 0xC0.
      const int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
      TickMessage m{tick, false, 0, {status, 0, 0}};
      for (int i = 0; i < dataBytes && p < end; ++i) m.bytes[1 + i] = file[p++];
      messages.push_back(m);
    }
    at = end;
  }
  std::stable_sort(messages.begin(), messages.end(),
                   [](const TickMessage& a, const TickMessage& b) { return a.tick < b.tick; });
  double microsPerQuarter = 500000.0;
  double seconds = 0.0;
  uint64_t lastTick = 0;
  for (const TickMessage& m : messages) {
    // The tempo in force before this entry covers the ticks leading up to it: with division 480
    // and the initial 500000, 960 ticks add 1 second.
    seconds += static_cast<double>(m.tick - lastTick) * microsPerQuarter / 1e6 / division;
    lastTick = m.tick;
    if (m.tempo) {
      microsPerQuarter = m.value;
      continue;
    }
    out.push_back({seconds, {m.bytes[0], m.bytes[1], m.bytes[2]}});
  }
  return true;
}

bool readMidiFile(const std::string& path, std::vector<MidiFileMessage>& out) {
  out.clear();
  // A folder opens as a stream here, and its first read throws.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> file;
  try {
    file.assign(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {
    return false;
  }
  if (in.bad()) return false;
  return parseMidiFile(file.data(), file.size(), out);
}

}  // namespace plat::sys
