// UPen: assignment and the archive form.
#include "framework/ui/graphics/UPen.h"

#include "framework/core/FBinaryArchive.h"

CM_DEFINE_CLASS(UPen, CmObject)

UPen& UPen::assign(const UPen& other) {
  mode = other.mode;
  style = other.style;
  width = other.width;
  color = other.color;
  scale = other.scale;
  flag = other.flag;
  return *this;
}

// The order of the fields must match loadFromArchive(). The first write that fails stops the
// chain, so nothing after it is written.
bool UPen::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && color.storeToArchive(archive) && s->writeInt16(mode) && s->writeInt16(style) && s->writeInt32(width) &&
         s->writeFloat(scale) && s->writeInt16(flag ? 1 : 0) && archive.getError() == 0;
}

bool UPen::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  // Everything is read into a temporary pen first: a read that fails returns before assign(), and
  // this pen keeps its old values instead of a mixture.
  UPen read;
  int16_t flagWord = 0;
  if (!s || !read.color.loadFromArchive(archive) || !s->readInt16(read.mode) || !s->readInt16(read.style) ||
      !s->readInt32(read.width) || !s->readFloat(read.scale) || !s->readInt16(flagWord))
    return false;
  read.flag = flagWord != 0;
  assign(read);
  return archive.getError() == 0;
}
