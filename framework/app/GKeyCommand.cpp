// Key commands and their legacy record.
#include "framework/app/GKeyCommand.h"

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

// Ties one key to one command and provides the two views the key table needs: a packed value to
// look up a key press, and an order by category and name to group a command's keys. Both
// constructor and archive loading go through setKey, which keeps key and value in step.
CM_DEFINE_CLASS(GKeyCommand, CmObject)

GKeyCommand::GKeyCommand(const char* category, const char* name, const UKeyCode& code)
    : categoryText(category ? category : ""), nameText(name ? name : "") {
  setKey(code);
}

// The value is worked out once here, so a table search need not normalize each entry. Changing the
// key elsewhere would leave the value stale.
void GKeyCommand::setKey(const UKeyCode& code) {
  key = code;
  key.character = latin1Lower(key.character);
  value = valueOf(key);
}

int32_t GKeyCommand::valueOf(const UKeyCode& code) {
  UKeyCode normal = code;
  normal.normalize();
  return normal.toPacked();
}

bool GKeyCommand::names(const char* category, const char* name) const {
  return equalsText(categoryText, category ? category : "") && equalsText(nameText, name ? name : "");
}

bool GKeyCommand::isEqual(const CmObject* other) const {
  // The key itself is not compared: two entries with different keys for one command are equal.
  const auto* key = dynamic_cast<const GKeyCommand*>(other);
  return key && names(key->categoryText.text(), key->nameText.text());
}

int32_t GKeyCommand::compare(const CmObject* other) const {
  const auto* key = dynamic_cast<const GKeyCommand*>(other);
  if (!key) return CmObject::compare(other);
  if (int32_t order = categoryText.compare(key->categoryText.text())) return order;
  return nameText.compare(key->nameText.text());
}

bool GKeyCommand::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  CmCharString category;
  CmCharString name;
  int8_t character = 0;
  uint8_t virtualKey = 0;
  uint8_t modifiers = 0;
  // Everything is read into locals first, so a short record leaves the entry unchanged.
  if (!category.readFrom(*stream) || !name.readFrom(*stream) || !stream->readInt8(character) ||
      !stream->readUInt8(virtualKey) || !stream->readUInt8(modifiers))
    return false;
  categoryText = category.text();
  nameText = name.text();
  // The cast undoes the signed storage: 233 is written as -23 and becomes 233 again.
  setKey(UKeyCode(static_cast<uint8_t>(character), virtualKey, modifiers));
  return true;
}

bool GKeyCommand::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  CmCharString category;
  category = categoryText.text();
  CmCharString name;
  name = nameText.text();
  return category.writeTo(*stream) && name.writeTo(*stream) && stream->writeInt8(static_cast<int8_t>(key.character)) &&
         stream->writeUInt8(key.virtualKey) && stream->writeUInt8(key.modifiers);
}
