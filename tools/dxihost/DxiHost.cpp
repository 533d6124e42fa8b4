// DxiHost: loads a built VarnixPlayer.so as a DirectShow host loads a COM server (by absolute
// path), registers or unregisters it and lists what it wrote under "MfxSoftSynths", or creates
// its soft-synth filter by the class id found there, plays notes through it in a small graph with
// a DXi host's tempo and meter, and writes the first stereo pin to a float WAV file and the
// filter's persistent state to a file.
//
//   DxiHost LIB --register | --unregister
//   DxiHost LIB --render OUT.wav --notes N,N... [--seconds S] [--state OUT.bin]
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/ComServer.h"
#include "platform/dshow/FakeDxiHost.h"
#include "platform/dshow/Graph.h"
#include "platform/registry/Registry.h"

namespace {

using namespace platform::registry;

constexpr uint32_t kRate = 44100;
constexpr int32_t kFrames = 1024;
constexpr int32_t kTicksPerSecond = 960;  // 480 a quarter note at 120 BPM

using GetClassObject = HRESULT (*)(const GUID&, const GUID&, void**);
using ServerCall = HRESULT (*)();

struct Options {
  std::string library, action, out, state;
  std::vector<int> notes;
  double seconds = -1.0;
};

int usage() {
  std::fprintf(stderr,
               "usage: DxiHost LIB --register | --unregister\n"
               "       DxiHost LIB --render OUT.wav --notes N,N... [--seconds S] [--state OUT.bin]\n");
  return 2;
}

bool parseNotes(const char* text, std::vector<int>& notes) {
  std::string item;
  for (const char* p = text;; ++p) {
    if (*p == ',' || !*p) {
      char* end = nullptr;
      const long key = std::strtol(item.c_str(), &end, 10);
      if (item.empty() || *end || key < 0 || key > 127) return false;
      notes.push_back(static_cast<int>(key));
      item.clear();
      if (!*p) return true;
    } else {
      item += *p;
    }
  }
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& target) {
      if (++i >= argc) return false;
      target = argv[i];
      return true;
    };
    if (arg == "--register" || arg == "--unregister") {
      o.action = arg;
    } else if (arg == "--render") {
      o.action = arg;
      if (!value(o.out)) return false;
    } else if (arg == "--state") {
      if (!value(o.state)) return false;
    } else if (arg == "--notes") {
      if (++i >= argc || !parseNotes(argv[i], o.notes)) return false;
    } else if (arg == "--seconds") {
      if (++i >= argc) return false;
      o.seconds = std::atof(argv[i]);
      if (!(o.seconds > 0.0)) return false;
    } else if (o.library.empty() && arg.rfind("--", 0) != 0) {
      o.library = arg;
    } else {
      return false;
    }
  }
  return !o.library.empty() && !o.action.empty() && (o.action != "--render" || !o.notes.empty());
}

std::string valueText(DWORD type, const uint8_t* data, DWORD size) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) return "\"" + std::string(reinterpret_cast<const char*>(data), size ? size - 1 : 0) + "\"";
  if (type == REG_DWORD && size == 4) {
    uint32_t v;
    std::memcpy(&v, data, 4);
    return std::to_string(v);
  }
  return "(" + std::to_string(size) + " bytes)";
}

void listSoftSynths() {
  HKEY root = nullptr;
  if (openKey(HKEY_CLASSES_ROOT, "MfxSoftSynths", &root) != ERROR_SUCCESS) {
    std::printf("MfxSoftSynths: none\n");
    return;
  }
  for (DWORD i = 0;; ++i) {
    char name[kMaxKeyNameLength + 1];
    DWORD size = sizeof name;
    if (enumKey(root, i, name, &size) != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    if (openKey(root, name, &key) != ERROR_SUCCESS) continue;
    for (DWORD v = 0;; ++v) {
      char value[kMaxKeyNameLength + 1];
      uint8_t data[4096];
      DWORD valueSize = sizeof value, dataSize = sizeof data, type = 0;
      if (enumValue(key, v, value, &valueSize, &type, data, &dataSize) != ERROR_SUCCESS) break;
      std::printf("MfxSoftSynths\\%s\\%s = %s\n", name, value, valueText(type, data, dataSize).c_str());
    }
    closeKey(key);
  }
  closeKey(root);
}

// The soft synth registered with this library as its in-process server.
bool findClass(const std::string& library, GUID* id) {
  HKEY root = nullptr;
  if (openKey(HKEY_CLASSES_ROOT, "MfxSoftSynths", &root) != ERROR_SUCCESS) return false;
  bool found = false;
  for (DWORD i = 0; !found; ++i) {
    char name[kMaxKeyNameLength + 1];
    DWORD size = sizeof name;
    if (enumKey(root, i, name, &size) != ERROR_SUCCESS) break;
    HKEY server = nullptr;
    if (openKey(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + name + "\\InprocServer32").c_str(), &server) !=
        ERROR_SUCCESS)
      continue;
    char path[PATH_MAX] = {};
    DWORD pathSize = sizeof path, type = 0;
    if (queryValue(server, nullptr, &type, reinterpret_cast<uint8_t*>(path), &pathSize) == ERROR_SUCCESS &&
        library == path)
      found = com::guidFromString(name, id);
    closeKey(server);
  }
  closeKey(root);
  return found;
}

bool writeFloatWav(const std::string& path, const std::vector<float>& interleaved) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<uint32_t>(interleaved.size() * 4);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(3);  // IEEE float
  u16(2);
  u32(kRate);
  u32(kRate * 8);
  u16(8);
  u16(32);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
  return static_cast<bool>(out);
}

