// Services started and stopped by the manager and from their list: the running entries, a
// service that will not stop, availability that the list stores, and the list's columns and cells.
#include "framework/desk/windows/bridge/FServiceListDef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runtime/FComponentDescription.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FServiceManager.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/widgets/UColumn.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "platform/ui/Dialogs.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;

// A service that counts its calls and answers terminate as told.
class CountingService final : public CmObject, public IService {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    // IService is the second base and has its own table pointer, so the caller must get the
    // address of that part of the object. Other ids, and a null `object`, go on to CmObject.
    if (object && isEqualGUID(iid, IID_IService)) {
      CmObject::addRef();
      *object = static_cast<IService*>(this);
      return S_OK;
    }
    return CmObject::queryInterface(iid, object);
  }
  // Both bases declare the counting calls; these overrides send them to the one count in CmObject,
  // whichever face the caller holds.
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT initialize(IUnknown*) override { return initializeAnswer; }
  HRESULT terminate() override {
    // Counted before the answer is given, so a refused stop counts too.
    ++terminations;
    return terminateAnswer;
  }
  // Static because the manager creates the service through makeService and the tests never hold
  // the instance; the answers apply to whichever service is asked next.
  static HRESULT initializeAnswer;
  static HRESULT terminateAnswer;
  static int32_t terminations;
};
HRESULT CountingService::initializeAnswer = S_OK;
HRESULT CountingService::terminateAnswer = S_OK;
int32_t CountingService::terminations = 0;

CmObject* makeService(CmObject*, FComponentDescription*) { return new CountingService; }

class ServiceComponent final : public FComponentDescription {
 public:
  // `url` and `mail` are kept as bare pointers, so they must outlive the component; the literals
  // passed below do.
  ServiceComponent(const char* name, const FUID& id, const char* url, const char* mail)
      : FComponentDescription(FServiceManager::kServiceCategory, name, &makeService, 1, &id), url(url), mail(mail) {}
  const char* getUrl() const override { return url; }
  const char* getEmail() const override { return mail; }
  const char* getVendor() const override { return "Maker"; }
  const char* url;
  const char* mail;
};

// Gives each test a manager of its own over two components that stay in the process's registry.
// What a test changes on those components or in the static answers outlives it, so SetUp puts both
// back.
class ServiceList : public NativeWindowTest {
 protected:
  static void SetUpTestSuite() {
    // The registry is the process's: the test components are added once.
    FComponentRegistry* registry = FComponentRegistry::instance();
    // The clock has a web and a mail address with their prefixes and the meter has neither, so
    // link cells can be checked both ways.
    registry->addComponent(new ServiceComponent("Clock", kClock, "http://clock.example.org", "mailto:time@example.org"));
    registry->addComponent(new ServiceComponent("Meter", kMeter, "not a web address", "nobody"));
  }
  void SetUp() override {
    NativeWindowTest::SetUp();
    CountingService::initializeAnswer = S_OK;
    CountingService::terminateAnswer = S_OK;
    manager = new FServiceManager;
    // The available mark belongs to the registered component, not to the manager, so a mark
    // cleared by one test would otherwise reach the next.
    for (const FUID* id : {&kClock, &kMeter}) component(*id)->setAvailable(true);
  }
  void TearDown() override {
    // A test that ended early may have left the refusing answer; it is reset before the manager
    // goes, so a service asked to stop from here on agrees.
    CountingService::terminateAnswer = S_OK;
    manager->release();
    NativeWindowTest::TearDown();
  }
  static FComponentDescription* component(const FUID& id) { return FComponentRegistry::instance()->findComponentByClassID(id); }

  static inline const FUID kClock{0x11111111, 0x22222222, 0x33333333, 0x44444444};
  static inline const FUID kMeter{0x11111111, 0x22222222, 0x33333333, 0x55555555};
  FServiceManager* manager = nullptr;
};

