// Stand-in until the standard element drawing subsystem is built.
// The scheme's standard controls and element drawing: declared in their slots, they make and
// draw nothing yet.
#include "framework/ui/graphics/UScheme.h"

UView* UScheme::createControl(int32_t, const URectCoords&, int32_t, UValue*, const char*) { return nullptr; }
bool UScheme::drawElement(UDrawDevice&, const URectCoords&, int32_t, const void*) { return true; }
void UScheme::drawFrame(UDrawDevice&, const URectCoords&, bool) {}
void UScheme::drawGroupBox(UDrawDevice&, const URectCoords&, const char*) {}
void UScheme::drawEtchedGroupBox(UDrawDevice&, const URectCoords&, const char*) {}
void UScheme::drawButton(UDrawDevice&, const URectCoords&, const char*) {}
void UScheme::drawPushedButton(UDrawDevice&, const URectCoords&, const char*, bool) {}
void UScheme::drawButtonBevel(UDrawDevice&, const URectCoords&, bool) {}
void UScheme::drawDataField(UDrawDevice&, const URectCoords&) {}
void UScheme::drawDialogFrame(UDrawDevice&, const URectCoords&) {}
void UScheme::drawPanel(UDrawDevice&, const URectCoords&) {}
void UScheme::drawFlatButton(UDrawDevice&, const URectCoords&) {}
void UScheme::drawGroupBoxFrame(UDrawDevice&, const URectCoords&, bool) {}
void UScheme::drawTopTab(UDrawDevice&, const URectCoords&, bool) {}
void UScheme::drawBottomTab(UDrawDevice&, const URectCoords&, bool) {}
void UScheme::drawSeparator(UDrawDevice&, const URectCoords&) {}
void UScheme::drawDataFieldFrame(UDrawDevice&, const URectCoords&, bool) {}
void UScheme::drawValueBar(UDrawDevice&, const URectCoords&, float, const char*) {}
void UScheme::drawBar(UDrawDevice&, const URectCoords&, float, const char*, const UBrush&, const UFont&) {}
void UScheme::drawRaisedBevel(UDrawDevice&, const URectCoords&) {}
void UScheme::drawLabel(UDrawDevice&, const URectCoords&, const char*) {}
void UScheme::drawArrowGlyph(UDrawDevice&, const URectCoords&, bool) {}
void UScheme::measureMenuItem(UMenuItem*, UPointCoords& outSize) { outSize.set(0, 0); }
void UScheme::drawMenuItem(UMenuItem*, UDrawDevice&, const URectCoords&, int32_t) {}