template <typename I>
struct Ref {
  I* p = nullptr;
  ~Ref() {
    if (p) p->release();
  }
  void** out() { return reinterpret_cast<void**>(&p); }
};

int render(void* module, const Options& o) {
  GUID classId{};
  if (!findClass(o.library, &classId)) {
    std::fprintf(stderr, "DxiHost: no soft synth of %s is registered (run --register first)\n", o.library.c_str());
    return 1;
  }
  auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject"));
  Ref<IClassFactory> factory;
  Ref<IBaseFilter> filter;
  if (!getClassObject || FAILED(getClassObject(classId, IID_IClassFactory, factory.out())) ||
      FAILED(factory.p->createInstance(nullptr, IID_IBaseFilter, filter.out()))) {
    std::fprintf(stderr, "DxiHost: the filter could not be created\n");
    return 1;
  }
  char classText[39];
  com::guidToString(classId, classText);
  std::printf("filter   %s, %d pins\n", classText, filter.p->pinCount());

  auto* graph = new dshow::FilterGraph();
  auto* source = new dshow::SilentSource(2, kRate, kFrames);
  auto* sink = new dshow::CaptureSink();
  auto* host = new dshow::FakeDxiHost();
  int rc = 1;
  Ref<IDxiSynth> synth;
  graph->addFilter(source, u"Silence");
  graph->addFilter(filter.p, u"Soft synth");
  graph->addFilter(sink, u"Capture");
  HRESULT r = graph->connectDirect(source->pinAt(0), filter.p->pinAt(0));
  if (SUCCEEDED(r)) r = graph->connectDirect(filter.p->pinAt(1), sink->pinAt(0));
  if (FAILED(r)) {
    std::fprintf(stderr, "DxiHost: connecting the graph failed (0x%08X)\n", static_cast<uint32_t>(r));
  } else if (FAILED(filter.p->queryInterface(IID_IDxiSynth, synth.out()))) {
    std::fprintf(stderr, "DxiHost: the filter is no DXi synth\n");
  } else {
    host->addRef();  // connect releases the context it is handed
    synth.p->connect(host->context());
    graph->run();
    synth.p->start(0);
    std::vector<DxiHostEvent> events;
    for (size_t i = 0; i < o.notes.size(); ++i)
      events.push_back(dshow::dxiNote(static_cast<int32_t>(i) * kTicksPerSecond, 0, static_cast<uint8_t>(o.notes[i]),
                                      100, kTicksPerSecond / 2));
    auto* list = new dshow::DxiEventList(events);
    synth.p->hostEvents(0, list);
    list->release();
    const double seconds = o.seconds > 0.0 ? o.seconds : static_cast<double>(o.notes.size()) + 1.0;
    const auto total = static_cast<int64_t>(seconds * kRate);
    sink->samples.reserve(static_cast<size_t>(total + kFrames) * 2);
    for (int64_t done = 0; done < total && SUCCEEDED(r); done += kFrames) r = source->pushSample();
    synth.p->stop(static_cast<int64_t>(seconds * kTicksPerSecond));
    graph->stop();
    synth.p->disconnect();
    float peak = 0.0f;
    double sum = 0.0;
    for (float s : sink->samples) {
      peak = std::max(peak, std::fabs(s));
      sum += static_cast<double>(s) * s;
    }
    const double rms = sink->samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(sink->samples.size()));
    std::printf("render   %zu frames (%.2f s), peak %.4f, RMS %.4f%s\n", sink->samples.size() / 2,
                static_cast<double>(sink->samples.size() / 2) / kRate, peak, rms, peak > 0.0f ? "" : ", silent");
    if (FAILED(r)) {
      std::fprintf(stderr, "DxiHost: streaming failed (0x%08X)\n", static_cast<uint32_t>(r));
    } else if (!writeFloatWav(o.out, sink->samples)) {
      std::fprintf(stderr, "DxiHost: cannot write %s\n", o.out.c_str());
    } else {
      std::printf("wrote    %s\n", o.out.c_str());
      rc = 0;
    }
    if (rc == 0 && !o.state.empty()) {
      Ref<IPersistStream> persist;
      IStream* file = dshow::openFileStream(o.state.c_str(), true);
      if (!file || FAILED(filter.p->queryInterface(IID_IPersistStream, persist.out())) ||
          FAILED(persist.p->save(file, true))) {
        std::fprintf(stderr, "DxiHost: cannot write the state to %s\n", o.state.c_str());
        rc = 1;
      } else {
        std::printf("state    %s\n", o.state.c_str());
      }
      if (file) file->release();
    }
  }
  host->release();
  sink->release();
  source->release();
  graph->release();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return usage();
  char absolute[PATH_MAX];
  if (!realpath(o.library.c_str(), absolute)) {
    std::fprintf(stderr, "DxiHost: %s not found\n", o.library.c_str());
    return 1;
  }
  o.library = absolute;
  void* module = dlopen(absolute, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "DxiHost: %s\n", dlerror());
    return 1;
  }
  int rc = 0;
  if (o.action == "--render") {
    rc = render(module, o);
  } else {
    auto call = reinterpret_cast<ServerCall>(dlsym(module, o.action == "--register" ? "DllRegisterServer" : "DllUnregisterServer"));
    const HRESULT r = call ? call() : E_NOTIMPL;
    std::printf("%s 0x%08X\n", o.action.c_str() + 2, static_cast<uint32_t>(r));
    listSoftSynths();
    rc = SUCCEEDED(r) ? 0 : 1;
  }
  auto canUnload = reinterpret_cast<ServerCall>(dlsym(module, "DllCanUnloadNow"));
  if (canUnload && canUnload() == S_OK) dlclose(module);
  return rc;
}