TEST_F(ServiceList, AServiceRunsOnceStopsByItsIdAndOneThatRefusesToStopKeepsRunning) {
  EXPECT_TRUE(manager->startServiceByClassID(kClock));
  EXPECT_FALSE(manager->startServiceByClassID(kClock)) << "already running";
  EXPECT_NE(manager->getService(kClock), nullptr);
  EXPECT_FALSE(manager->startServiceByClassID(FUID(9, 9, 9, 9))) << "no such component";
  EXPECT_TRUE(manager->stopServiceByClassID(kClock));
  EXPECT_EQ(manager->getService(kClock), nullptr);
  EXPECT_FALSE(manager->stopServiceByClassID(kClock));

  EXPECT_TRUE(manager->startServiceByClassID(kMeter));
  // S_FALSE passes SUCCEEDED, so a refusal is noticed only if the manager looks at the exact code.
  CountingService::terminateAnswer = S_FALSE;
  EXPECT_FALSE(manager->stopServiceByClassID(kMeter));
  EXPECT_NE(manager->getService(kMeter), nullptr) << "it keeps running";
  CountingService::terminateAnswer = S_OK;
  // Read after the refused stop, which was counted as well. One more call then shows that the
  // meter alone was still running, the clock having been stopped above.
  const int32_t before = CountingService::terminations;
  EXPECT_TRUE(manager->stopAllServices());
  EXPECT_EQ(CountingService::terminations, before + 1);
  EXPECT_EQ(manager->getService(kMeter), nullptr);

  // One that fails to initialize is released and marked not available by the start of all.
  CountingService::initializeAnswer = E_FAIL;
  // The return value counts the services that really started, so with every initialize failing it
  // is 0.
  EXPECT_EQ(manager->startAllServices(), 0);
  EXPECT_FALSE(component(kClock)->isAvailable());
}

TEST_F(ServiceList, AnUnavailableComponentIsLeftByStartAllButTheListStartsItAndStoresItsMark) {
  component(kClock)->setAvailable(false);
  EXPECT_EQ(manager->startAllServices(), 1) << "only the meter";
  EXPECT_EQ(manager->getService(kClock), nullptr);

  UView* view = createServiceListView(*manager, URectCoords{0, 0, 600, 200});
  ASSERT_NE(view, nullptr);
  auto* list = static_cast<UMatrixView*>(view);
  auto* def = static_cast<FServiceListDef*>(list->getMatrixDef());
  // Rows are found by their component, so the test does not depend on the order of the list; -1
  // stands for not found.
  int32_t clock = -1, meter = -1;
  for (int32_t row = 0; row < def->countRows(); ++row) {
    if (def->rowAt(row) == component(kClock)) clock = row;
    if (def->rowAt(row) == component(kMeter)) meter = row;
  }
  ASSERT_GE(clock, 0);
  // The clock is marked unavailable, so the click on its Active cell sets the mark, starts the
  // service and stores the new state.
  EXPECT_TRUE(def->clickCell(URectCoords{0, 0, 10, 10}, FServiceListDef::kActive, clock, false));
  EXPECT_TRUE(component(kClock)->isAvailable());
  EXPECT_NE(manager->getService(kClock), nullptr);
  int32_t stored = -1;
  ASSERT_NE(FDefaultPool::instance(), nullptr);
  // The entry's key is the component's name. `stored` begins at -1, so a value that was never
  // written cannot pass for 1.
  EXPECT_TRUE(FDefaultPool::instance()->getInt("Components\\Category Service\\Available", "Clock", &stored));
  EXPECT_EQ(stored, 1);

  // A running service that will not stop keeps its mark.
  CountingService::terminateAnswer = S_FALSE;
  // The answer is true although the service refuses: it says that the cell took the click, not
  // that the state changed.
  EXPECT_TRUE(def->clickCell(URectCoords{0, 0, 10, 10}, FServiceListDef::kActive, meter, false));
  EXPECT_TRUE(component(kMeter)->isAvailable());
  EXPECT_NE(manager->getService(kMeter), nullptr);
  CountingService::terminateAnswer = S_OK;

  // A start from the list that fails is told.
  EXPECT_TRUE(manager->stopServiceByClassID(kClock));
  // Stopped and unmarked, so that the next click takes the starting path again and meets the
  // failing initialize.
  component(kClock)->setAvailable(false);
  CountingService::initializeAnswer = E_FAIL;
  std::vector<std::string> told;
  // Takes the place of the dialog, which would wait for a user. It holds `told` by reference and
  // so has to be removed before the test ends.
  ui::setMessageBoxHandler([&told](ui::Hwnd, std::string_view text, std::string_view, uint32_t) -> int32_t {
    told.emplace_back(text);
    return ui::IDOK;
  });
  EXPECT_TRUE(def->clickCell(URectCoords{0, 0, 10, 10}, FServiceListDef::kActive, clock, false));
  ui::setMessageBoxHandler(nullptr);
  EXPECT_EQ(told, std::vector<std::string>{"The Component failed to initialize!"});
  EXPECT_FALSE(component(kClock)->isAvailable());
  // The view was made over `manager`, so it is released before TearDown releases that.
  view->release();
}

