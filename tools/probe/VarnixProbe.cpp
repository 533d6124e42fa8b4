// Loads an instrument library by path, creates the instrument through its VST 2.4 entry, starts
// it and reports what it finds. Without options it plays middle C over a few blocks and prints
// the peak; with --midi it renders a Standard MIDI File, optionally after loading a program, bank
// or sample file (--program), writes the first stereo pair to a WAV file (--out) and prints the
// length, peak and RMS of the render. With --editor it is a Linux host with a GUI thread of its
// own (EditorHost): it opens the instrument's editor in that thread's window, idles for
// --editor-ms (1000) while an audio thread of its own keeps playing (into --out when given),
// clicks at each --click X,Y, writes the window's content as a PNG, closes the editor and reports
// on one line, with the X errors of both connections. Exits 1 when the library, its entry or a
// file cannot be used, and when the editor does not open or close, a click fails or an X error
// came.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system/MidiFile.h"
#include "platform/ui/Png.h"
#include "platform/ui/Surface.h"
#include "platform/vst/VstTypes.h"

#ifdef VARNIX_HAVE_X11
#include "tools/probe/EditorHost.h"
#endif

namespace {

constexpr float kSampleRate = 44100.0f;
constexpr int32_t kBlock = 512;
constexpr double kTailSeconds = 1.5;

// The file whose chunk the probe hands over, named to the instrument as a host names the file it
// keeps a chunk in: the chunk's relative sample names lie beside it.
std::string chunkFile;

intptr_t probeMaster(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  switch (opcode) {
    case audioMasterGetChunkFile:
      if (!ptr || chunkFile.empty() || chunkFile.size() >= 1024) return 0;
      std::memcpy(ptr, chunkFile.c_str(), chunkFile.size() + 1);
      return 1;
    case audioMasterVersion:
      return 2400;
    case audioMasterGetSampleRate:
      return static_cast<intptr_t>(kSampleRate);
    case audioMasterGetBlockSize:
      return kBlock;
    case audioMasterGetVendorString:
      if (ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "%s", "Varnix");
      return 1;
    case audioMasterGetProductString:
      if (ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "%s", "VarnixProbe");
      return 1;
    case audioMasterCanDo:
      return ptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    default:
      return 0;
  }
}

std::string text(AEffect* effect, int32_t opcode) {
  char buffer[256] = {};
  effect->dispatcher(effect, opcode, 0, 0, buffer, 0.0f);
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

std::string fourCC(int32_t code) {
  char chars[5];
  vstFourCCText(code, chars);
  return chars;
}

// One MIDI message at a frame of the render.
struct TimedMessage {
  int64_t frame;
  uint8_t bytes[3];
};

void sendMessages(AEffect* effect, const TimedMessage* first, size_t count, int64_t blockStart) {
  if (count == 0) return;
  std::vector<VstMidiEvent> midi(count);
  std::vector<char> storage(sizeof(VstEvents) + count * sizeof(VstEvent*));
  auto* events = reinterpret_cast<VstEvents*>(storage.data());
  events->numEvents = static_cast<int32_t>(count);
  VstEvent** slots = events->events;  // as many as the storage holds, past the declared two
  for (size_t i = 0; i < count; ++i) {
    VstMidiEvent& m = midi[i];
    m.type = kVstMidiType;
    m.byteSize = static_cast<int32_t>(sizeof m);
    m.deltaFrames = static_cast<int32_t>(first[i].frame - blockStart);
    for (int b = 0; b < 3; ++b) m.midiData[b] = static_cast<char>(first[i].bytes[b]);
    slots[i] = reinterpret_cast<VstEvent*>(&m);
  }
  effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) : std::vector<uint8_t>();
}

uint32_t bigEndian(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// A Standard MIDI File's channel messages at their frames; false when the file is not one.
bool readMidiFile(const std::string& path, std::vector<TimedMessage>& out) {
  std::vector<plat::sys::MidiFileMessage> messages;
  if (!plat::sys::readMidiFile(path, messages)) return false;
  for (const plat::sys::MidiFileMessage& m : messages)
    out.push_back({static_cast<int64_t>(std::llround(m.seconds * kSampleRate)), {m.bytes[0], m.bytes[1], m.bytes[2]}});
  return true;
}

// A program or bank file hands its chunk to the instrument as a host does; any other file is
// given to the instrument to load by name. An archive address is the instrument's to open: the
// probe cannot read inside content archives, so it hands the name over unread.
bool loadProgram(AEffect* effect, const std::string& path) {
  if (path.rfind("archive://", 0) == 0)
    return effect->dispatcher(effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'),
                              const_cast<char*>(path.c_str()), 0.0f) == 1;
  std::vector<uint8_t> file = readFile(path);
  if (file.empty()) return false;
  if (file.size() >= 60 && std::memcmp(file.data(), "CcnK", 4) == 0) {
    const bool program = std::memcmp(&file[8], "FPCh", 4) == 0;
    const bool bank = std::memcmp(&file[8], "FBCh", 4) == 0;
    const size_t offset = program ? 60 : 160;
    if ((!program && !bank) || file.size() < offset) return false;
    const size_t size = std::min<size_t>(bigEndian(&file[offset - 4], 4), file.size() - offset);
    std::error_code error;
    chunkFile = std::filesystem::absolute(path, error).string();
    return effect->dispatcher(effect, effSetChunk, program ? 1 : 0, static_cast<intptr_t>(size), &file[offset],
                              0.0f) == 1;
  }
  return effect->dispatcher(effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'),
                            const_cast<char*>(path.c_str()), 0.0f) == 1;
}

bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto frames = static_cast<uint32_t>(left.size());
  const auto rate = static_cast<uint32_t>(kSampleRate);
  out.write("RIFF", 4);
  u32(36 + frames * 4);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i)
    for (float s : {left[i], right[i]}) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
  return static_cast<bool>(out);
}

