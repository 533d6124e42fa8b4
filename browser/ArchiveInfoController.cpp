// The archive description dialog's values.
#include "browser/ArchiveInfoController.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "editor/commands/EditorDialogs.h"
#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UMultiPane.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageCodec.h"

namespace {
// The dialog's fields ask for their values by these names, and each one is also the attribute that
// gives the value its starting text.
constexpr const char* kTextNames[] = {"FriendlyName", "ShortName", "Manufacturer", "GUID", "Comment", "Path", "Website"};
// Written back when a controller with edit rights goes.
constexpr const char* kEditedNames[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website"};
}  // namespace

// Fills one text value per name from the info; a null info gives empty texts. The loop enables
// each value by the edit right alone, so the separate settings for Path and GUID have to come
// after it.
ArchiveInfoController::ArchiveInfoController(ArchiveInfo* archiveInfo, int32_t modeBits)
    : info(archiveInfo), mode(modeBits) {
  if (info) info->addRef();
  for (const char* name : kTextNames) {
    UValue* value = values.addStringValue(this, std::strcmp(name, "GUID") == 0 ? kGuid : 0, name);
    if (!value) continue;
    CmStr text;
    if (info) info->getAttribute(text, name);
    static_cast<UStringValue*>(value)->setText(text.text());
    value->setEnabled((mode & kCanEdit) != 0);
  }
  // Two switches that serve as commands: update() knows them by their tags and opens the file
  // dialog for them.
  values.addBoolValue(this, kSelectImage, "selectImage");
  values.addBoolValue(this, kSelectIcon, "selectIcon");
  // Path follows its own mode bit. Mode 1 enables the other texts but not Path, while mode 5 (1 +
  // 4) enables both.
  if (UValue* path = values.findValue("Path")) path->setEnabled((mode & kPathEditable) != 0);
  // Enabled whatever the mode is. Without edit rights update() returns before a changed text could
  // reach the info.
  if (UValue* guid = values.findValue("GUID")) guid->setEnabled(true);
}

ArchiveInfoController::~ArchiveInfoController() {
  // The texts are stored only here, so until then the info still gives the old ones. GUID is not
  // among them because update() hands it on at once, and Path is not written back at all.
  if (info && (mode & kCanEdit)) {
    for (const char* name : kEditedNames)
      if (UValue* value = values.findValue(name)) info->setAttribute(name, static_cast<UStringValue*>(value)->getString().text());
  }
  // Drops the references that createView() kept. The info goes last because the write-back above
  // needs it.
  for (UView* view : pictureViews) cmRelease(view);
  cmRelease(info);
}

bool ArchiveInfoController::testCondition(const char* name) {
  if (!name) return false;
  if (std::strcmp(name, "extended") == 0) return (mode & kExtended) != 0;
  if (std::strcmp(name, "canEdit") == 0) return (mode & kCanEdit) != 0;
  if (std::strcmp(name, "hasWebsite") == 0) return info && !info->website.isEmpty();
  if (std::strcmp(name, "archive-image") == 0 || std::strcmp(name, "archive-icon") == 0) {
    // hasBitmap() decodes on the first ask, so a picture whose bytes are kept but do not decode
    // counts as none.
    const ArchiveResource* picture = info ? info->findResource(name) : nullptr;
    return picture && picture->hasBitmap();
  }
  return false;
}

void ArchiveInfoController::update(CmObject* changedObject, int32_t code) {
  FController::update(changedObject, code);
  if (!info || !(mode & kCanEdit) || !changedObject) return;
  auto* value = static_cast<UValue*>(changedObject);
  if (value->getTag() == kSelectImage || value->getTag() == kSelectIcon) {
    // Only a value other than 0 is a command. The switch goes back to 0 before the file dialog
    // opens, so the next press is a change again, and a report of the reset itself ends here.
    if (value->getValue() == 0) return;
    value->setValue(0);
    selectPicture(value->getTag() == kSelectIcon);
    return;
  }
  if (value != values.findValue("GUID")) return;
  // Only a text in the braced form changes the id.
  info->setAttribute("GUID", static_cast<UStringValue*>(value)->getString().text());
}

namespace {
const char* pictureName(bool icon) { return icon ? "archive-icon" : "archive-image"; }
}  // namespace

// Makes the two picture views itself and leaves every other node to the base. When a template is
// built again the new view replaces the held one, so showPicture() draws into the latest. Slot 0
// is the image, slot 1 the icon.
UView* ArchiveInfoController::createView(CmObject* node, void* extra) {
  auto* element = dynamic_cast<UViewElement*>(node);
  const char* name = element ? element->getName() : nullptr;
  const bool icon = name && std::strcmp(name, pictureName(true)) == 0;
  if (!name || (!icon && std::strcmp(name, pictureName(false)) != 0)) return FController::createView(node, extra);
  UView*& held = pictureViews[icon ? 1 : 0];
  cmRelease(held);
  held = new UView(element->getRect());
  held->addRef();  // the skin's builder takes the first
  showPicture(icon);
  return held;
}

// Fills the held view from the info: the bitmap if one decodes, else the text, else nothing.
// Without a held view it returns at once, so selectPicture() also works when no dialog shows the
// picture.
void ArchiveInfoController::showPicture(bool icon) {
  UView* view = pictureViews[icon ? 1 : 0];
  if (!view) return;
  // The earlier picture or label has to go first, or it would stay in the view beside the new one.
  view->removeAllSubviews();
  const URectCoords inside{0, 0, view->getFrame().width(), view->getFrame().height()};
  if (UDIBitmap* bitmap = info ? info->getResourceBitmap(pictureName(icon)) : nullptr) {
    view->addSubview(new UImage(URectCoords{0, 0, 0, 0}, bitmap));
  } else if (const char* text = pictureText(pictureName(icon)); *text) {
    view->addSubview(new ULabel(inside, text, 0, 0));
  }
  view->invalidateAll();
}

// Returns a literal in each case and not null, since showPicture() reads the first character
// without a check.
const char* ArchiveInfoController::pictureText(const char* resourceName) const {
  const ArchiveResource* picture = info ? info->findResource(resourceName) : nullptr;
  if (picture && picture->hasBitmap()) return "";
  return (mode & kCanEdit) ? "" : "[No Image]";
}

namespace {
// Each target pixel takes the mean of the source pixels it covers.
plat::ui::Image scaledDown(const plat::ui::Image& source, int32_t width, int32_t height) {
  plat::ui::Image out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    // The product is taken in 64 bits so that it cannot overflow. From 300 rows to 128, row 0
    // covers source rows 0 and 1, and row 1 covers 2 and 3 (300 / 128 = 2, 600 / 128 = 4).
    const int32_t y0 = static_cast<int32_t>(int64_t{y} * source.height / height);
    // At least one source row is taken, even if this side is stretched, so count is not 0 in the
    // division below. From 10 rows to 20, row 2 starts at 1 and would also end at 1; the maximum
    // makes the end 2.
    const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(int64_t{y + 1} * source.height / height));
    for (int32_t x = 0; x < width; ++x) {
      const int32_t x0 = static_cast<int32_t>(int64_t{x} * source.width / width);
      const int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(int64_t{x + 1} * source.width / width));
      uint64_t sum[3] = {};
      uint64_t count = 0;
      for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx) {
          // The colours are freed of their alpha before they are summed. Alpha itself is not used
          // as a weight, so each covered pixel counts the same.
          const uint32_t p = plat::ui::unpremultiplyPixel(source.pixels[static_cast<size_t>(sy) * source.width + sx]);
          sum[0] += (p >> 16) & 0xff;
          sum[1] += (p >> 8) & 0xff;
          sum[2] += p & 0xff;
          ++count;
        }
      // The stored picture is opaque: constant alpha 255.
      out.pixels[static_cast<size_t>(y) * width + x] = 0xff000000u | static_cast<uint32_t>(sum[0] / count) << 16 |
                                                       static_cast<uint32_t>(sum[1] / count) << 8 |
                                                       static_cast<uint32_t>(sum[2] / count);
    }
  }
  return out;
}
}  // namespace

