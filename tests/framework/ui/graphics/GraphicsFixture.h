// Shared test pieces of the drawing values: a fresh headless window layer and clean seams per
// test, stand-ins for the translator, the skin and the controller, and object-archive helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UFont.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/common/framework/VectorStream.h"

namespace graphics_test {

using Bytes = std::vector<uint8_t>;

// Every test gets the headless layer and leaves the process-wide objects as it found them.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A skin that defines the colours in `colors`.
class SkinStub final : public ISkinLookup {
 public:
  SkinStub() { previous = ISkinLookup::install(this); }
  ~SkinStub() { ISkinLookup::install(previous); }
  bool findColor(const char* name, UColor& out) override {
    const auto it = colors.find(name);
    if (it == colors.end()) return false;
    out = it->second;
    return true;
  }
  UBitmap* findBitmap(const char* name) override {
    const auto it = bitmaps.find(name);
    return it == bitmaps.end() ? nullptr : it->second;
  }
  std::map<std::string, UColor> colors;
  // Borrowed: the test keeps them alive.
  std::map<std::string, UBitmap*> bitmaps;

 private:
  ISkinLookup* previous;
};

// A platform controller that knows only its module folder.
class ControllerStub final : public UControllerFacade {
 public:
  explicit ControllerStub(std::string folder) : folder(std::move(folder)) { previous = UControllerFacade::install(this); }
  ~ControllerStub() { UControllerFacade::install(previous); }
  const char* getModuleFolder() override { return folder.c_str(); }

 private:
  std::string folder;
  UControllerFacade* previous;
};

// A skin description element built in the test; what is written back is kept in `added` and
// `removedTypes`.
class FakeSkinElement final : public ISkinElement {
 public:
  FakeSkinElement() = default;
  FakeSkinElement(int32_t type, const char* name) : type(type), name(name ? name : ""), hasName(name != nullptr) {}

  static FakeSkinElement colorElement(const char* name, const UColor& color);
  static FakeSkinElement metricElement(const char* name, int32_t value);
  static FakeSkinElement fontElement(const char* name, const UFont& font);

  int32_t getElementType() const override { return type; }
  const char* getElementName() const override { return hasName ? name.c_str() : nullptr; }
  bool getColorValue(UColor& out) const override;
  bool getIntValue(int32_t& out) const override;
  const UFont* getFontValue() const override { return hasFont ? &font : nullptr; }
  int32_t countChildren() const override { return static_cast<int32_t>(children.size()); }
  const ISkinElement* childAt(int32_t index) const override { return &children[static_cast<size_t>(index)]; }
  int32_t countAttributes() const override { return static_cast<int32_t>(attributes.size()); }
  const char* attributeName(int32_t index) const override { return attributes[static_cast<size_t>(index)].first.c_str(); }
  bool attributeColor(int32_t index, UColor& out) const override;
  bool addColorElement(const char* elementName, const UColor& value) override;
  bool addMetricElement(const char* elementName, int32_t value) override;
  bool addFontElement(const char* elementName, const UFont& value) override;
  void removeElementsOfType(int32_t removed) override { removedTypes.push_back(removed); }

  int32_t type = 0;
  std::string name;
  bool hasName = false;
  bool hasColor = false;
  UColor color;
  bool hasInt = false;
  int32_t integer = 0;
  bool hasFont = false;
  UFont font;
  std::vector<FakeSkinElement> children;
  std::vector<std::pair<std::string, UColor>> attributes;
  // Written back: "type name value" per element.
  std::vector<std::string> added;
  std::vector<int32_t> removedTypes;
};

// The object's own archive form (its storeToArchive) in one byte order.
Bytes ownArchiveForm(const CmObject& object, bool bigEndian = false);
// Reads the object's own form from the bytes; answers its load's result.
bool loadOwnForm(CmObject& object, const Bytes& bytes, bool bigEndian = false);
// Through the object archive: written by class, read back as a new object (null on failure).
CmRef<CmObject> roundTripByClass(const CmObject& object, bool bigEndian = false);
// An object archive read of the bytes; the error is returned through `error`.
CmRef<CmObject> readByClass(const Bytes& bytes, int32_t& error, bool bigEndian = false);

std::string hex(const Bytes& bytes);

}  // namespace graphics_test
