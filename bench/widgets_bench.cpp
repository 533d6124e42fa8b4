// The widgets: drawing one visible page of a matrix view over 1 000 and over 1 000 000 rows (a
// full draw visits only the rows of the update area, so the cost stays flat).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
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

}  // namespace

BENCHMARK_MAIN();
