// Binary node records: one pass per kind that either writes the node's fields or reads them back,
// so each record is spelled once for both directions.
//
// What the records leave out, as the compiled-skin cache has always stored them (nothing in this
// system reads skins back from that cache, so no user meets the difference): a template's
// "sizelimit" and "background-style"; every view's "focus"; a "for" beyond its variable; a
// "column" and "columns" beyond name and data; a "customitem"'s command, shortcut and
// alternative; an "optmenu"'s popup size; a "scrolldisplay"'s bitmap font; a "customview"'s
// spacing; a plain "view"'s style text; a "switch"'s offset; the attachment and title of "frame",
// "row" and "col"; a "customgroup"'s attachment; deferred size expressions (the records are taken
// after resolving).
#include "framework/ui/skin/UINodeRecords.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UICompiledSkin.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIViewNodes.h"

namespace {

using N = UIDescriptionNode;

// Reads or writes the fields handed to it; after the first failure it does nothing more.
class RecordIo {
 public:
  RecordIo(FStream& stream, bool reading) : stream(stream), reading(reading) {}
  bool ok() const { return good; }
  bool isReading() const { return reading; }

  void i32(int32_t& value) {
    if (good) good = reading ? stream.readInt32(value) : stream.writeInt32(value);
  }
  void i16(int32_t& value) {
    if (!good) return;
    int16_t small = static_cast<int16_t>(value);
    good = reading ? stream.readInt16(small) : stream.writeInt16(small);
    if (reading) value = small;
  }
  void i8(int32_t& value) {
    if (!good) return;
    int8_t small = static_cast<int8_t>(value);
    good = reading ? stream.readInt8(small) : stream.writeInt8(small);
    if (reading) value = small;
  }
  void zero() {
    int32_t reserved = 0;
    i32(reserved);
  }

