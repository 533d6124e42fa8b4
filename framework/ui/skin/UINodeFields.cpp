// UIFieldVisitor: each field handed to the XML pass by its attribute's syntax, or to the record
// pass by its encoding.
#include "framework/ui/skin/UINodeFields.h"

#include "framework/ui/skin/UIAttributeIO.h"

// Each field goes to the XML pass or to the record pass, whichever this visitor has.
template <class ToXml, class ToRecord>
void UIFieldVisitor::route(ToXml&& toXml, ToRecord&& toRecord) {
  // Each constructor sets exactly one of the two pointers, so a null xml means record can be used
  // without a check.
  if (xml != nullptr) {
    toXml(*xml);
  } else {
    toRecord(*record);
  }
}

bool UIFieldVisitor::isReading() const { return xml != nullptr ? xml->isReading() : record->isReading(); }

// The field is an int32_t in memory whatever its width in the record. Reading and writing must use
// the same width, or every field after it is read from the wrong place. A width outside the enum
// moves nothing.
void UIFieldVisitor::number(int32_t& value, Width width) {
  switch (width) {
    case kInt8: record->i8(value); break;
    case kInt16: record->i16(value); break;
    case kInt32: record->i32(value); break;
  }
}

// The name serves only the XML pass; in a record a field is known by its position alone.
void UIFieldVisitor::text(const char* name, std::string& value) {
  route([&](UIAttributeIO& io) { io.text(name, value); }, [&](UINodeRecordIo& io) { io.text(value); });
}

void UIFieldVisitor::translated(const char* name, std::string& value, bool untranslate) {
  // The record pass ignores untranslate and keeps the text as it stands in the field, not its key.
  route([&](UIAttributeIO& io) { io.translated(name, value, untranslate); }, [&](UINodeRecordIo& io) { io.text(value); });
}

void UIFieldVisitor::path(const char* name, std::string& value) {
  route([&](UIAttributeIO& io) { io.path(name, value); }, [&](UINodeRecordIo& io) { io.text(value); });
}

void UIFieldVisitor::integer(const char* name, int32_t& value, Width width) {
  // number uses the visitor's own record, so the pass handed to the lambda is left unnamed.
  route([&](UIAttributeIO& io) { io.integer(name, value); }, [&](UINodeRecordIo&) { number(value, width); });
}

void UIFieldVisitor::intOrHex(const char* name, int32_t& value, Width width) {
  route([&](UIAttributeIO& io) { io.intOrHex(name, value); }, [&](UINodeRecordIo&) { number(value, width); });
}

void UIFieldVisitor::words(const char* name, int32_t& value, UIWordTable table, Width width) {
  // The word table matters only in XML. The record keeps the plain number, so giving a word
  // another value changes what existing records mean.
  route([&](UIAttributeIO& io) { io.words(name, value, table); }, [&](UINodeRecordIo&) { number(value, width); });
}

void UIFieldVisitor::choice(const char* name, int32_t& value, UIWordTable table, Width width) {
  route([&](UIAttributeIO& io) { io.choice(name, value, table); }, [&](UINodeRecordIo&) { number(value, width); });
}

void UIFieldVisitor::choiceWords(const char* name, int32_t& value, UIWordTable choices, UIWordTable table) {
  // There is no width parameter here: the record takes the full 32 bits.
  route([&](UIAttributeIO& io) { io.choiceWords(name, value, choices, table); }, [&](UINodeRecordIo& io) { io.i32(value); });
}

void UIFieldVisitor::justification(const char* name, int32_t& value, int32_t defaultValue) {
  // The default value reaches only the XML pass; the record holds the value even when it equals
  // the default.
  route([&](UIAttributeIO& io) { io.justification(name, value, defaultValue); }, [&](UINodeRecordIo& io) { io.i32(value); });
}

void UIFieldVisitor::attachment(const char* name, int32_t& value) {
  route([&](UIAttributeIO& io) { io.attachment(name, value); }, [&](UINodeRecordIo& io) { io.i32(value); });
}

void UIFieldVisitor::point(const char* name, UPointCoords& value) {
  route([&](UIAttributeIO& io) { io.point(name, value); }, [&](UINodeRecordIo& io) { io.point(value); });
}

void UIFieldVisitor::rect(const char* name, URectCoords& value) {
  route([&](UIAttributeIO& io) { io.rect(name, value); }, [&](UINodeRecordIo& io) { io.rect(value); });
}

void UIFieldVisitor::size(const char* name, URectCoords& value) {
  // The record form is the same as that of rect; only the attribute syntax differs.
  route([&](UIAttributeIO& io) { io.size(name, value); }, [&](UINodeRecordIo& io) { io.rect(value); });
}

void UIFieldVisitor::color(const char* name, UColor& value) {
  route([&](UIAttributeIO& io) { io.color(name, value); }, [&](UINodeRecordIo& io) { io.color(value); });
}

void UIFieldVisitor::optionalColor(const char* name, std::optional<UColor>& value) {
  // An absent colour still goes to the record pass, which marks it, so the fields after it keep
  // their places.
  route([&](UIAttributeIO& io) { io.optionalColor(name, value); }, [&](UINodeRecordIo& io) { io.optionalColor(value); });
}