// Chooses, decodes, fits, encodes and stores, in that order; each early return leaves the info and
// the shown picture as they were. The edit right is not tested here but in update(), before the
// call.
bool ArchiveInfoController::selectPicture(bool icon) {
  if (!info) return false;
  plat::ui::FileDialogRequest request;
  request.mode = plat::ui::FileDialogMode::Open;
  request.title = "Select Image...";
  const plat::ui::FileDialogResult chosen = plat::ui::runFileDialog(request);
  if (!chosen.accepted || chosen.paths.empty()) return false;
  const std::string& file = chosen.paths.front();
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::ui::Image image;
  // A file that cannot be opened gives no bytes and gets the same message as one that does not
  // decode.
  if (bytes.empty() || !plat::ui::decodeImage(bytes.data(), bytes.size(), image)) {
    CmStr text;
    text.printf("Failed to load image %s!", file.c_str());
    UAlert::notify(text.text(), "OK");
    return false;
  }
  const UView* shown = pictureViews[icon ? 1 : 0];
  const int32_t width = shown ? shown->getFrame().width() : icon ? 16 : 128;
  const int32_t height = shown ? shown->getFrame().height() : icon ? 16 : 128;
  // One side too large is enough, and then both sides take the target size without keeping the
  // proportions: 300 x 100 for a 128 x 128 view becomes 128 x 128.
  if (image.width > width || image.height > height) {
    CmStr text;
    text.printf("Image too big, size will be adjusted to %d x %d. Resizing leads to loss of image quality.\n\n"
                "Do you want to contine?",
                width, height);
    if (UAlert::ask(text.text(), "Continue", "Cancel") != 1) return false;
    image = scaledDown(image, width, height);
  } else {
    // A picture that fits keeps its size, but gets the same constant alpha as a scaled one.
    for (uint32_t& pixel : image.pixels) pixel = 0xff000000u | (plat::ui::unpremultiplyPixel(pixel) & 0x00ffffffu);
  }
  std::string png;
  if (!plat::ui::encodePng(image, png)) return false;
  // The info takes over the reference of the new resource, which replaces the picture stored under
  // that name.
  info->setResource(new (std::nothrow) ArchiveResource(pictureName(icon), std::vector<uint8_t>(png.begin(), png.end())),
                    true);
  // Has to follow setResource(), because the view is filled from the info and not from the image
  // here.
  showPicture(icon);
  return true;
}

