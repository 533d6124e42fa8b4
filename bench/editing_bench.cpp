// The tree model: sorting a folder of 10,000 sub-entries (the quicksort path), appending 10,000
// entries that arrive in order to a sorted folder (ordered insertion scans from the end, so each
// costs one comparison: reported as the counter "comparisons/entry"), and walking a tree of
// 100,000 entries with the searches' options.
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

}  // namespace

BENCHMARK_MAIN();
