// VarnixGallery --link ADDRESS and --mail ADDRESS: a link view of that address in a window of the
// headless layer, clicked through the layer's input; prints "opened ADDRESS" once the browser was
// started ("mailed ADDRESS" once the mail program ran). The desktop's opener and mail program are
// the first "xdg-open" and "xdg-email" on PATH, given the address as one argument.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULinkView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/GHTMLBrowser.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Tells what became of each request it carries out.
class ReportingBrowser final : public GHTMLBrowser {
 public:
  ReportingBrowser() : GHTMLBrowser(0) {}
  int32_t handleMessage(FMessage& message) override {
    const char* address = message.getString("address");
    if (!address || !*address) return GHTMLBrowser::handleMessage(message);
    if (message.isMessage("openURL")) {
      if (openURLNow(address)) std::printf("opened %s\n", address);
      done = true;
      return 1;
    }
    if (message.isMessage("mailTo")) {
      if (sendMail(address, nullptr, nullptr, nullptr)) std::printf("mailed %s\n", address);
      done = true;
      return 1;
    }
    return GHTMLBrowser::handleMessage(message);
  }
  bool done = false;
};

int runLink(const char* prefix, int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: VarnixGallery %s ADDRESS\n", std::strcmp(prefix, "") == 0 ? "--link" : "--mail");
    return 2;
  }
  if (!gallery::startWindowLayer(false)) return 1;
  if (!hl::isActive()) {
    std::fprintf(stderr, "the link is clicked through the headless layer (leave VARNIX_UI unset)\n");
    ui::shutdown();
    return 1;
  }
  int result = 1;
  {
    UController controller(UController::kApplicationMode);
    UScheme::prepareProcessSchemes();
    auto* browser = new ReportingBrowser;
    GHTMLBrowser::instance = browser;
    auto* window = new UDocWindow(URectCoords{100, 100, 300, 160}, 0, "Link");
    window->open();
    window->addSubview(new ULinkView(URectCoords{0, 0, 200, 60}, (std::string(prefix) + argv[1]).c_str()));
    hl::click(ui::Point{150, 130});
    for (int i = 0; i < 1000 && !browser->done; ++i) controller.processPendingMessages();
    if (browser->done) result = 0;
    window->close();
    controller.processPendingMessages();
    GHTMLBrowser::deleteInstance();
    UScheme::releaseProcessSchemes();
  }
  UCursor::releaseShared();
  ui::shutdown();
  return result;
}

int runOpenLink(int argc, char** argv) { return runLink("", argc, argv); }
int runMailLink(int argc, char** argv) { return runLink("mailto:", argc, argv); }

const gallery::CommandRegistration linkCommand("--link", &runOpenLink);
const gallery::CommandRegistration mailCommand("--mail", &runMailLink);

}  // namespace
