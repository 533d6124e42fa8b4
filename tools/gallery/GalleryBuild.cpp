// VarnixGallery's "build": a skin's template built into views with the probe controller, which
// answers every value name with an integer 0..100 of its own and holds the --condition words, and
// shown in the framework program's document window (X11 when VARNIX_UI=x11, else headless).
//   build SKIN TEMPLATE [--define NAME]... [--condition NAME]... [--dump] [--png FILE] [--show]
// --dump lists the tree once the window has opened, --png writes the window's capture, --show
// keeps the window until it is closed.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/UApplication.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/skin/UISkinProbe.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"

namespace {

struct BuildArguments {
  std::string skin;
  std::string templateName;
  std::vector<std::string> defines;
  std::vector<std::string> conditions;
  std::string png;
  bool dump = false;
  bool show = false;
};

int buildUsage() {
  std::fprintf(stderr,
               "usage: VarnixGallery build SKIN TEMPLATE [--define NAME]... [--condition NAME]... [--dump] "
               "[--png FILE] [--show]\n");
  return 2;
}

bool parse(int argc, char** argv, BuildArguments& out) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--define" && hasValue) {
      out.defines.emplace_back(argv[++i]);
    } else if (arg == "--condition" && hasValue) {
      out.conditions.emplace_back(argv[++i]);
    } else if (arg == "--png" && hasValue) {
      out.png = argv[++i];
    } else if (arg == "--dump") {
      out.dump = true;
    } else if (arg == "--show") {
      out.show = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return false;
  out.skin = positional[0];
  out.templateName = positional[1];
  return true;
}

// The skin's path made absolute: the wizard opens a folder skin by its parent folder.
std::string absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

int build(const BuildArguments& arguments) {
  UApplication application(UController::kApplicationMode, "VarnixGallery");
  if (!application.startWithoutLoop()) {
    std::fprintf(stderr, "the application could not start\n");
    return 1;
  }
  // A wizard of the command's own, active while it builds and shows, so nothing the program
  // loaded at its start stands in the way.
  UIWizard wizard;
  UIWizard* previous = UIWizard::getActive();
  UIWizard::setActive(&wizard);
  for (const std::string& define : arguments.defines) wizard.addDefine(define.c_str());
  FNPath path(absolute(arguments.skin).c_str(), FPath::kFile);
  int result = 0;
  if (!wizard.load(path)) {
    std::fprintf(stderr, "error: %s %s\n", wizard.getErrorMessage().text(), wizard.getErrorPosition().text());
    result = 1;
  } else {
    // As a program does: the stored settings come in before the views are built, and what the
    // views stored when they closed goes out at the end, so a custom view's choices come back.
    FDefaultPool* pool = FDefaultPool::instance();
    if (pool != nullptr) {
      pool->loadFile();  // none yet on a first run
      pool->restore();
    }
    CmRef<UISkinProbe> probe(new UISkinProbe);
    probe->conditions.insert(arguments.conditions.begin(), arguments.conditions.end());
    UView* view = wizard.createView(arguments.templateName.c_str(), probe.get(), nullptr);
    if (view == nullptr) {
      std::fprintf(stderr, "error: no template %s\n", arguments.templateName.c_str());
      result = 1;
    } else {
      const UView& shown = *view;
      result = gallery::showInDocument(view, arguments.templateName.c_str(), arguments.png, arguments.show, [&] {
        if (!arguments.dump) return;
        std::string tree;
        UISkinProbe::listTree(shown, probe.get(), tree);
        std::fputs(tree.c_str(), stdout);
        std::fflush(stdout);
      });
    }
    if (pool != nullptr && pool->isLoaded()) pool->save(true);
  }
  UIWizard::setActive(previous);
  return result;
}

int runBuild(int argc, char** argv) {
  BuildArguments arguments;
  if (!parse(argc, argv, arguments)) return buildUsage();
  if (!gallery::startWindowLayer(false)) return 1;
  FNFileSystem files;
  gallery::startDrawing();
  const int result = build(arguments);
  gallery::endDrawing();
  plat::ui::shutdown();
  return result;
}

const gallery::CommandRegistration buildCommand("build", &runBuild);

}  // namespace
