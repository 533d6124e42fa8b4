// DxiHost: loads a built VarnixPlayer.so as a DirectShow host loads a COM server (by absolute
// path), registers or unregisters it and lists what it wrote under "MfxSoftSynths", or creates
// its soft-synth filter by the class id found there, plays notes through it in a small graph with
// a DXi host's tempo and meter, and writes the first stereo pin to a float WAV file and the
// filter's persistent state to a file; or opens the filter's property page in a frame window of
// its own (X11), a frame smaller than the page with a "SysTabControl32" child, as a property
// frame does, and writes what the frame shows to a PNG file.
//
//   DxiHost LIB --register | --unregister
//   DxiHost LIB --render OUT.wav --notes N,N... [--seconds S] [--state OUT.bin]
//   DxiHost LIB --page [--capture OUT.png] [--seconds S]
//
// With --capture the frame closes once the page has shown for a second and the PNG is written;
// else it stays until it is closed or S seconds have passed.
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
#include "platform/dshow/PropertyFrame.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Png.h"
#include "platform/ui/Surface.h"
#include "platform/ui/Window.h"

#ifdef VARNIX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/ui/x11/X11.h"
#endif

namespace {

using namespace plat::registry;

constexpr uint32_t kRate = 44100;
constexpr int32_t kFrames = 1024;
constexpr int32_t kTicksPerSecond = 960;  // 480 a quarter note at 120 BPM

using ServerCall = HRESULT (*)();

struct Options {
  std::string library, action, out, state, capture;
  std::vector<int> notes;
  double seconds = -1.0;
};

int usage() {
  std::fprintf(stderr,
               "usage: DxiHost LIB --register | --unregister\n"
               "       DxiHost LIB --render OUT.wav --notes N,N... [--seconds S] [--state OUT.bin]\n"
               "       DxiHost LIB --page [--capture OUT.png] [--seconds S]\n");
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
    if (arg == "--register" || arg == "--unregister" || arg == "--page") {
      o.action = arg;
    } else if (arg == "--capture") {
      if (!value(o.capture)) return false;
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
      found = plat::com::guidFromString(name, id);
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

// The soft synth registered with this library as its in-process server; false (told) when none is.
bool registeredClass(const std::string& library, GUID* classId) {
  if (findClass(library, classId)) return true;
  std::fprintf(stderr, "DxiHost: no soft synth of %s is registered (run --register first)\n", library.c_str());
  return false;
}

// A new filter of the class, made through the library's class object; false (told) when it
// cannot be made.
bool makeFilter(void* module, const GUID& classId, Ref<IBaseFilter>& filter) {
  const auto getClassObject = reinterpret_cast<plat::dshow::GetClassObjectFunction>(dlsym(module, "DllGetClassObject"));
  Ref<IClassFactory> factory;
  if (getClassObject && SUCCEEDED(getClassObject(classId, IID_IClassFactory, factory.out())) &&
      SUCCEEDED(factory.p->createInstance(nullptr, IID_IBaseFilter, filter.out())))
    return true;
  std::fprintf(stderr, "DxiHost: the filter could not be created\n");
  return false;
}

int render(void* module, const Options& o) {
  GUID classId{};
  Ref<IBaseFilter> filter;
  if (!registeredClass(o.library, &classId) || !makeFilter(module, classId, filter)) return 1;
  char classText[39];
  plat::com::guidToString(classId, classText);
  std::printf("filter   %s, %d pins\n", classText, filter.p->pinCount());

  auto* graph = new plat::dshow::FilterGraph();
  auto* source = new plat::dshow::SilentSource(2, kRate, kFrames);
  auto* sink = new plat::dshow::CaptureSink();
  auto* host = new plat::dshow::FakeDxiHost();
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
      events.push_back(plat::dshow::dxiNote(static_cast<int32_t>(i) * kTicksPerSecond, 0, static_cast<uint8_t>(o.notes[i]),
                                      100, kTicksPerSecond / 2));
    auto* list = new plat::dshow::DxiEventList(events);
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
      IStream* file = plat::dshow::openFileStream(o.state.c_str(), true);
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

// ---- the property page ---------------------------------------------------------------------

namespace ui = plat::ui;

constexpr const char* kFrameClass = "DxiHostFrame";
constexpr const char* kTabClass = "SysTabControl32";
constexpr int32_t kTabStrip = 24;  // the tab's title row above the page
constexpr int32_t kFrameWidth = 400, kFrameHeight = 300;

struct PageFrame {
  ui::Hwnd frame, tab;
  bool closing = false;
};
PageFrame* shownFrame = nullptr;

intptr_t frameProc(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == ui::WM_CLOSE && shownFrame) {
    // The page goes first, then the frame: the loop sees to both.
    shownFrame->closing = true;
    return 0;
  }
  if (msg == ui::WM_SIZE && shownFrame && h == shownFrame->frame && shownFrame->tab) {
    // The tab control fills the frame, as a property sheet's does.
    ui::setWindowPos(shownFrame->tab, ui::Hwnd(), 0, 0, static_cast<int32_t>(l & 0xFFFF), static_cast<int32_t>((l >> 16) & 0xFFFF),
                     ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
  }
  return ui::defWindowProc(h, msg, w, l);
}

intptr_t tabProc(ui::Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg != ui::WM_PAINT) return ui::defWindowProc(h, msg, w, l);
  ui::PaintStruct ps{};
  const ui::Hdc dc = ui::beginPaint(h, ps);
  ui::Rect client;
  ui::getClientRect(h, client);
  const ui::Hbrush face = ui::createSolidBrush(0x00D4D0C8);
  const ui::Hbrush tabFace = ui::createSolidBrush(0x00FFFFFF);
  ui::fillRect(dc, client, face);
  ui::fillRect(dc, ui::Rect{2, 2, 140, kTabStrip}, tabFace);
  ui::setBkMode(dc, ui::TRANSPARENT);
  ui::textOut(dc, 8, 5, "VarnixPlayer Editor");
  ui::deleteObject(face);
  ui::deleteObject(tabFace);
  ui::endPaint(h, ps);
  return 0;
}

bool registerFrameClasses() {
  ui::WindowClass frame;
  frame.name = kFrameClass;
  frame.proc = &frameProc;
  frame.background = 0x00D4D0C8;
  ui::WindowClass tab;
  tab.name = kTabClass;
  tab.proc = &tabProc;
  // A window of its own on the display, where the page finds it by its class.
  tab.style = ui::CS_NATIVECHILD;
  return ui::registerClass(frame) && ui::registerClass(tab);
}

#ifdef VARNIX_HAVE_X11
// Every X error of the process (the page's connection too), counted and passed on.
XErrorHandler nextErrorHandler = nullptr;
int xErrors = 0;
int countXError(Display* display, XErrorEvent* event) {
  ++xErrors;
  char text[256] = {};
  XGetErrorText(display, event->error_code, text, sizeof text);
  std::fprintf(stderr, "DxiHost: X error %s (request %d)\n", text, event->request_code);
  return nextErrorHandler ? nextErrorHandler(display, event) : 0;
}

// The X windows below `xid` with their classes and sizes, one indented line each.
void printTree(Display* d, Window xid, int depth) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, xid, &a)) return;
  XClassHint hint{nullptr, nullptr};
  const bool named = XGetClassHint(d, xid, &hint) != 0;
  std::printf("window   %*s%s %dx%d at %d,%d\n", depth * 2, "", named && hint.res_class ? hint.res_class : "(no class)",
              a.width, a.height, a.x, a.y);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, xid, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) printTree(d, children[i], depth + 1);
  if (children) XFree(children);
}
#endif

