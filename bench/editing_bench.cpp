// The tree model: sorting a folder of 10,000 sub-entries (the quicksort path), appending 10,000
// entries that arrive in order to a sorted folder (ordered insertion scans from the end, so each
// costs one comparison: reported as the counter "comparisons/entry"), and walking a tree of
// 100,000 entries with the searches' options; drawing one visible page of an expanded tree
// viewer over 10,000 rows at the top, the middle and the end (the rows above a page are stepped
// over by each folder's cached row count, so the three cost about the same), and paging down
// through it one page at a time; and a tree view (the scroll view that holds the viewer) scrolled
// by pages from the top and from near the end, each page drawn (flat by the same cache).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Window.h"

namespace {

// Names texts by themselves and counts the comparisons the tree asks for.
class CountingInformer : public GTreeInformer {
 public:
  CM_DECLARE_CLASS_NAME(CountingInformer, GTreeInformer)
  explicit CountingInformer(GTree* tree) : GTreeInformer(tree, 0) {}
  const char* getObjectName(CmObject* object) override { return static_cast<CmString*>(object)->fText.text(); }
  int32_t compareEntries(const GTreeEntry* a, const GTreeEntry* b) override {
    ++comparisons;
    return GTreeInformer::compareEntries(a, b);
  }
  int64_t comparisons = 0;
};

std::string benchName(int32_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "e%06d", i);
  return text;
}

void BM_SortTenThousandSubEntries(benchmark::State& state) {
  constexpr int32_t kCount = 10000;
  GTree tree(nullptr, nullptr, 0);
  std::vector<GTreeEntry*> entries;
  for (int32_t i = 0; i < kCount; ++i) entries.push_back(tree.addNamedEntry(tree.getRoot(), benchName(i).c_str(), -1));
  GTreeEntry* root = tree.getRoot();
  root->setSorted(true);
  std::mt19937 shuffle(7);
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh shuffle each round, relinked without releasing an entry.
    std::shuffle(entries.begin(), entries.end(), shuffle);
    root->getSubEntries()->setOwnership(kCmNotOwned);
    root->getSubEntries()->removeAll();
    for (GTreeEntry* entry : entries) root->getSubEntries()->append(entry);
    root->getSubEntries()->setOwnership(kCmOwned);
    state.ResumeTiming();
    root->sortSubEntries(&tree);
    benchmark::DoNotOptimize(root->getFirstSubEntry());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortTenThousandSubEntries)->Unit(benchmark::kMillisecond);

void BM_AppendTenThousandInOrderToASortedFolder(benchmark::State& state) {
  constexpr int32_t kCount = 10000;
  std::vector<CmString*> texts;
  for (int32_t i = 0; i < kCount; ++i) texts.push_back(new CmString(benchName(i).c_str()));
  int64_t comparisons = 0;
  for (auto _ : state) {
    CmRef<GTree> tree(new GTree(nullptr, nullptr, GTree::kSharesData | GTree::kSortedTree));
    CmRef<CountingInformer> informer(new CountingInformer(tree.get()));
    for (CmString* text : texts) tree->addEntry(tree->getRoot(), text, nullptr, -1);
    comparisons += informer->comparisons;
    informer = CmRef<CountingInformer>();
  }
  state.counters["comparisons/entry"] =
      benchmark::Counter(static_cast<double>(comparisons) / static_cast<double>(state.iterations() * kCount));
  state.SetItemsProcessed(state.iterations() * kCount);
  for (CmString* text : texts) text->release();
}
BENCHMARK(BM_AppendTenThousandInOrderToASortedFolder)->Unit(benchmark::kMillisecond);

void BM_WalkAHundredThousandEntries(benchmark::State& state) {
  // 10 folders of 100 folders of 99 entries, with the folders themselves: 100,010 entries.
  GTree tree("Root", nullptr, 0);
  for (int32_t i = 0; i < 10; ++i) {
    GTreeEntry* top = tree.addNamedEntry(tree.getRoot(), benchName(i).c_str(), -1);
    for (int32_t j = 0; j < 100; ++j) {
      GTreeEntry* folder = tree.addNamedEntry(top, benchName(j).c_str(), -1);
      for (int32_t k = 0; k < 99; ++k) tree.addNamedEntry(folder, benchName(k).c_str(), -1);
    }
  }
  for (auto _ : state) {
    int32_t visited = 0;
    for (GTreeIterator it(tree, GTreeIterator::kAllEntries); it.next();) ++visited;
    benchmark::DoNotOptimize(visited);
  }
  state.SetItemsProcessed(state.iterations() * tree.countEntries(GTreeIterator::kAllEntries));
}
BENCHMARK(BM_WalkAHundredThousandEntries)->Unit(benchmark::kMillisecond);

