// A component of another module meeting the skin: its skin text built into views with its own
// controller and files, the element its view factory is shown for each node, and the wizard
// component binding a foreign controller in the views and dialogs it builds and offering a host's
// framework view back through the view protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/skin/UIWizardComponent.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UStandardDialog.h"
#include "framework/desk/windows/bridge/PluginControllerInterfaces.h"
#include "framework/desk/windows/bridge/UHostPlugView.h"
#include "framework/desk/windows/bridge/UPlugView.h"
#include "framework/desk/windows/bridge/UPluginController.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "tests/common/BmpFile.h"
#include "tests/framework/desk/windows/bridge/FakeComponent.h"

namespace skin_component_test {

using bridge_test::FakeFiles;
using bridge_test::FakeView;
using bridge_test::ForeignObject;

// The page every component here offers: a background from its own files, an element its view
// factory makes, and a slider bound to one of its parameters.
const char kPage[] =
    "<skin><resources><bitmap name=\"face\" path=\"face.bmp\"/></resources><templates>"
    "<template name=\"Main\" background=\"face\">"
    "<control class=\"scope\" name=\"scope\" title=\"Scope\" size=\"1,2,30,40\" color=\"#ff\">"
    "<property name=\"mode\" value=\"fast\"/></control>"
    "<slider name=\"Volume\" size=\"0,0,4,2\"/>"
    "</template></templates></skin>";

class FakeParameter : public ForeignObject<IPluginParameter> {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    *object = isEqualGUID(iid, IID_IUnknown) ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  HRESULT getText(char* buffer) override {
    std::strcpy(buffer, "7");
    return S_OK;
  }
  HRESULT setText(const char*) override { return S_OK; }
  int32_t getValue() override { return 7; }
  HRESULT setValue(int32_t) override { return S_OK; }
  int32_t getMin() override { return 0; }
  int32_t getMax() override { return 10; }
};

// A component's controller: parameters by name and a view factory that notes the element shown.
class FakeController : public ForeignObject<IPluginController>, public IPluginViewFactory2 {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    IUnknown* face = nullptr;
    if (isEqualGUID(iid, IID_IUnknown)) face = static_cast<IPluginController*>(this);
    if (isEqualGUID(iid, IID_IPluginViewFactory2)) face = static_cast<IPluginViewFactory2*>(this);
    *object = face;
    if (!face) return E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  uint32_t addRef() override { return ForeignObject::addRef(); }
  uint32_t release() override { return ForeignObject::release(); }
  HRESULT findParameter(const char* name, IUnknown** parameter) override {
    ++asked[name];
    *parameter = std::string(name) == "Volume" ? &volume : nullptr;
    if (*parameter) volume.addRef();
    return *parameter ? S_OK : S_FALSE;
  }
  HRESULT createView(const char* name, PluginViewRect* rect, IUnknown** slot) override {
    auto* element = static_cast<IViewDescription*>(*slot);
    Seen s{name, element->getTitle(), element->getIntAttribute("color", -1),
           element->findParameterValue("mode") ? element->findParameterValue("mode") : "", *rect};
    seen.push_back(s);
    *slot = nullptr;
    if (std::string(name) == "scope" && view) {
      view->addRef();
      *slot = static_cast<IPluginView2*>(view);
    }
    return S_OK;
  }
  IUnknown* unknown() { return static_cast<IPluginController*>(this); }

  struct Seen {
    std::string name, title;
    int32_t colour;
    std::string mode;
    PluginViewRect rect;
  };
  std::vector<Seen> seen;
  std::map<std::string, int32_t> asked;
  FakeParameter volume;
  FakeView* view = nullptr;
};

class FakeComponent : public ForeignObject<IPluginDescriptionSource> {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    IUnknown* face = nullptr;
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPluginDescriptionSource)) face = this;
    if (isEqualGUID(iid, IID_IPluginFileAccess)) face = &files;
    *object = face;
    if (!face) return E_NOINTERFACE;
    face->addRef();
    return S_OK;
  }
  HRESULT getController(int32_t, IUnknown** out) override {
    *out = controller.unknown();
    controller.addRef();
    return S_OK;
  }
  HRESULT getDescription(int32_t, char* name, char* text, int32_t* size) override {
    if (name) std::strcpy(name, "Main");
    if (size) *size = static_cast<int32_t>(skin.size());
    if (text) std::memcpy(text, skin.data(), skin.size());
    return S_OK;
  }
  FakeComponent() {
    const std::vector<uint8_t> face = testing_support::bmpFile(4, 4, 0x336699);
    files.content.assign(face.begin(), face.end());
    files.reported = static_cast<int32_t>(face.size());
  }
  std::string skin = kPage;
  FakeController controller;
  FakeFiles files;
};

