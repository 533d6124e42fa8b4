#include "framework/ui/skin/UIControlClasses.h"

#include <string>

#include "framework/core/FInitializer.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/skin/UAlternateView.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/widgets/UColorCell.h"
#include "framework/ui/widgets/UComboBox.h"
#include "framework/ui/widgets/UExpandView.h"

namespace controlclasses {
namespace {

UIControlNode* controlNodeOf(UIDescriptionNode& node) { return dynamic_cast<UIControlNode*>(&node); }

// A kept attribute as the widgets take it: null when absent or empty.
struct KeptText {
  KeptText(const UIControlNode& node, const char* attributeName) { given = node.getAttribute(attributeName, text); }
  const char* get() const { return given ? text.c_str() : nullptr; }
  std::string text;
  bool given = false;
};

UValue* valueNamed(FControllerInterface* controller, const char* name) {
  return controller && name && *name ? controller->findValue(name) : nullptr;
}

// The first "font" child, which the builder's common steps give only to text displays.
const UFont* fontOf(const UIControlNode& node) {
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    const UIDescriptionNode* child = node.getChild(i);
    if (child->isKind(UIDescriptionNode::kFont)) return static_cast<const UIFontNode*>(child)->getFontValue();
  }
  return nullptr;
}

// Start-up may run more than once in a process (each plug-in application starts it); the first
// registration of a name is the one lookups find, so a second adds nothing.
bool registerOnce(const char* name, UIClassCreator creator) {
  if (!UControlClass::isRegistered(name)) UControlClass::registerClass(name, creator);
  return true;
}

}  // namespace

UView* createExpansionBox(UIDescriptionNode& node, FControllerInterface* controller) {
  UIControlNode* control = controlNodeOf(node);
  if (!control) return nullptr;
  return UExpansionBox::createFromSkin(control->getRect(), valueNamed(controller, control->getName().c_str()),
                                       KeptText(*control, "boxStyle").get(), KeptText(*control, "backCol").get(),
                                       KeptText(*control, "penCol").get());
}

UView* createComboBox(UIDescriptionNode& node, FControllerInterface* controller) {
  UIControlNode* control = controlNodeOf(node);
  if (!control) return nullptr;
  int32_t style = 0;
  control->getStyle(UIControlNode::kTextEditStyle, style);
  int32_t justification = 0;
  control->getJustification(justification);
  const KeptText menu(*control, "menu");
  return UComboBox::createFromSkin(control->getRect(), style, KeptText(*control, "style").get(),
                                   valueNamed(controller, control->getName().c_str()), valueNamed(controller, menu.get()),
                                   static_cast<uint8_t>(justification), fontOf(*control));
}

UView* createColorCell(UIDescriptionNode& node, FControllerInterface* controller) {
  UIControlNode* control = controlNodeOf(node);
  if (!control) return nullptr;
  return UColorCell::createFromElement(control->getRect(), KeptText(*control, "style").get(),
                                       control->getName().c_str(), controller);
}

UView* createAlternative(UIDescriptionNode& node, FControllerInterface* controller) {
  UIControlNode* control = controlNodeOf(node);
  if (!control) return nullptr;
  return UAlternateView::createForNode(control->getRect(), control->getName().c_str(),
                                       KeptText(*control, "style").get(), controller);
}

bool registerExpansionBox() { return registerOnce("ExpansionBox", &createExpansionBox); }
bool registerComboBox() { return registerOnce("combobox", &createComboBox); }
bool registerAlternative() { return registerOnce("alternative", &createAlternative); }

namespace {
// The colour cells' "dialogback" comes from the skin: read again whenever a skin is loaded or
// reloaded, so a new skin's selection background shows without a restart.
class SkinColorsReader final : public IDescriptionListener {
 public:
  void descriptionChanged() override { UColorCell::readSkinColors(); }
};
}  // namespace

bool registerColorCell() {
  UColorCell::readSkinColors();
  // A static of the library, not a heap object: the list is told until the library unloads, and a
  // host that unloads the instrument leaves nothing behind.
  static SkinColorsReader reader;
  static const bool listening = (ISkinLookup::addDescriptionListener(&reader), true);
  (void)listening;
  return registerOnce("colorcell", &createColorCell);
}

namespace {
FInitializer expansionBoxClass(&registerExpansionBox, "UExpansionBox");
FInitializer comboBoxClass(&registerComboBox, "UComboBox");
FInitializer colorCellClass(&registerColorCell, "UColorCell");
// The alternate views' class has no start-up hook of its own: it enters when the library loads.
[[maybe_unused]] const bool alternativeRegistered = registerAlternative();
}  // namespace

}  // namespace controlclasses
