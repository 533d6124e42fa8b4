// Binary node records: the record pass every node's field visitor writes into or reads from
// (each node lists its record's fields in UIViewNodes.cpp and UIResourceNodes.cpp, beside its
// XML attributes), and the framing of node trees.
//
// What the records leave out, as the compiled-skin cache has always stored them (nothing in this
// system reads skins back from that cache, so no user meets the difference): a template's
// "sizelimit" and "background-style"; every view's "focus"; a "for" beyond its variable; a
// "column" and "columns" beyond name and data; a "customitem"'s command, shortcut and
// alternative; an "optmenu"'s popup size; a "scrolldisplay"'s bitmap font; a "customview"'s
// spacing; a plain "view"'s style text; a "switch"'s offset; the attachment and title of "frame",
// "row" and "col"; a "customgroup"'s attachment; a "progressbar"'s style; a "slider"'s bitmap;
// an "include"'s condition; deferred size expressions (the records are taken after resolving).
#include "framework/ui/skin/UINodeRecords.h"

#include <algorithm>
#include <optional>
#include <string>

#include "framework/core/FStream.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UICompiledSkin.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UINodeFields.h"
#include "framework/ui/skin/UIResourceNodes.h"

// --- The record pass -------------------------------------------------------------------------

void UINodeRecordIo::i32(int32_t& value) {
  if (good) good = reading ? stream.readInt32(value) : stream.writeInt32(value);
}
void UINodeRecordIo::i16(int32_t& value) {
  if (!good) return;
  int16_t small = static_cast<int16_t>(value);
  good = reading ? stream.readInt16(small) : stream.writeInt16(small);
  if (reading) value = small;
}
void UINodeRecordIo::i8(int32_t& value) {
  if (!good) return;
  int8_t small = static_cast<int8_t>(value);
  good = reading ? stream.readInt8(small) : stream.writeInt8(small);
  if (reading) value = small;
}
void UINodeRecordIo::zero() {
  int32_t reserved = 0;
  i32(reserved);
}

void UINodeRecordIo::text(std::string& value) {
  if (!good) return;
  if (!reading) {
    good = stream.writeString(value.empty() ? nullptr : value.c_str());
    return;
  }
  int32_t length = 0;
  good = stream.readInt32(length) && length >= 0 && length <= node_records::kMaxString;
  value.clear();
  if (!good || length == 0) return;
  // The bytes are taken as they arrive, so a length that lies costs no more than the stream.
  char block[1024];
  std::string read;
  for (int32_t left = length; left > 0 && good;) {
    const int32_t want = std::min<int32_t>(left, static_cast<int32_t>(sizeof block));
    good = stream.read(block, want) == want;
    if (good) read.append(block, static_cast<size_t>(want));
    left -= want;
  }
  if (!good) return;
  read.pop_back();  // the terminating zero byte
  value.assign(read.c_str());
}

void UINodeRecordIo::color(UColor& value) {
  int32_t r = value.getRed(), g = value.getGreen(), b = value.getBlue();
  i16(r);
  i16(g);
  i16(b);
  if (reading && good)
    value = UColor(static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b));
}
void UINodeRecordIo::optionalColor(std::optional<UColor>& value) {
  int32_t present = value ? 1 : 0;
  i32(present);
  if (!good) return;
  if (present == 0) {
    if (reading) value.reset();
    return;
  }
  if (reading) value = UColor();
  color(*value);
}
void UINodeRecordIo::point(UPointCoords& value) {
  i32(value.x);
  i32(value.y);
}
void UINodeRecordIo::rect(URectCoords& value) {
  i32(value.left);
  i32(value.top);
  i32(value.right);
  i32(value.bottom);
}
void UINodeRecordIo::attributes(UIAttributes& value) {
  int32_t count = value.count();
  i32(count);
  if (!good) return;
  if (reading) {
    value.clear();
    good = count >= 0;
    // One pair at a time: the count is only how many to try.
    for (int32_t i = 0; i < count && good; ++i) {
      std::string key, entry;
      text(key);
      text(entry);
      if (good) value.set(key.c_str(), entry.c_str());
    }
    return;
  }
  for (int32_t i = 0; i < count && good; ++i) {
    std::string key = value.nameAt(i), entry = value.valueAt(i);
    text(key);
    text(entry);
  }
}

// "RBMP" and the pixels as a bitmap block, or 0 without a loaded DIB. A DIB below 16 bits is
// left to load from the skin's files: its block would not read back.
void UINodeRecordIo::image(UIBitmapNode& node) {
  if (!good) return;
  if (!reading) {
    auto* dib = node.loaded != nullptr && node.loaded->isKindOf("UDIBitmap") ? static_cast<UDIBitmap*>(node.loaded)
                                                                            : nullptr;
    if (dib == nullptr || dib->getPixels() == nullptr || dib->getDepth() < 16) {
      good = stream.writeInt32(0);
      return;
    }
    good = stream.writeInt32(node_records::kBitmapMagic) && writeBitmapBlock(stream, *dib, 0.0f);
    return;
  }
  int32_t marker = 0;
  good = stream.readInt32(marker) && (marker == 0 || marker == node_records::kBitmapMagic);
  if (!good || marker == 0) return;
  CmRef<UDIBitmap> dib(readBitmapBlock(stream));
  good = dib.get() != nullptr;
  if (!good) return;
  // The image is the loaded bitmap as it was written: its own alpha, -1 included, and its mask
  // colour. That mask was applied to the pixels when the image was first read, so only the key
  // is given back: applying it again would turn the pixels it cleared into opaque black.
  dib->setConstantAlpha(static_cast<int16_t>(node.alpha));
  if (node.mask) dib->UBitmap::setTransparentColor(*node.mask);
  node.setLoaded(dib.get());
}

namespace {

UIDescriptionNode* loadNode(FStream& stream, int32_t depth) {
  int32_t magic = 0;
  int32_t kind = 0;
  if (depth > node_records::kMaxDepth || !stream.readInt32(magic) || magic != node_records::kNodeMagic ||
      !stream.readInt32(kind))
    return nullptr;
  UIDescriptionNode* node = UIDescriptionNode::createNode(kind);
  if (node == nullptr) return nullptr;
  int32_t count = 0;
  if (!node->load(stream) || !stream.readInt32(count) || count < 0) {
    delete node;
    return nullptr;
  }
  int32_t read = 0;
  for (; read < count; ++read) {
    UIDescriptionNode* child = loadNode(stream, depth + 1);
    if (child == nullptr) break;
    node->addChild(child);
  }
  if (read != count) {
    delete node;
    return nullptr;
  }
  return node;
}
}  // namespace

bool UIDescriptionNode::load(FStream& stream) {
  UINodeRecordIo io(stream, true);
  UIFieldVisitor visitor(io);
  fields(visitor);
  return io.ok();
}

bool UIDescriptionNode::save(FStream& stream) const {
  UINodeRecordIo io(stream, false);
  UIFieldVisitor visitor(io);
  const_cast<UIDescriptionNode*>(this)->fields(visitor);
  return io.ok();
}

namespace node_records {

bool saveTree(const UIDescriptionNode& node, FStream& stream) {
  if (!stream.writeInt32(kNodeMagic) || !stream.writeInt32(node.getKind()) || !node.save(stream) ||
      !stream.writeInt32(node.countChildren()))
    return false;
  for (int32_t i = 0; i < node.countChildren(); ++i)
    if (!saveTree(*node.getChild(i), stream)) return false;
  return true;
}

UIDescriptionNode* loadTree(FStream& stream) { return loadNode(stream, 0); }

}  // namespace node_records