// ---- The dialogs -----------------------------------------------------------------------------

namespace {
// The "ok" and "cancel" of a dialog of informations, one for all its pages: either closes it.
class ArchiveInfoButtons final : public FController {
 public:
  ArchiveInfoButtons() {
    values.addBoolValue(this, kOk, "ok");
    values.addBoolValue(this, kCancel, "cancel");
  }
  UValue* findValue(const char* name) override { return values.findValue(name); }
  void update(CmObject* changedObject, int32_t code) override {
    auto* value = changedObject && changedObject->isKindOf("UValue") ? static_cast<UValue*>(changedObject) : nullptr;
    // Only a positive value of one of the two buttons closes the dialog; anything else, such as a
    // button going back to 0, is left to the base.
    if (!value || value->getController() != this || value->getValue() <= 0) return FController::update(changedObject, code);
    accepted = value->getTag() == kOk;
    if (dialog) dialog->close();
  }

  static constexpr int32_t kOk = 0;
  static constexpr int32_t kCancel = 1;
  UModalDialog* dialog = nullptr;  // while it runs
  // Stays false if the dialog ends without either button.
  bool accepted = false;

 private:
  FValueTable values;
};

// One information's page: its own values, conditions and views beside the dialog's buttons.
class ArchiveInfoPage final : public FController {
 public:
  ArchiveInfoPage(ArchiveInfo* info, int32_t mode, ArchiveInfoButtons& buttons)
      : fields(new (std::nothrow) ArchiveInfoController(info, mode)), buttons(buttons) {}
  // The information's controller goes with the page, writing back what it may edit.
  ~ArchiveInfoPage() override { cmRelease(fields); }