// A foreign view inside a running dialog: its first idle call ends the dialog, as a user would.
class ClosingView : public FakeView {
 public:
  ClosingView() : FakeView(true) {}
  HRESULT idle() override {
    UDesktop* desktop = UDesktop::getDesktop();
    auto* dialog = desktop ? dynamic_cast<UStandardDialog*>(desktop->getModalPlaneFront()) : nullptr;
    if (dialog && !ended) {
      ended = true;
      FMessage cancel("modal cancel");
      dialog->handleMessage(cancel);
      dialog->close();
    }
    return note("idle");
  }
  bool ended = false;
};

// A host that hands out the views it holds by two numbers.
class FakeHost : public ForeignObject<IPluginViewHost> {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    *object = isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPluginViewHost) ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  HRESULT getView(int32_t first, int32_t second, IUnknown** out) override {
    *out = nullptr;
    auto found = views.find({first, second});
    if (found == views.end()) return S_FALSE;
    *out = found->second;
    found->second->addRef();
    return S_OK;
  }
  std::map<std::pair<int32_t, int32_t>, IUnknown*> views;
};

// The views below `view` of a class, depth first.
void collect(UView* view, const char* className, std::vector<UView*>& out) {
  if (view->isKindOf(className)) out.push_back(view);
  for (UView* sub : view->getSubviews()) collect(sub, className, out);
}

class ForeignComponents : public ::testing::Test {
 protected:
  // Skins read their bitmaps through the image handlers of the headless layer.
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    UBitmapFileHandler::registerHandler();
    GDIGraphicHandler::startUp();
    UIWizard::setActive(&UIWizard::instance());
  }
  void TearDown() override {
    releaseImageHandlers();
    UCursor::releaseShared();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }

  // What the controller was shown of the "scope" element, and that the built page hosts its view.
  static void expectScopeShown(const FakeController& controller, UView* page) {
    ASSERT_FALSE(controller.seen.empty());
    const FakeController::Seen& scope = controller.seen.front();
    EXPECT_EQ(scope.name, "scope");
    EXPECT_EQ(scope.title, "Scope");
    EXPECT_EQ(scope.colour, 0xff);
    EXPECT_EQ(scope.mode, "fast");
    EXPECT_EQ(scope.rect.left, 1);
    EXPECT_EQ(scope.rect.top, 2);
    EXPECT_EQ(scope.rect.right, 31);
    EXPECT_EQ(scope.rect.bottom, 42);
    std::vector<UView*> hosted;
    collect(page, "UPlugView", hosted);
    ASSERT_EQ(hosted.size(), 1u);
    EXPECT_STREQ(hosted[0]->getName(), "Scope");
    EXPECT_EQ(hosted[0]->getFrame().left, 1);
    EXPECT_EQ(hosted[0]->getFrame().bottom, 42);
  }
};

TEST_F(ForeignComponents, ASkinTextBuildsWithTheComponentsControllerAndFiles) {
  FakeComponent component;
  FakeView scopeView(true);
  component.controller.view = &scopeView;
  UView* page = createPluginView(&component, 0, nullptr);
  ASSERT_NE(page, nullptr);
  expectScopeShown(component.controller, page);
  // The background came through the component's files and gave the page its size.
  ASSERT_FALSE(component.files.read.empty());
  EXPECT_NE(component.files.read.front().find("face.bmp"), std::string::npos);
  EXPECT_EQ(page->getWidth(), 4);
  EXPECT_EQ(page->getHeight(), 4);
  EXPECT_EQ(component.controller.asked["Volume"], 1);
  page->release();
  EXPECT_EQ(component.controller.refs, 1) << "the views let go of the controller";
  EXPECT_EQ(component.files.refs, 1) << "the files went with the build";
  EXPECT_EQ(scopeView.refs, 1) << "the hosted view went with its page";

  // Texts that are no skin, or lack the named template, build nothing and keep nothing.
  for (const char* text : {"not a skin", "<skin><templates><template name=\"Other\"/></templates></skin>"}) {
    SCOPED_TRACE(text);
    component.skin = text;
    EXPECT_EQ(createPluginView(&component, 0, nullptr), nullptr);
    EXPECT_EQ(component.controller.refs, 1);
    EXPECT_EQ(component.files.refs, 1);
  }
}

