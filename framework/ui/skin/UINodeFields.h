// UINodeFields: a node's fields listed once for both of its forms, the attributes of its skin
// element (XML) and its binary record in the compiled-skin cache. Each node class lists its
// fields in its record's order (XML is read by name, so its order does not matter there); each
// field names its attribute with its syntax, and, for integers, how wide the record keeps it. A
// field that only one form keeps is written against that form's own pass, which the visitor
// offers: `xml` in the XML form, `record` in the binary one (the other is null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/skin/UIAttributes.h"

class FStream;
class UIAttributeIO;
class UIAttributes;
class UIBitmapNode;

// The binary record pass: reads or writes the fields handed to it, in the stream's byte order;
// after the first failure it does nothing more.
class UINodeRecordIo {
 public:
  UINodeRecordIo(FStream& stream, bool reading) : stream(stream), reading(reading) {}
  bool ok() const { return good; }
  bool isReading() const { return reading; }

  void i32(int32_t& value);
  void i16(int32_t& value);
  void i8(int32_t& value);
  // A reserved int32, written 0 and skipped when read.
  void zero();
  // int32 length with the terminating zero (0 for an empty text), then the bytes.
  void text(std::string& value);
  void color(UColor& value);
  // int32 1 and the colour, or int32 0.
  void optionalColor(std::optional<UColor>& value);
  void point(UPointCoords& value);
  void rect(URectCoords& value);
  // int32 count, then name and value of each.
  void attributes(UIAttributes& value);
  // "RBMP" and the pixels of the node's loaded DIB, or 0 without one.
  void image(UIBitmapNode& node);

 private:
  FStream& stream;
  const bool reading;
  bool good = true;
};

class UIFieldVisitor {
 public:
  // How wide the record keeps an integer field.
  enum Width : int8_t { kInt8 = 1, kInt16 = 2, kInt32 = 4 };

  explicit UIFieldVisitor(UIAttributeIO& xmlPass) : xml(&xmlPass) {}
  explicit UIFieldVisitor(UINodeRecordIo& recordPass) : record(&recordPass) {}
  UIFieldVisitor(const UIFieldVisitor&) = delete;
  UIFieldVisitor& operator=(const UIFieldVisitor&) = delete;

  bool isReading() const;

  // Texts: kept as strings in the record.
  void text(const char* name, std::string& value);
  // Read translated; with untranslate written back as its key.
  void translated(const char* name, std::string& value, bool untranslate);
  void path(const char* name, std::string& value);
  // Integers in their syntaxes.
  void integer(const char* name, int32_t& value, Width width = kInt32);
  void intOrHex(const char* name, int32_t& value, Width width = kInt32);
  void words(const char* name, int32_t& value, UIWordTable table, Width width = kInt32);
  void choice(const char* name, int32_t& value, UIWordTable table, Width width = kInt32);
  void choiceWords(const char* name, int32_t& value, UIWordTable choices, UIWordTable table);
  void justification(const char* name, int32_t& value, int32_t defaultValue);
  void attachment(const char* name, int32_t& value);
  void point(const char* name, UPointCoords& value);
  void rect(const char* name, URectCoords& value);
  // XML's size syntax (left, top, width, height); a rectangle in the record.
  void size(const char* name, URectCoords& value);
  void color(const char* name, UColor& value);
  void optionalColor(const char* name, std::optional<UColor>& value);

  UIAttributeIO* const xml = nullptr;
  UINodeRecordIo* const record = nullptr;

 private:
  void number(int32_t& value, Width width);
  template <class ToXml, class ToRecord>
  void route(ToXml&& toXml, ToRecord&& toRecord);
};