TEST_F(ServiceList, EightColumnsAsWideAsTheirTextsAndLinkCellsUnderlinedInTheLinkColourWithoutTheirPrefix) {
  UView* view = createServiceListView(*manager, URectCoords{0, 0, 600, 200});
  ASSERT_NE(view, nullptr);
  auto* list = static_cast<UMatrixView*>(view);
  auto* def = static_cast<FServiceListDef*>(list->getMatrixDef());
  EXPECT_EQ(list->getRowCount(), def->countRows());
  UColumnList* columns = list->getColumnList();
  ASSERT_EQ(columns->getColumnCount(), 8);
  const char* titles[] = {"Active", "Name", "Vendor", "File", "Path", "Website", "Contact", "Version"};
  UDrawDevice* measure = UOffscreen::measuringDevice();
  ASSERT_NE(measure, nullptr);
  UScheme* scheme = UScheme::getDefault();
  // Titles are measured in font 4 and cells in font 9. The Active column follows its title and the
  // Name column its widest name, each with 8 added: names 30 and 34 wide would give 42.
  measure->setFont(scheme->getFont(4));
  EXPECT_EQ(columns->columnAt(0)->getWidth(), measure->getTextWidth("Active") + 8);
  measure->setFont(scheme->getFont(9));
  int32_t widestName = 0;
  for (int32_t row = 0; row < def->countRows(); ++row)
    widestName = std::max(widestName, measure->getTextWidth(def->rowAt(row)->getName()));
  EXPECT_EQ(columns->columnAt(1)->getWidth(), widestName + 8);
  for (int32_t c = 0; c < 8; ++c) EXPECT_STREQ(columns->columnAt(c)->getTitle(), titles[c]) << c;
  EXPECT_EQ(list->getAttachment(), UView::kAttachAll);

  int32_t clock = -1, meter = -1;
  for (int32_t row = 0; row < def->countRows(); ++row) {
    if (def->rowAt(row) == component(kClock)) clock = row;
    if (def->rowAt(row) == component(kMeter)) meter = row;
  }
  graphics_test::RecordingDrawDevice device;
  const URectCoords cell{0, 0, 200, 16};
  struct Case {
    int32_t column;
    int32_t row;
    const char* text;
    bool link;
  };
  for (const Case& c : {Case{FServiceListDef::kWebsite, clock, "'clock.example.org'", true},
                        Case{FServiceListDef::kContact, clock, "'time@example.org'", true},
                        Case{FServiceListDef::kWebsite, meter, "'not a web address'", false},
                        Case{FServiceListDef::kName, clock, "'Clock'", false}}) {
    SCOPED_TRACE(c.text);
    device.clear();
    // The font is reset for each case, or the underline left by a link cell would show up in the
    // plain cell after it.
    device.font = UFont();
    EXPECT_TRUE(def->drawCell(device, cell, c.column, c.row));
    ASSERT_FALSE(device.calls.empty());
    // The text has to be the last thing drawn, since just the final recorded call is searched.
    EXPECT_NE(device.calls.back().find(c.text), std::string::npos) << device.calls.back();
    EXPECT_EQ((device.font.getStyle() & UFont::kUnderline) != 0, c.link);
    if (c.link) {
      EXPECT_EQ(device.font.getColor().toRgb(), scheme->getColor(35).toRgb());
    }
  }
  view->release();
}

}  // namespace