// The phrase the audio thread repeats while the editor is shown: middle C, two seconds a turn.
std::vector<TimedMessage> editorPhrase() {
  const auto turn = static_cast<int64_t>(2.0 * kSampleRate);
  return {{0, {0x90, 60, 100}}, {turn / 2, {0x80, 60, 0}}, {turn, {0x90, 60, 100}}};
}

// Renders blocks at the pace of their sound on a thread of its own, as a host's audio thread
// does while the editor is shown, keeping the first stereo pair when asked to.
class AudioThread {
 public:
  AudioThread(AEffect* effect, std::vector<TimedMessage> phrase, bool keep)
      : effect(effect), phrase(std::move(phrase)), keep(keep), thread([this] { run(); }) {}
  ~AudioThread() { stop(); }

  void stop() {
    stopping = true;
    if (thread.joinable()) thread.join();
  }
  std::vector<float> left, right;
  int64_t blocks = 0;

 private:
  void run() {
    const int32_t outputs = effect->numOutputs;
    if (!effect->processReplacing || outputs <= 0) return;
    std::vector<std::vector<float>> buffers(static_cast<size_t>(std::max(outputs, 2)), std::vector<float>(kBlock));
    std::vector<float*> channels;
    for (auto& buffer : buffers) channels.push_back(buffer.data());
    const int64_t loop = phrase.empty() ? 0 : phrase.back().frame;
    const auto blockTime = std::chrono::microseconds(static_cast<int64_t>(1e6 * kBlock / kSampleRate));
    auto next = std::chrono::steady_clock::now();
    size_t at = 0;
    int64_t start = 0;
    while (!stopping) {
      // The phrase's last message starts it again.
      std::vector<TimedMessage> due;
      while (at < phrase.size() && phrase[at].frame < start + kBlock) {
        due.push_back(phrase[at]);
        if (++at == phrase.size() && loop > 0) {
          for (TimedMessage& m : phrase) m.frame += loop;
          at = 1;
        }
      }
      sendMessages(effect, due.data(), due.size(), start);
      effect->processReplacing(effect, nullptr, channels.data(), kBlock);
      if (keep) {
        left.insert(left.end(), buffers[0].begin(), buffers[0].end());
        right.insert(right.end(), buffers[1].begin(), buffers[1].end());
      }
      ++blocks;
      start += kBlock;
      next += blockTime;
      std::this_thread::sleep_until(next);
    }
  }