constexpr int32_t kPageWidth = 300;
constexpr int32_t kPageHeight = 320;  // 20 rows

// 100 folders of 99 leaves under the root, all expanded: 10,000 rows, in a window drawing into
// an offscreen of one page.
struct TreePageBench {
  TreePageBench() : window(URectCoords{0, 0, kPageWidth, kPageHeight}) {
    static const bool started = [] {
      plat::ui::init(plat::ui::BackendKind::Headless);
      UScheme::prepareProcessSchemes();
      UOffscreen::createSharedBitmap();
      return true;
    }();
    (void)started;
    tree = new GTree("Root", nullptr, 0);
    for (int32_t i = 0; i < 100; ++i) {
      GTreeEntry* folder = tree->addNamedEntry(tree->getRoot(), benchName(i).c_str(), -1);
      for (int32_t k = 0; k < 99; ++k)
        tree->addNamedEntry(folder, benchName(k).c_str(), -1)->setFlag(GTreeEntry::kMayHaveSubEntries, false);
    }
    informer = new GTreeInformer(tree, 0);
    viewer = new GTreeViewer(URectCoords{0, 0, kPageWidth, 16 * 10001 + 12}, informer, 0x2 | 0x8);
    window.addSubview(viewer);
    bitmap = CmRef<UBitmap>(new UBitmap(kPageWidth, kPageHeight));
    bitmap->getHandle();
    device = CmRef<UOffscreen>(new UOffscreen(*bitmap));
    window.setDrawDevice(device.get());
  }
  ~TreePageBench() {
    window.setDrawDevice(nullptr);
    window.removeSubview(viewer);
    viewer->release();
    informer->release();
    tree->release();
  }
  // The page whose first row is `row`, in the viewer's coordinates.
  URect page(int32_t row) const {
    const int32_t top = viewer->rowTop(row);
    return URect(0, top, kPageWidth, top + kPageHeight);
  }
  UWindow window;
  GTree* tree = nullptr;
  GTreeInformer* informer = nullptr;
  GTreeViewer* viewer = nullptr;
  CmRef<UBitmap> bitmap;
  CmRef<UOffscreen> device;
};

void BM_TreeViewerVisiblePage(benchmark::State& state) {
  TreePageBench bench;
  const URect page = bench.page(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) bench.viewer->draw(page);
  state.counters["first row"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TreeViewerVisiblePage)->Arg(0)->Arg(5000)->Arg(9980)->Unit(benchmark::kMicrosecond);

void BM_TreeViewerPagingDown(benchmark::State& state) {
  TreePageBench bench;
  const int32_t pageRows = kPageHeight / GTreeViewerBase::kRowHeight;
  for (auto _ : state) {
    for (int32_t row = 0; row + pageRows <= 10000; row += pageRows * 50) bench.viewer->draw(bench.page(row));
  }
  state.SetItemsProcessed(state.iterations() * (10000 / (pageRows * 50) + 1));
}
BENCHMARK(BM_TreeViewerPagingDown)->Unit(benchmark::kMillisecond);

// The same 10,000 rows in a tree view one page high: each step scrolls one page down through the
// vertical scroll value and draws what became visible.
void BM_TreeViewScrollingByPages(benchmark::State& state) {
  TreePageBench bench;
  bench.window.removeSubview(bench.viewer);
  auto* view = new GTreeView(URectCoords{0, 0, kPageWidth, kPageHeight}, bench.informer, 0x2 | 0x8,
                             UScrollView::kVerticalBar, 16);
  bench.window.addSubview(view);
  GTreeViewer* viewer = view->getTreeViewer();
  viewer->updateContentSize(false, true);
  const int32_t first = viewer->rowTop(static_cast<int32_t>(state.range(0)));
  constexpr int32_t kPages = 20;
  for (auto _ : state) {
    view->setVerticalPosition(first);
    for (int32_t i = 0; i < kPages; ++i) {
      view->scrollPage(UScrollView::kPageDown);
      URectCoords visible;
      viewer->getVisibleRect(visible);
      viewer->draw(visible);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  state.counters["first row"] = static_cast<double>(state.range(0));
  bench.window.removeSubview(view);
  view->release();
  bench.window.addSubview(bench.viewer);
}
BENCHMARK(BM_TreeViewScrollingByPages)->Arg(0)->Arg(9500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
