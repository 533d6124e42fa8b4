// UScheme and skins: the skin's extra colours, applying a skin's scheme element and its colour
// attributes, writing the scheme back into a description, and the reset before a new skin.
#include <cstring>

#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UScheme.h"

namespace {

constexpr const char kSchemeAttributePrefix[] = "scheme.";

const char* nameOf(const ISkinElement& element) {
  const char* name = element.getElementName();
  // A null name becomes an empty string, so the index finders and the name comparison always
  // receive a real string.
  return name ? name : "";
}

}  // namespace

bool UScheme::findSkinColor(const char* name, UColor& out) {
  for (int32_t i = 0; i < skinColors.count(); ++i) {
    auto* entry = static_cast<USkinColorEntry*>(skinColors.at(i));
    if (CmStr(entry->getName()).compare(name, kCmCompareDefault) == 0) {
      out = entry->getColor();
      return true;
    }
  }
  return false;
}

void UScheme::setSkinColor(const char* name, const UColor& color) {
  for (int32_t i = 0; i < skinColors.count(); ++i) {
    auto* entry = static_cast<USkinColorEntry*>(skinColors.at(i));
    // Uses the same comparison as findSkinColor, so a name that the lookup would match is
    // recoloured in place and no second entry is hidden behind the first.
    if (CmStr(entry->getName()).compare(name, kCmCompareDefault) == 0) {
      entry->getColor() = color;
      return;
    }
  }
  if (auto* entry = new (std::nothrow) USkinColorEntry(name, color)) {
    // When the list refuses the entry nobody else holds it, so it is released here. If the
    // allocation fails, the colour is dropped without a report.
    if (!skinColors.append(entry)) entry->release();
  }
}

void UScheme::reset() {
  // The extra colours come from a skin alone, so they go entirely, and findSkinColor misses until
  // new ones are set.
  skinColors.removeAll();
  skinned = false;
  loadDefaultColors();
  loadDefaultFonts();
}

void UScheme::copySkinItems(const UScheme& other) {
  // Copying a scheme onto itself would only reassign each item to itself.
  if (&other == this) return;
  for (int32_t i = 0; i < kColorCount; ++i) {
    pens[i] = other.pens[i];
    brushes[i] = other.brushes[i];
  }
  for (int32_t i = 0; i < kFontCount; ++i) fonts[i] = other.fonts[i];
  for (int32_t i = 0; i < kMetricCount; ++i) metrics[i] = other.metrics[i];
  transparentColor = other.transparentColor;
  skinned = other.skinned;
  skinColors = other.skinColors;
}

void UScheme::applyDescription(const ISkinElement& element) {
  // Set before the children are read, so an element without usable children still marks the scheme
  // as skinned.
  skinned = true;
  for (int32_t i = 0; i < element.countChildren(); ++i) {
    const ISkinElement* child = element.childAt(i);
    if (!child) continue;
    const char* name = nameOf(*child);
    switch (child->getElementType()) {
      case ISkinElement::kColor: {
        UColor color;
        if (!child->getColorValue(color)) break;
        // A name in the colour table sets that indexed colour; one that is not there is kept by
        // name for findSkinColor. Unknown metrics and fonts have no such store and are ignored.
        const int32_t index = findColorIndex(name);
        if (index >= 0)
          setColor(index, color);
        else
          setSkinColor(name, color);
        break;
      }
      case ISkinElement::kMetric: {
        const int32_t index = findMetricIndex(name);
        int32_t value = 0;
        // The value is stored only when it could be read, so the initial 0 never replaces a
        // metric.
        if (index >= 0 && child->getIntValue(value)) setMetric(index, value);
        break;
      }
      case ISkinElement::kFont: {
        const int32_t index = findFontIndex(name);
        const UFont* font = child->getFontValue();
        if (index >= 0 && font) setFont(index, *font);
        break;
      }
      default:  // cursors belong to the cursor table, which takes them itself
        break;
    }
  }
}

bool UScheme::applySkinColors(const ISkinElement& element) {
  skinned = true;
  // sizeof counts the terminating null: 8 bytes less 1 gives 7, so "scheme.abc" is looked up as
  // "abc".
  const size_t prefixLength = sizeof(kSchemeAttributePrefix) - 1;
  for (int32_t i = 0; i < element.countAttributes(); ++i) {
    const char* name = element.attributeName(i);
    if (!name || std::strncmp(name, kSchemeAttributePrefix, prefixLength) != 0) continue;
    const int32_t index = findColorIndex(name + prefixLength);
    UColor color;
    // Unlike applyDescription, an unknown colour name is skipped here and not added to the extra
    // colours.
    if (index >= 0 && element.attributeColor(i, color)) setColor(index, color);
  }
  return true;
}

void UScheme::exportColors(ISkinElement& description, bool removeExisting) {
  // Removal has to come before the loop, or it would take the new elements too. The loop covers
  // the indexed colours, not those kept by name.
  if (removeExisting) description.removeElementsOfType(ISkinElement::kColor);
  for (int32_t i = 0; i < kColorCount; ++i) description.addColorElement(colorName(i), getColor(i));
}

void UScheme::exportMetrics(ISkinElement& description, bool removeExisting) {
  if (removeExisting) description.removeElementsOfType(ISkinElement::kMetric);
  for (int32_t i = 0; i < kMetricCount; ++i) description.addMetricElement(metricName(i), getMetric(i));
}

void UScheme::exportFonts(ISkinElement& description, bool removeExisting) {
  if (removeExisting) description.removeElementsOfType(ISkinElement::kFont);
  // The description is given a temporary copy, not the scheme's own font object.
  for (int32_t i = 0; i < kFontCount; ++i) description.addFontElement(fontName(i), UFont(getFont(i)));
}