// Our messages (keys offered to the page first, as a property frame does) and the page's turn.
void pumpOnce(IPropertyPage* page, IMessagePump* pump) {
  ui::Msg msg{};
  while (ui::peekMessage(msg, ui::Hwnd(), 0, 0, ui::PM_REMOVE)) {
    if (page && msg.message == ui::WM_KEYDOWN) {
      MSG handed{0, msg.message, msg.wParam, msg.lParam, msg.time, msg.pt.x, msg.pt.y};
      if (page->translateAccelerator(&handed) == S_OK) continue;
    }
    ui::translateMessage(msg);
    ui::dispatchMessage(msg);
  }
  if (pump) pump->pump(8);
  ui::sleep(5);
}

int showPage(void* module, const Options& o) {
#ifndef VARNIX_HAVE_X11
  (void)module;
  (void)o;
  std::fprintf(stderr, "DxiHost: --page needs the X11 build\n");
  return 1;
#else
  GUID classId{};
  if (!registeredClass(o.library, &classId)) return 1;
  // The page lives in our window, which another copy of the window layer (the library's) must
  // see: a display it is.
  if (!ui::init(ui::BackendKind::X11) || !ui::x11::isActive()) {
    std::fprintf(stderr, "DxiHost: --page needs an X display (is DISPLAY set?)\n");
    return 1;
  }
  Ref<IBaseFilter> filter;
  if (!makeFilter(module, classId, filter)) return 1;
  const auto getClassObject = reinterpret_cast<plat::dshow::GetClassObjectFunction>(dlsym(module, "DllGetClassObject"));
  // The library started its window layer with the filter; our handler goes in front of its own.
  nextErrorHandler = XSetErrorHandler(&countXError);

  PageFrame shown;
  shownFrame = &shown;
  int rc = 1;
  auto* site = new plat::dshow::PageSite();
  HRESULT r = E_FAIL;
  IPropertyPage* page = nullptr;
  IMessagePump* pump = nullptr;
  if (!registerFrameClasses()) {
    std::fprintf(stderr, "DxiHost: the frame's window classes could not be registered\n");
  } else if ((page = plat::dshow::createFilterPage(filter.p, getClassObject, site, &r)) == nullptr) {
    std::fprintf(stderr, "DxiHost: the property page could not be made (0x%08X)\n", static_cast<uint32_t>(r));
  } else {
    PROPPAGEINFO info{};
    if (SUCCEEDED(page->getPageInfo(&info))) {
      std::printf("page     %dx%d\n", info.size.cx, info.size.cy);
      CoTaskMemFree(info.pszTitle);
    }
    shown.frame = ui::createWindowEx(0, kFrameClass, "DxiHost - VarnixPlayer Editor", ui::WS_OVERLAPPEDWINDOW | ui::WS_VISIBLE,
                                     60, 60, kFrameWidth, kFrameHeight, ui::Hwnd());
    shown.tab = ui::createWindowEx(0, kTabClass, "", ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS, 0, 0, kFrameWidth,
                                   kFrameHeight, shown.frame);
    const uintptr_t frameId = ui::componentWindowId(shown.frame);
    page->queryInterface(IID_IMessagePump, reinterpret_cast<void**>(&pump));
    const RECT given{0, kTabStrip, kFrameWidth, kFrameHeight};
    r = frameId ? page->activate(frameId, &given, false) : E_FAIL;
    if (FAILED(r)) {
      std::fprintf(stderr, "DxiHost: the page could not be activated (0x%08X)\n", static_cast<uint32_t>(r));
    } else {
      const auto start = ui::tickCount();
      const uint32_t limit = o.seconds > 0.0 ? static_cast<uint32_t>(o.seconds * 1000.0) : 0;
      const bool capturing = !o.capture.empty();
      int turns = 0;
      while (!shown.closing && ui::isWindow(shown.frame)) {
        pumpOnce(page, pump);
        ++turns;
        const uint32_t ran = ui::tickCount() - start;
        // Painting happens in the page's turns: a second and enough of them on a slow machine.
        if ((capturing && ran >= 1000 && turns > 60) || (limit && ran >= limit)) break;
      }
      Display* d = ui::x11::connection();
      const auto frameXid = static_cast<Window>(ui::x11::nativeWindowOf(shown.frame));
      ui::Rect frameRect;
      ui::getWindowRect(shown.frame, frameRect);
      std::printf("frame    %dx%d\n", frameRect.width(), frameRect.height());
      printTree(d, frameXid, 0);
      rc = 0;
      if (capturing) {
        ui::Surface surface;
        if (!ui::x11::captureWindow(frameXid, surface) || !ui::writePng(surface, o.capture.c_str())) {
          std::fprintf(stderr, "DxiHost: cannot write %s\n", o.capture.c_str());
          rc = 1;
        } else {
          std::printf("capture  %dx%d %s\n", surface.width(), surface.height(), o.capture.c_str());
        }
      }
      page->deactivate();
    }
  }
  if (pump) pump->release();
  if (page) {
    page->setObjects(0, nullptr);
    page->setPageSite(nullptr);
    page->release();
    page = nullptr;
  }
  site->release();
  filter.p->release();
  filter.p = nullptr;
  if (shown.frame && ui::isWindow(shown.frame)) ui::destroyWindow(shown.frame);
  // What the frame's going leaves in our queue.
  for (int i = 0; i < 4; ++i) pumpOnce(nullptr, nullptr);
  ui::x11::sync();
  shownFrame = nullptr;
  std::printf("x errors %d\n", xErrors + static_cast<int>(ui::x11::errorCount()));
  if (xErrors) rc = 1;
  // Back to the handler before ours once our windows are gone.
  if (XSetErrorHandler(nextErrorHandler) != &countXError) XSetErrorHandler(&countXError);
  ui::shutdown();
  return rc;
#endif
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
  } else if (o.action == "--page") {
    rc = showPage(module, o);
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
