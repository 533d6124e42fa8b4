// The control classes the framework offers skins by the "class" of a "control" element:
// "ExpansionBox", "combobox" and "colorcell" of the widgets and "alternative" of the alternate
// views. Each creator reads the control node's kept attributes and asks the controller for the
// value of the node's name. The skin library's start-up initializers register the widgets'
// classes and loading the library registers "alternative"; each registers its class once,
// however often the initializers run.
#pragma once

class UIDescriptionNode;
class FControllerInterface;
class UView;

namespace controlclasses {

// Null for a node that is no "control" node and where the widget makes nothing (a colour cell
// without its colour value); one reference for the caller otherwise.
UView* createExpansionBox(UIDescriptionNode& node, FControllerInterface* controller);
UView* createComboBox(UIDescriptionNode& node, FControllerInterface* controller);
UView* createColorCell(UIDescriptionNode& node, FControllerInterface* controller);
UView* createAlternative(UIDescriptionNode& node, FControllerInterface* controller);

// The start-up hooks; each answers true. "colorcell" also reads the skin colours its
// "selection" style fills with, then again after every skin load and reload.
bool registerExpansionBox();
bool registerComboBox();
bool registerColorCell();
bool registerAlternative();

}  // namespace controlclasses