  // The shared buttons are asked first, so "ok" and "cancel" are the same two values on each page;
  // other names go to this page's own fields.
  UValue* findValue(const char* name) override {
    UValue* own = buttons.findValue(name);
    return own || !fields ? own : fields->findValue(name);
  }
  bool testCondition(const char* name) override { return fields && fields->testCondition(name); }
  UView* createView(CmObject* node, void* extra) override {
    return fields ? fields->createView(node, extra) : FController::createView(node, extra);
  }

 private:
  // Null if the allocation failed; the page then has the buttons but no values or conditions of
  // its own.
  ArchiveInfoController* fields;
  // A plain reference without a count, so the buttons have to outlive the page.
  ArchiveInfoButtons& buttons;
};

constexpr const char* kTemplateName = "ArchiveInfoDialog";

// Takes over the caller's reference on the dialog. The pointer in the buttons is set only for the
// run, so a later button change cannot reach a released dialog.
bool runInfoDialog(UModalDialog* dialog, ArchiveInfoButtons& buttons) {
  if (!dialog) return false;
  buttons.dialog = dialog;
  runModalDialog(*dialog);
  buttons.dialog = nullptr;
  dialog->release();
  return buttons.accepted;
}

}  // namespace

bool showArchiveInfo(ArchiveInfo* info, const char* title, int32_t mode) {
  if (!info) return false;
  // Declared before the page so that it is destroyed after it. The page's controller, and with it
  // the write-back of the texts, goes only after the dialog has been released.
  CmRef<ArchiveInfoButtons> buttons(new ArchiveInfoButtons);
  CmRef<ArchiveInfoPage> page(new ArchiveInfoPage(info, mode, *buttons));
  return runInfoDialog(makeTemplateDialog(kTemplateName, title, page.get(), buttons.get()), *buttons);
}

bool showArchiveInfoTabs(const std::vector<ArchiveInfo*>& infos, const char* title, int32_t mode) {
  ITemplateFactory* factory = ITemplateFactory::get();
  if (infos.empty() || !factory) return false;
  CmRef<ArchiveInfoButtons> buttons(new ArchiveInfoButtons);
  // Keeps the controllers alive while the dialog runs; on return they go before the buttons they
  // refer to.
  std::vector<CmRef<ArchiveInfoPage>> pages;
  auto* tabs = new UMultiPane(URectCoords{0, 0, 300, 200}, UMultiPane::kTabsTop);
  // Grows to the widest and the highest page, with 300 x 200 as the least size.
  URectCoords page{0, 0, 300, 200};
  for (ArchiveInfo* info : infos) {
    if (!info) continue;
    ArchiveInfoPage* controller = pages.emplace_back(new ArchiveInfoPage(info, mode, *buttons)).get();
    UView* view = factory->createTemplateView(kTemplateName, controller, nullptr);
    if (!view) continue;
    // The tab's title: the short name, and the file's name when the information has a file.
    std::string name = info->shortName.text();
    if (const FPath* file = info->getPath()) name += std::string(" - ") + file->getName().text();
    view->setName(name.c_str());
    page.right = std::max(page.right, view->getFrame().width());
    page.bottom = std::max(page.bottom, view->getFrame().height());
    tabs->addSubview(view);
  }
  // Reached with no panes if the list held only nulls or no view could be made. Returning here
  // also keeps the division below from dividing by 0.
  if (tabs->getPaneCount() == 0) {
    tabs->release();
    return false;
  }
  // The tabs share the width but get no less than 20 each: 300 wide with 4 tabs gives 75, with 20
  // tabs 15 is raised to 20.
  tabs->setTabWidth(std::max(20, page.width() / tabs->getPaneCount()));
  // The pages below the tabs' strip, as wide and high as the largest.
  const int32_t strip = 24;
  const URectCoords frame{0, 0, page.width(), page.height() + strip};
  tabs->setFrame(frame, false);
  auto* dialog = new UModalDialog(frame, 0, title);
  dialog->setController(buttons.get());
  dialog->addSubview(tabs);
  tabs->setActivePane(0);
  dialog->center();
  return runInfoDialog(dialog, *buttons);
}