  AEffect* effect;
  std::vector<TimedMessage> phrase;
  bool keep;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

struct EditorOptions {
  std::string png, out;
  int milliseconds = 1000;
  std::vector<std::pair<int, int>> clicks;
};

#ifdef VARNIX_HAVE_X11
// Opens the editor the way a Linux host with a GUI thread of its own does, idles while the audio
// thread plays, clicks, captures the parent window and closes, then reports on one line.
int showEditor(AEffect* effect, const EditorOptions& options) {
  if (!(effect->flags & effFlagsHasEditor)) {
    std::printf("editor  none: the instrument has no editor\n");
    return 1;
  }
  AudioThread audio(effect, editorPhrase(), !options.out.empty());
  probe::EditorHost host(effect);
  const bool opened = host.open();
  if (!opened) {
    audio.stop();
    std::printf("editor  NOT open: %s\n", host.error().c_str());
    return 1;
  }
  host.run(options.milliseconds);
  size_t clicked = 0;
  for (const auto& [x, y] : options.clicks) clicked += host.click(x, y) ? 1 : 0;
  plat::ui::Surface surface;
  const bool written = host.capture(surface) && plat::ui::writePng(surface, options.png);
  const int64_t idles = host.idles();
  const bool closed = host.close();
  const int left = host.childWindowsAtClose();
  audio.stop();
  bool wav = true;
  if (!options.out.empty()) wav = writeWav(options.out, audio.left, audio.right);
  std::printf("editor  open %dx%d from the host's thread, %lld idles, %lld blocks, %zu of %zu clicks, ",
              host.width(), host.height(), static_cast<long long>(idles), static_cast<long long>(audio.blocks), clicked,
              options.clicks.size());
  if (written)
    std::printf("%s, %zu colours, ", options.png.c_str(), probe::countColours(surface));
  else
    std::printf("%s NOT written, ", options.png.c_str());
  if (!options.out.empty()) {
    float peak = 0.0f;
    for (const std::vector<float>* channel : {&audio.left, &audio.right})
      for (float s : *channel) peak = std::max(peak, std::fabs(s));
    std::printf("%s%s peak %.4f%s, ", options.out.c_str(), wav ? "" : " NOT written", static_cast<double>(peak),
                peak > 0.0f ? "" : " (silent)");
  }
  if (closed && left == 0)
    std::printf("x errors %d and %d, closed\n", host.hostErrors(), host.otherErrors());
  else
    std::printf("x errors %d and %d, %d windows left\n", host.hostErrors(), host.otherErrors(), left);
  return written && wav && closed && left == 0 && clicked == options.clicks.size() && host.hostErrors() == 0 &&
                 host.otherErrors() == 0
             ? 0
             : 1;
}
#else
int showEditor(AEffect*, const EditorOptions&) {
  std::fprintf(stderr, "--editor needs the X11 build\n");
  return 1;
}
#endif

struct Options {
  std::string library, program, midi, out, editor, editorMs;
  std::vector<std::pair<int, int>> clicks;
};

// "X,Y" as two numbers.
bool parsePoint(const std::string& text, std::pair<int, int>& out) {
  int x = 0, y = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &end) != 2) return false;
  out = {x, y};
  return true;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* target = arg == "--program" ? &options.program : arg == "--midi" ? &options.midi
                          : arg == "--out" ? &options.out
                          : arg == "--editor" ? &options.editor
                          : arg == "--editor-ms" ? &options.editorMs : nullptr;
    if (arg == "--click") {
      std::pair<int, int> point;
      if (++i >= argc || !parsePoint(argv[i], point)) return false;
      options.clicks.push_back(point);
    } else if (target) {
      if (++i >= argc) return false;
      *target = argv[i];
    } else if (options.library.empty() && arg.rfind("--", 0) != 0) {
      options.library = arg;
    } else {
      return false;
    }
  }
  if (!options.editorMs.empty() && std::atoi(options.editorMs.c_str()) <= 0) return false;
  return !options.library.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s <path of VarnixPlayer.so> [--program FILE] [--midi FILE] [--out FILE] [--editor PNG "
                 "[--editor-ms N] [--click X,Y]...]\n", argv[0]);
    return 1;
  }
  std::vector<TimedMessage> phrase;
  if (!options.midi.empty() && !readMidiFile(options.midi, phrase)) {
    std::fprintf(stderr, "%s is not a Standard MIDI File\n", options.midi.c_str());
    return 1;
  }
  void* library = dlopen(options.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", options.library.c_str(), dlerror());
    return 1;
  }
  using Entry = AEffect* (*)(audioMasterCallback);
  auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
  AEffect* effect = entry ? entry(&probeMaster) : nullptr;
  if (!effect || effect->magic != kEffectMagic) {
    std::fprintf(stderr, "%s has no usable VST 2.4 entry\n", options.library.c_str());
    dlclose(library);
    return 1;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, kSampleRate);
  effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

  std::printf("effect  %s (%s), vendor %s, product %s\n", text(effect, effGetEffectName).c_str(),
              fourCC(effect->uniqueID).c_str(), text(effect, effGetVendorString).c_str(),
              text(effect, effGetProductString).c_str());
  std::printf("shape   %d inputs, %d outputs, %d programs, %d parameters, %s\n", effect->numInputs,
              effect->numOutputs, effect->numPrograms, effect->numParams,
              (effect->flags & effFlagsIsSynth) ? "instrument" : "effect");
  int status = 0;
  if (!options.editor.empty()) {
    EditorOptions shown{options.editor, options.out, 1000, options.clicks};
    if (!options.editorMs.empty()) shown.milliseconds = std::atoi(options.editorMs.c_str());
    if (showEditor(effect, shown) != 0) status = 1;
  }
  if (!options.program.empty()) {
    const bool loaded = loadProgram(effect, options.program);
    std::printf("program %s %s\n", options.program.c_str(), loaded ? "loaded" : "NOT loaded");
    if (!loaded) status = 1;
  }

  const int32_t outputs = effect->numOutputs;
  std::vector<std::vector<float>> buffers(static_cast<size_t>(std::max(outputs, 2)), std::vector<float>(kBlock));
  std::vector<float*> channels;
  for (auto& buffer : buffers) channels.push_back(buffer.data());
  if (options.midi.empty()) {
    // Middle C held for twelve blocks.
    phrase = {{0, {0x90, 60, 100}}, {12 * kBlock, {0x80, 60, 0}}};
  }
  const int64_t frames = (phrase.empty() ? 0 : phrase.back().frame) +
                         (options.midi.empty() ? 4 * kBlock : static_cast<int64_t>(kTailSeconds * kSampleRate));
  std::vector<float> left, right;
  size_t next = 0;
  for (int64_t start = 0; start < frames && effect->processReplacing && outputs > 0; start += kBlock) {
    size_t last = next;
    while (last < phrase.size() && phrase[last].frame < start + kBlock) ++last;
    sendMessages(effect, phrase.data() + next, last - next, start);
    next = last;
    effect->processReplacing(effect, nullptr, channels.data(), kBlock);
    left.insert(left.end(), buffers[0].begin(), buffers[0].end());
    right.insert(right.end(), buffers[1].begin(), buffers[1].end());
  }
  float peak = 0.0f;
  double energy = 0.0;
  for (size_t i = 0; i < left.size(); ++i) {
    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    energy += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
  }
  const double rms = left.empty() ? 0.0 : std::sqrt(energy / (2.0 * static_cast<double>(left.size())));
  if (options.midi.empty()) {
    std::printf("played  middle C for %zu frames: peak %.4f%s\n", left.size(), static_cast<double>(peak),
                peak > 0.0f ? "" : " (silent)");
  } else {
    std::printf("render  %s: %zu frames (%.2f s), peak %.4f, RMS %.4f%s\n", options.midi.c_str(), left.size(),
                static_cast<double>(left.size()) / kSampleRate, static_cast<double>(peak), rms,
                peak > 0.0f ? "" : " (silent)");
  }
  // With the editor the render written is the audio thread's, made while the editor was shown.
  if (!options.out.empty() && options.editor.empty()) {
    const bool written = writeWav(options.out, left, right);
    std::printf("wrote   %s%s\n", options.out.c_str(), written ? "" : " FAILED");
    if (!written) status = 1;
  }

  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  dlclose(library);
  std::printf("closed  and unloaded\n");
  return status;
}