TEST_F(ForeignComponents, TheWizardComponentBindsAForeignControllerInViewsAndDialogs) {
  auto platform = std::make_unique<UController>(UController::kApplicationMode);
  auto* component = new UIWizardComponent;
  IUIWizardComponent& face = *component;
  ASSERT_EQ(face.parseText(kPage), 0);
  FakeController controller;
  ClosingView scopeView;
  controller.view = &scopeView;

  IUnknown* view = nullptr;
  ASSERT_EQ(face.createView("Main", controller.unknown(), &view), 0);
  ASSERT_NE(view, nullptr);
  {
    CmRef<UView> page(static_cast<UView*>(static_cast<CmObject*>(view)));
    expectScopeShown(controller, page.get());
    EXPECT_EQ(controller.asked["Volume"], 1);
  }
  EXPECT_EQ(controller.refs, 1);

  // Without a foreign controller nothing is asked and the page still builds.
  controller.seen.clear();
  ASSERT_EQ(face.createView("Main", nullptr, &view), 0);
  EXPECT_TRUE(controller.seen.empty());
  view->release();

  // The dialog hosts the component's view: it takes the dialog's frame, gets idle calls (and ends
  // the run from one), and is let go when the dialog closes.
  EXPECT_EQ(face.runDialog("Main", controller.unknown()), 0);
  EXPECT_TRUE(scopeView.ended);
  EXPECT_TRUE(scopeView.has("frame"));
  EXPECT_TRUE(scopeView.has("removed"));
  EXPECT_TRUE(scopeView.has("frame null"));
  ASSERT_FALSE(controller.seen.empty());
  EXPECT_EQ(controller.seen.front().name, "scope");
  EXPECT_EQ(controller.refs, 1);
  EXPECT_EQ(scopeView.refs, 1);
  component->release();
}

TEST_F(ForeignComponents, AHostsFrameworkViewGoesBackWrappedInTheViewProtocol) {
  auto* component = new UIWizardComponent;
  IUIWizardComponent& face = *component;
  auto* view = new UView(URectCoords{0, 0, 30, 20}, "held");
  FakeView foreign(true);
  FakeHost host;
  host.views[{3, 4}] = static_cast<CmObject*>(view);
  host.views[{5, 6}] = static_cast<IPluginView2*>(&foreign);

  IUnknown* wrapper = nullptr;
  ASSERT_EQ(face.wrapView(&host, 3, 4, &wrapper), 0);
  ASSERT_NE(wrapper, nullptr);
  IPluginView2* protocol = bridge::queryFace<IPluginView2>(wrapper, IID_IPluginView2);
  ASSERT_NE(protocol, nullptr);
  PluginViewRect size{};
  EXPECT_EQ(protocol->getSize(&size), S_OK);
  EXPECT_EQ(size.right, 30);
  EXPECT_EQ(size.bottom, 20);
  protocol->release();
  auto* hosted = static_cast<UHostPlugView*>(bridge::frameworkObjectOfKind(wrapper, "UHostPlugView"));
  ASSERT_NE(hosted, nullptr);
  EXPECT_EQ(hosted->getView(), view);
  // Coming back to the framework, the wrapper gives its view up unwrapped.
  UView* back = UPlugView::create(wrapper);
  EXPECT_EQ(back, view);
  back->release();
  EXPECT_EQ(host.refs, 1);

  const struct {
    const char* what;
    IUnknown* host;
    int32_t first, second;
  } refused[] = {
      {"numbers the host does not know", &host, 4, 3},
      {"a view of another module", &host, 5, 6},
      {"an object that is no host", &foreign, 3, 4},
      {"no host", nullptr, 3, 4},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.what);
    wrapper = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(face.wrapView(row.host, row.first, row.second, &wrapper), 1);
    EXPECT_EQ(wrapper, nullptr);
  }
  EXPECT_EQ(face.wrapView(&host, 3, 4, nullptr), E_INVALIDARG);
  EXPECT_EQ(host.refs, 1);
  EXPECT_EQ(foreign.refs, 1);
  view->release();
  component->release();
}

}  // namespace skin_component_test