  void text(std::string& value) {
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

  void color(UColor& value) {
    int32_t r = value.getRed(), g = value.getGreen(), b = value.getBlue();
    i16(r);
    i16(g);
    i16(b);
    if (reading && good)
      value = UColor(static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b));
  }
  void optionalColor(std::optional<UColor>& value) {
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
  void point(UPointCoords& value) {
    i32(value.x);
    i32(value.y);
  }
  void rect(URectCoords& value) {
    i32(value.left);
    i32(value.top);
    i32(value.right);
    i32(value.bottom);
  }
  void attributes(UIAttributes& value) {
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
  void image(UIBitmapNode& node) {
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

 private:
  FStream& stream;
  const bool reading;
  bool good = true;
};

void baseRecord(N& node, RecordIo& io) {
  std::string name = node.getName(), data = node.getData();
  io.text(name);
  io.text(data);
  if (io.isReading()) {
    node.setName(name.c_str());
    node.setData(data.c_str());
  }
}

void viewRecord(UIViewNode& view, RecordIo& io) {
  baseRecord(view, io);
  io.i32(view.position.x);
  io.i32(view.position.y);
  io.i32(view.width);
  io.i32(view.height);
  io.i32(view.attach);
  io.text(view.title);
  io.text(view.tip);
  io.text(view.cursor);
}

void bitmapRecord(UIBitmapNode& bitmap, RecordIo& io) {
  baseRecord(bitmap, io);
  io.text(bitmap.path);
  io.optionalColor(bitmap.mask);
  io.i16(bitmap.alpha);
  io.image(bitmap);
}

void textRecord(UITextNode& text, RecordIo& io) {
  viewRecord(text, io);
  io.i32(text.style);
  io.i32(text.just);
  io.optionalColor(text.bgColor);
  io.i32(text.displayWidth);
  io.text(text.units);
}

template <class Node>
Node& as(N& node) {
  return static_cast<Node&>(node);
}

void record(N& node, RecordIo& io) {
  switch (node.getKind()) {
    case N::kInfo:
      baseRecord(node, io);
      io.text(as<UIInfoNode>(node).value);
      return;
    case N::kRes:
    case N::kCursor:
      baseRecord(node, io);
      io.text(as<UIResNode>(node).path);
      return;
    case N::kBitmap:
      bitmapRecord(as<UIBitmapNode>(node), io);
      return;
    case N::kFilmStrip: {
      auto& strip = as<UIFilmStripNode>(node);
      bitmapRecord(strip, io);
      io.i32(strip.frameCount);
      io.i32(strip.defaultFrame);
      io.i32(strip.frameAlign);
      io.i32(strip.interval);
      return;
    }
    case N::kDBitmap: {
      auto& dynamic = as<UIDynamicBitmapNode>(node);
      bitmapRecord(dynamic, io);
      io.i32(dynamic.style);
      io.rect(dynamic.center);
      return;
    }
    case N::kThemeBitmap:
      bitmapRecord(as<UIThemeBitmapNode>(node), io);
      io.text(as<UIThemeBitmapNode>(node).group);
      return;
    case N::kSection:
      bitmapRecord(as<UISectionNode>(node), io);
      io.rect(as<UISectionNode>(node).rect);
      return;
    case N::kPreset:
      baseRecord(node, io);
      io.text(as<UIPresetNode>(node).path);
      io.i32(as<UIPresetNode>(node).flags);
      return;
    case N::kAnimation: {
      auto& animation = as<UIAnimationNode>(node);
      baseRecord(node, io);
      io.i16(animation.mode);
      // The film strip's name travels among the kept attributes, where the element had it.
      UIAttributes kept = animation.kept;
      if (!io.isReading()) kept.set("bitmap", animation.bitmap.c_str());
      io.attributes(kept);
      if (io.isReading()) {
        const char* bitmap = kept.find("bitmap");
        animation.bitmap = bitmap != nullptr ? bitmap : "";
        animation.kept.clear();
        for (int32_t i = 0; i < kept.count(); ++i)
          if (std::string(kept.nameAt(i)) != "bitmap") animation.kept.set(kept.nameAt(i), kept.valueAt(i));
      }
      return;
    }
    case N::kBitmapFont: {
      auto& font = as<UIBitmapFontNode>(node);
      baseRecord(node, io);
      io.text(font.bitmap);
      io.text(font.chars);
      io.i16(font.columns);
      io.i16(font.givenWidth);
      io.text(font.charWidth);
      return;
    }
    case N::kArea: {
      auto& area = as<UIAreaNode>(node);
      baseRecord(node, io);
      io.i32(area.attach);
      io.text(area.bitmap);
      io.point(area.offset);
      return;
    }
    case N::kColor:
      baseRecord(node, io);
      io.color(as<UIColorNode>(node).value);
      return;
    case N::kSize:
      baseRecord(node, io);
      io.i32(as<UISizeNode>(node).value);
      return;
    case N::kFont: {
      auto& font = as<UIFontNode>(node);
      baseRecord(node, io);
      io.text(font.face);
      io.i32(font.size);
      io.i16(font.style);
      int32_t mode = font.opaque ? 1 : 0;
      io.i16(mode);
      font.opaque = mode != 0;
      io.color(font.color);
      return;
    }
    case N::kScript: {
      auto& script = as<UIScriptNode>(node);
      baseRecord(node, io);
      std::string source = script.source;
      io.text(source);
      if (io.isReading()) script.setText(source.c_str());
      return;
    }
    case N::kDefine:
      baseRecord(node, io);
      io.i32(as<UIDefineNode>(node).value);
      return;
    case N::kCustomSettings: {
      auto& settings = as<UICustomSettingsNode>(node);
      baseRecord(node, io);
      io.i32(settings.style);
      io.text(settings.title);
      io.text(settings.category);
      return;
    }
    case N::kCustomItem: {
      auto& item = as<UICustomItemNode>(node);
      baseRecord(node, io);
      io.i32(item.style);
      io.text(item.title);
      io.text(item.group);
      io.text(item.condition);
      return;
    }
    case N::kCustomGroup:
      baseRecord(node, io);
      io.i32(as<UICustomGroupNode>(node).style);
      io.text(as<UICustomGroupNode>(node).parentName);
      return;
    case N::kFrame:
    case N::kRow:
    case N::kCol: {
      auto& frame = as<UIFrameNode>(node);
      baseRecord(node, io);
      io.i32(frame.width);
      io.i32(frame.height);
      io.i32(frame.margin);
      io.i32(frame.spacing);
      io.i32(frame.style);
      return;
    }
    case N::kView:
    case N::kButton:
    case N::kRadioButton:
    case N::kBitmapRadioButton:
    case N::kSizeHandle:
    case N::kCustomView:
      viewRecord(as<UIViewNode>(node), io);
      return;
    case N::kProgressBar:
      viewRecord(as<UIViewNode>(node), io);
      return;
    case N::kTemplate: {
      auto& tmpl = as<UITemplateNode>(node);
      viewRecord(tmpl, io);
      io.text(tmpl.background);
      io.text(tmpl.shape);
      io.i8(tmpl.buttons);
      io.i32(tmpl.style);
      io.text(tmpl.help);
      return;
    }
    case N::kControl: {
      auto& control = as<UIControlNode>(node);
      viewRecord(control, io);
      io.attributes(control.kept);
      if (io.isReading()) {
        const char* c = control.kept.find("class");
        control.hasClass = c != nullptr;
        control.className = c != nullptr ? c : "";
      }
      return;
    }
    case N::kAlign:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIAlignNode>(node).style);
      return;
    case N::kAlternative:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIAlternativeNode>(node).style);
      return;
    case N::kUpDownBox:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIUpDownBoxNode>(node).style);
      return;
    case N::kListBox:
    case N::kMatrix:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIListBoxNode>(node).style);
      return;
    case N::kHoverPad:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIHoverPadNode>(node).style);
      return;
    case N::kHelpButton:
      viewRecord(as<UIViewNode>(node), io);
      io.text(as<UIHelpButtonNode>(node).locator);
      return;
    case N::kSwitch: {
      auto& sw = as<UISwitchNode>(node);
      viewRecord(sw, io);
      io.i32(sw.style);
      io.i32(sw.just);
      io.text(sw.bitmap);
      io.text(sw.icon);
      io.text(sw.blink);
      std::string* events[] = {&sw.onMouseOver, &sw.onMouseOut, &sw.onMouseDown,
                               &sw.onMouseUp,   &sw.onSwitchOn, &sw.onSwitchOff};
      int32_t any = 0;
      for (std::string* event : events) any = any != 0 || !event->empty() ? 1 : 0;
      io.i32(any);
      if (any != 0)
        for (std::string* event : events) io.text(*event);
      return;
    }
    case N::kCheckBox:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UICheckBoxNode>(node).style);
      io.text(as<UICheckBoxNode>(node).bitmap);
      return;
    case N::kRadioGroup: {
      auto& group = as<UIRadioGroupNode>(node);
      viewRecord(group, io);
      io.i32(group.align);
      io.i32(group.spacing);
      io.i32(group.style);
      io.text(group.bitmaps);
      return;
    }
    case N::kScrollBar:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIScrollBarNode>(node).style);
      io.text(as<UIScrollBarNode>(node).bitmaps);
      return;
    case N::kSlider: {
      auto& slider = as<UISliderNode>(node);
      viewRecord(slider, io);
      io.i32(slider.style);
      io.text(slider.handle);
      io.text(slider.background);
      io.point(slider.offset);
      // The record always carries the colour; black stands for none.
      UColor strip = slider.stripColor.value_or(UColor());
      io.color(strip);
      if (io.isReading()) slider.stripColor = strip;
      return;
    }
    case N::kKnob: {
      auto& knob = as<UIKnobNode>(node);
      viewRecord(knob, io);
      io.i32(knob.style);
      io.text(knob.handle);
      io.text(knob.background);
      io.text(knob.bitmap);
      io.point(knob.offset);
      return;
    }
    case N::kText:
    case N::kEdit:
    case N::kValueBox:
    case N::kRationalBox:
    case N::kOptMenu:
    case N::kOptToggle:
      textRecord(as<UITextNode>(node), io);
      return;
    case N::kBitmapText:
      textRecord(as<UITextNode>(node), io);
      io.text(as<UITextNode>(node).bitmapFont);
      return;
    case N::kImage:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIImageNode>(node).style);
      io.text(as<UIImageNode>(node).bitmap);
      return;
    case N::kLabel:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UILabelNode>(node).style);
      io.i32(as<UILabelNode>(node).just);
      return;
    case N::kTextView:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UITextViewNode>(node).just);
      return;
    case N::kExpandable: {
      auto& expandable = as<UIExpandableNode>(node);
      viewRecord(expandable, io);
      io.i32(expandable.style);
      io.text(expandable.expandTemplate);
      io.text(expandable.id);
      return;
    }
    case N::kRowCol:
    case N::kRack: {
      auto& rows = as<UIRowColNode>(node);
      viewRecord(rows, io);
      io.zero();
      io.i32(rows.style);
      UPointCoords at{rows.spacing.left, rows.spacing.top}, extent{rows.spacing.right, rows.spacing.bottom};
      io.point(at);
      io.point(extent);
      rows.spacing.setCoords(at.x, at.y, extent.x, extent.y);
      io.i32((rows.style & UIRowColNode::kVertical) != 0 ? rows.rowHeight : rows.colWidth);
      return;
    }
    case N::kBitmapScale: {
      auto& scale = as<UIBitmapScaleNode>(node);
      viewRecord(scale, io);
      io.i32(scale.style);
      io.i32(scale.segmentSize);
      io.text(scale.maximum);
      io.text(scale.bitmap);
      io.text(scale.background);
      io.point(scale.offset);
      return;
    }
    case N::kBitmapDisplay:
      viewRecord(as<UIViewNode>(node), io);
      io.text(as<UIBitmapDisplayNode>(node).bitmap);
      return;
    case N::kDecor:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIDecorNode>(node).style);
      io.optionalColor(as<UIDecorNode>(node).bgColor);
      return;
    case N::kMultiPane:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UIMultiPaneNode>(node).style);
      io.i32(as<UIMultiPaneNode>(node).tabWidth);
      return;
    case N::kGraphics:
      viewRecord(as<UIViewNode>(node), io);
      io.text(as<UIGraphicsNode>(node).script);
      return;
    case N::kLink:
      viewRecord(as<UIViewNode>(node), io);
      io.text(as<UILinkNode>(node).href);
      return;
    case N::kScrollDisplay: {
      auto& display = as<UIScrollDisplayNode>(node);
      viewRecord(display, io);
      io.i32(display.step);
      io.i32(display.distance);
      io.i32(display.rate);
      io.text(display.modeval);
      return;
    }
    case N::kTextEditor:
    case N::kPathSelector:
      viewRecord(as<UIViewNode>(node), io);
      io.i32(as<UITextEditorNode>(node).style);
      io.optionalColor(as<UITextEditorNode>(node).bgColor);
      return;
    case N::kSeparated: {
      auto& separated = as<UISeparatedNode>(node);
      viewRecord(separated, io);
      io.i32(separated.style);
      io.i32(separated.minTopLeft);
      io.i32(separated.minBottomRight);
      io.text(separated.bitmap);
      return;
    }
    case N::kExtensible: {
      auto& extensible = as<UIExtensibleNode>(node);
      viewRecord(extensible, io);
      io.i32(extensible.style);
      io.text(extensible.base);
      io.text(extensible.extension);
      return;
    }
    default:
      baseRecord(node, io);
      return;
  }
}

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
  RecordIo io(stream, true);
  record(*this, io);
  return io.ok();
}

bool UIDescriptionNode::save(FStream& stream) const {
  RecordIo io(stream, false);
  record(const_cast<UIDescriptionNode&>(*this), io);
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
