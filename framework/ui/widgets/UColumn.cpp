// UColumn: construction, the shown title and the stored forms.
#include "framework/ui/widgets/UColumn.h"

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/ITranslator.h"

// Holds one list column and converts it to and from two stored forms, a binary archive and named
// attributes. The name is the stored key and the shown title is derived from it, so the
// constructor with arguments and both loaders end in updateTitle(). A text given to setTitle() is
// not stored and gives way to the derived title on the next load.
CM_DEFINE_CLASS_VERSION(UColumn, CmObject, UColumn::kArchiveVersion)

UColumn::UColumn() = default;

// The title is built in the body because updateTitle() reads both the name and the flags, which
// the initializers must have set first.
UColumn::UColumn(int32_t width, const char* name, int32_t minimumWidth, bool translate)
    : width(width),
      minWidth(minimumWidth == -1 ? width : minimumWidth),
      name(name ? name : ""),
      flags(translate ? (kMovable | kVisible) : (kMovable | kVisible | kTitleUntranslated)) {
  updateTitle();
}

void UColumn::updateTitle() {
  if (isTitleUntranslated() || name.isEmpty()) {
    title = name;
    return;
  }
  // Without a translation the name itself is shown.
  const char* translated = ITranslator::get().translate(name.text());
  title = translated ? translated : name.text();
}

bool UColumn::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && s->writeInt32(width) && s->writeInt32(minWidth) && name.writeToArchive(archive) &&
         s->writeInt32(number) && s->writeUInt32(flags) && archive.getError() == 0;
}

// Values are read into locals first, so a read that fails before the assignments leaves the column
// as it was. The order must match storeToArchive().
bool UColumn::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  int32_t readWidth = 0, readMinWidth = 0, readNumber = 0;
  CmCharString readName;
  if (!s || !s->readInt32(readWidth) || !s->readInt32(readMinWidth) || !readName.readFromArchive(archive) ||
      !s->readInt32(readNumber))
    return false;
  // Version 0 carries the movable bit alone, so the other bits keep their present values: 0x13
  // with a stored false becomes 0x12.
  uint32_t readFlags = flags;
  if (archive.getVersion() == 0) {
    bool movable = false;
    if (!s->readBool(movable)) return false;
    readFlags = movable ? (readFlags | kMovable) : (readFlags & ~kMovable);
  } else if (!s->readUInt32(readFlags)) {
    return false;
  }
  width = readWidth;
  minWidth = readMinWidth;
  name = readName;
  number = readNumber;
  flags = readFlags;
  updateTitle();
  return archive.getError() == 0;
}

bool UColumn::storeAttributes(FAttributes& attributes) const {
  return attributes.setInt64("Width", width) && attributes.setInt64("MinWidth", minWidth) &&
         attributes.setInt64("Number", number) && attributes.setInt64("Flags", flags) &&
         attributes.setCmString("Name", name);
}

bool UColumn::loadAttributes(FAttributes& attributes) {
  if (!attributes.queryInt32("Width", width)) width = 100;
  if (!attributes.queryInt32("MinWidth", minWidth)) minWidth = 50;
  attributes.queryInt32("Number", number);
  attributes.queryUInt32("Flags", flags);
  CmStr readName;
  if (attributes.queryString("Name", readName)) name = readName;
  updateTitle();
  return true;
}
