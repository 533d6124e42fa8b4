// The widgets: drawing one visible page of a matrix view over 1 000 and over 1 000 000 rows (a
// full draw visits only the rows of the update area, so the cost stays flat); a full draw of a
// string list of 100 000 entries scrolled to its end (the draw walks the entries once, one step a
// row), and type-ahead over 100 000 entries (the search walks the rows one after the other); a
// 4 MB text set into the text editor and read back, then found at its end from the top.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/widgets/UTextStreamViewer.h"
#include "framework/ui/widgets/UTextEditor.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kListWidth = 400;
constexpr int32_t kListHeight = 320;

void startWidgetsLayer() {
  static const bool started = [] {
    plat::ui::init(plat::ui::BackendKind::Headless);
    UScheme::prepareProcessSchemes();
    UOffscreen::createSharedBitmap();
    return true;
  }();
  (void)started;
}

// Three columns of text per row, as a plug-in list shows them.
class TextRows final : public UMatrixDef {
 public:
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override {
    char text[32];
    std::snprintf(text, sizeof text, "Row %d/%d", row, column);
    device.drawTextInRect(text, cell, UDrawDevice::kAlignLeft, 2);
    return true;
  }
};

void BM_MatrixVisiblePage(benchmark::State& state) {
  startWidgetsLayer();
  auto* bitmap = new UBitmap(kListWidth, kListHeight);
  bitmap->getHandle();
  auto* device = new UOffscreen(*bitmap);
  UView root(URectCoords{0, 0, kListWidth, kListHeight});
  root.setDrawDevice(device);
  auto* columns = new UColumnList(UColumnList::kMovable);
  for (int32_t i = 0; i < 3; ++i) columns->addColumn(120, "column");
  auto* view = new UMatrixView(URect(kListWidth, kListHeight),
                               matrix_style::kRowSelection | matrix_style::kHorizontalLines | matrix_style::kVerticalLines,
                               new TextRows, columns);
  root.addSubview(view);
  view->setRowCount(static_cast<int32_t>(state.range(0)));
  view->selectRow(3);
  UMatrixClient* client = view->getMatrixClient();
  const URect page(0, 0, client->getWidth(), kListHeight);
  for (auto _ : state) client->draw(page);
  state.counters["rows"] = static_cast<double>(state.range(0));
  root.removeSubview(view);
  view->release();
  root.setDrawDevice(nullptr);
  device->release();
  bitmap->release();
}
BENCHMARK(BM_MatrixVisiblePage)->Arg(1000)->Arg(1000000);


constexpr int32_t kStringListEntries = 100000;

// A string list of `count` entries "entry N" (the last one `last`) in a window drawing into an
// offscreen of its size.
struct StringListBench {
  explicit StringListBench(const char* last) : window(URectCoords{0, 0, 200, 200}) {
    list = new UStringList(URectCoords{0, 0, 200, 200}, 0x2 | 0x40000 | 0x80000 | 0x4000000);
    for (int32_t i = 0; i + 1 < kStringListEntries; ++i) list->addString(("entry " + std::to_string(i)).c_str());
    list->addString(last);
    window.addSubview(list);
    bitmap = CmRef<UBitmap>(new UBitmap(200, 200));
    bitmap->getHandle();
    device = CmRef<UOffscreen>(new UOffscreen(*bitmap));
    window.setDrawDevice(device.get());
  }
  ~StringListBench() {
    window.setDrawDevice(nullptr);
    window.removeSubview(list);
    list->release();
  }
  UWindow window;
  UStringList* list;
  CmRef<UBitmap> bitmap;
  CmRef<UOffscreen> device;
};

void BM_StringListFullDrawAtTheEnd(benchmark::State& state) {
  startWidgetsLayer();
  StringListBench bench("last");
  const int32_t h = bench.list->getRowHeight();
  const URect lastRows(0, h * (kStringListEntries - 12), 200, h * kStringListEntries);
  for (auto _ : state) bench.list->getMatrixClient()->draw(lastRows);
  state.SetItemsProcessed(state.iterations() * kStringListEntries);
}
BENCHMARK(BM_StringListFullDrawAtTheEnd)->Unit(benchmark::kMillisecond);

