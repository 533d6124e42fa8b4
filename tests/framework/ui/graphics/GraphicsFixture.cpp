// The drawing values' test fixture, its stand-ins and archive helpers.
#include "tests/framework/ui/graphics/GraphicsFixture.h"

#include <cstdio>

#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/graphics/UFontTable.h"
#include "framework/ui/graphics/UScheme.h"
#include "platform/ui/Window.h"

namespace graphics_test {

void GraphicsTest::SetUp() { ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless)); }

void GraphicsTest::TearDown() {
  // What holds objects of the window layer goes before the layer does.
  UFontTable::destroyInstance();
  UCursor::releaseShared();
  UOffscreen::releaseMeasuringDevice();
  UScheme::releaseProcessSchemes();
  UColor::restoreNamedColors();
  plat::ui::shutdown();
}

// --- FakeSkinElement ----------------------------------------------------------------------------

FakeSkinElement FakeSkinElement::colorElement(const char* name, const UColor& color) {
  // The flag is what makes the value visible: this element answers getColorValue, while
  // getIntValue and getFontValue still report nothing.
  FakeSkinElement e(kColor, name);
  e.hasColor = true;
  e.color = color;
  return e;
}

FakeSkinElement FakeSkinElement::metricElement(const char* name, int32_t value) {
  FakeSkinElement e(kMetric, name);
  e.hasInt = true;
  e.integer = value;
  return e;
}

FakeSkinElement FakeSkinElement::fontElement(const char* name, const UFont& font) {
  FakeSkinElement e(kFont, name);
  e.hasFont = true;
  e.font = font;
  return e;
}

bool FakeSkinElement::getColorValue(UColor& out) const {
  // Without a colour the caller's value stays as it was, so a default set beforehand survives.
  if (hasColor) out = color;
  return hasColor;
}

bool FakeSkinElement::getIntValue(int32_t& out) const {
  if (hasInt) out = integer;
  return hasInt;
}

bool FakeSkinElement::attributeColor(int32_t index, UColor& out) const {
  // The index must be from 0 to countAttributes() - 1; it is used without a check.
  out = attributes[static_cast<size_t>(index)].second;
  return true;
}

bool FakeSkinElement::addColorElement(const char* elementName, const UColor& value) {
  CmStr textForm;
  UColor::format(value, textForm);
  added.push_back("color " + std::string(elementName) + " " + textForm.text());
  return true;
}

bool FakeSkinElement::addMetricElement(const char* elementName, int32_t value) {
  // The record begins with "size", not "metric": the name Gap with value 4 is kept as "size Gap
  // 4".
  added.push_back("size " + std::string(elementName) + " " + std::to_string(value));
  return true;
}

bool FakeSkinElement::addFontElement(const char* elementName, const UFont& value) {
  // A font without a face name is recorded with an empty one, which leaves two blanks before the
  // size.
  added.push_back("font " + std::string(elementName) + " " + (value.getFaceName() ? value.getFaceName() : "") + " " +
                  std::to_string(value.getSize()));
  return true;
}

// --- Archives -------------------------------------------------------------------------------------

Bytes ownArchiveForm(const CmObject& object, bool bigEndian) {
  VectorStream stream;
  stream.byteOrder = bigEndian;
  FObjectArchive archive(&stream, true);
  // The object stores itself directly, not through writeObject, so loadOwnForm needs an existing
  // object of the right class to read the bytes.
  EXPECT_TRUE(object.storeToArchive(archive));
  return stream.bytes;
}

bool loadOwnForm(CmObject& object, const Bytes& bytes, bool bigEndian) {
  VectorStream stream(bytes);
  stream.byteOrder = bigEndian;
  FObjectArchive archive(&stream, false);
  return object.loadFromArchive(archive);
}

CmRef<CmObject> readByClass(const Bytes& bytes, int32_t& error, bool bigEndian) {
  VectorStream stream(bytes);
  stream.byteOrder = bigEndian;
  FObjectArchive archive(&stream, false);
  CmRef<CmObject> object(archive.readObject(nullptr));
  // Asked after the read, so that it covers what readObject met.
  error = archive.getError();
  return object;
}

CmRef<CmObject> roundTripByClass(const CmObject& object, bool bigEndian) {
  VectorStream stream;
  stream.byteOrder = bigEndian;
  {
    // The writing archive ends with this block, before its bytes are read back.
    FObjectArchive archive(&stream, true);
    EXPECT_TRUE(archive.writeObject(&object));
  }
  int32_t error = 0;
  CmRef<CmObject> read = readByClass(stream.bytes, error, bigEndian);
  // A failed expectation is recorded but does not stop the test, so the caller may still receive
  // null and should check before using it.
  EXPECT_EQ(error, 0);
  return read;
}

std::string hex(const Bytes& bytes) {
  std::string out;
  // Room for two digits and the terminating zero; bytes 0x0A and 0xFF come out as "0AFF".
  char two[4];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof(two), "%02X", b);
    out += two;
  }
  return out;
}

}  // namespace graphics_test
