// SamplerPlayerPlugin: one program and the 3920 parameter indices, and the player's editor.
#include "plugin/SamplerPlayerPlugin.h"

#include <cstdio>

#include "framework/ui/graphics/upper/UPluginEditor.h"
#include "plugin/VSTPluginEditor.h"

namespace {

// Stand-in until the editor chain subsystem is built.
// The player's editor as far as the window goes: the page's size, and the instrument's name and
// version shown in the host's window where the skin's page will be.
class PlayerPlaceholderEditor final : public UPluginEditor {
 public:
  static constexpr URectCoords kPage{0, 0, 769, 460};

  PlayerPlaceholderEditor(const char* name, int32_t version) {
    std::snprintf(title, sizeof title, "%s %d.%d.%d.%d", name && *name ? name : "VarnixPlayer", version / 10000000,
                  version / 100000 % 100, version / 1000 % 100, version % 1000);
  }
  URectCoords& getRect(URectCoords& rect) override {
    rect = kPage;
    return rect;
  }
  bool open(void* parentWindow) override { return openView(parentWindow, kPage, title); }
  void close() override { closeView(); }

 private:
  char title[96] = {};
};

}  // namespace

SamplerPlayerPlugin::SamplerPlayerPlugin(audioMasterCallback audioMaster, const PluginIdentity& libraryIdentity)
    : SamplerPlayerBase(audioMaster, 1, kParameterCount, libraryIdentity) {
  if (audioMaster) setEditor(new VSTPluginEditor(this, new PlayerPlaceholderEditor(identity.productName, kVendorVersion)));
}