// From the first row "z" finds the last entry, looking at every row on the way; "a" then wraps
// back to the first row the same way, so every round starts where the last began.
void BM_StringListTypeAheadOverAllEntries(benchmark::State& state) {
  startWidgetsLayer();
  StringListBench bench("zebra");
  bench.list->setSelectedIndex(0);
  UKeySelector* selector = bench.list->getMatrixClient()->getKeySelector();
  const UKeyCode z('z', 'Z' + UKeyCode::kCharacterKeyOffset, 0), e('e', 'E' + UKeyCode::kCharacterKeyOffset, 0);
  const UKeyCode escape(0, UKeyCode::kEsc, 0);
  for (auto _ : state) {
    selector->keyDown(z);
    selector->keyDown(escape);  // ends the prefix
    selector->keyDown(e);       // the first "entry" after "zebra": row 0
    selector->keyDown(escape);
  }
  if (bench.list->getSelectedIndex() != 0) state.SkipWithError("type-ahead did not come back to row 0");
  state.SetItemsProcessed(state.iterations() * kStringListEntries);
}
BENCHMARK(BM_StringListTypeAheadOverAllEntries)->Unit(benchmark::kMillisecond);

constexpr int64_t kViewerStreamBytes = 10 * 1024 * 1024;
constexpr int32_t kViewerPage = 400;

// Lines of source-like words, CR LF and LF mixed, up to 10 MB.
FStream* newViewerText() {
  auto* stream = new FMemoryStream();
  int64_t written = 0;
  for (int32_t line = 0; written < kViewerStreamBytes; ++line) {
    const std::string text = "if (value" + std::to_string(line) + " > limit) return scale * 12ab;\t// note" +
                             (line % 3 ? "\n" : "\r\n");
    stream->write(text.data(), static_cast<int64_t>(text.size()));
    written += static_cast<int64_t>(text.size());
  }
  return stream;
}

void BM_StreamViewerIndexAndLastPage(benchmark::State& state) {
  startWidgetsLayer();
  CmRef<FStream> stream(newViewerText());
  const char* const words[] = {"if", "return", "value", nullptr};
  CmRef<UKeywordList> keywords(new UKeywordList(words));
  UView root(URectCoords{0, 0, kListWidth, kViewerPage});
  CmRef<UBitmap> bitmap(new UBitmap(kListWidth, kViewerPage));
  bitmap->getHandle();
  CmRef<UOffscreen> device(new UOffscreen(*bitmap));
  root.setDrawDevice(device.get());
  auto* viewer = new UTextStreamViewer(URectCoords{0, 0, kListWidth, kViewerPage}, nullptr);
  viewer->setKeywords(keywords.get());
  root.addSubview(viewer);
  int32_t lines = 0;
  for (auto _ : state) {
    viewer->setStream(stream.get());
    lines = viewer->countLines();
    const int32_t bottom = viewer->getLineHeight() * lines;
    viewer->draw(URect(0, bottom - kViewerPage, kListWidth, bottom));
    viewer->setStream(nullptr);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(state.iterations() * kViewerStreamBytes);
  root.removeSubview(viewer);
  viewer->release();
  root.setDrawDevice(nullptr);
}
BENCHMARK(BM_StreamViewerIndexAndLastPage)->Unit(benchmark::kMillisecond);
// The editor hosts its native control in a window of the layer: a plain class of our own here.
void BM_TextEditorFourMegabytesSetReadAndFound(benchmark::State& state) {
  startWidgetsLayer();
  static const bool hostClass = plat::ui::registerClass(plat::ui::WindowClass{"WidgetsBenchHost", &plat::ui::defWindowProc, 0, {}, {}, 0});
  (void)hostClass;
  std::string text;
  text.reserve(4u << 20);
  while (text.size() < (4u << 20) - 64) text += "the quick brown fox jumps over the lazy dog, line after line\n";
  text += "needle";
  const plat::ui::Hwnd hwnd =
      plat::ui::createWindowEx(0, "WidgetsBenchHost", "", plat::ui::WS_POPUP | plat::ui::WS_VISIBLE, 0, 0, 400, 300, plat::ui::Hwnd());
  auto* window = new UWindow(URectCoords{0, 0, 400, 300});
  window->setHandle(hwnd);
  auto* editor = new UTextEditorView(URectCoords{0, 0, 400, 300}, static_cast<UTextEditorBuffer*>(nullptr), 0);
  window->addSubview(editor);
  CmBuffer back;
  for (auto _ : state) {
    editor->setText(text.c_str());
    editor->getText(back, true);
    editor->setCaret(0);
    if (!editor->setFindText("needle", UTextEditorView::kMatchCase)) state.SkipWithError("the text's end was not found");
  }
  if (back.getSize() != static_cast<int32_t>(text.size()) + 1) state.SkipWithError("the text did not come back whole");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  window->release();
  plat::ui::destroyWindow(hwnd);
}
BENCHMARK(BM_TextEditorFourMegabytesSetReadAndFound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
