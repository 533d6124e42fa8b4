// Binary node records: every kind written and read back, the exact bytes of a small tree, bitmap
// images in the records, what the records leave out, and damaged streams refused as a whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UINodeRecords.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "platform/ui/Window.h"

namespace {

std::vector<uint8_t> bytesOf(const UIDescriptionNode& node) {
  CmRef<FMemoryStream> out(new FMemoryStream());
  EXPECT_TRUE(node_records::saveTree(node, *out));
  return std::vector<uint8_t>(out->getBuffer(), out->getBuffer() + out->getSize());
}

std::unique_ptr<UIDescriptionNode> read(const std::vector<uint8_t>& bytes) {
  CmRef<FMemoryStream> in(new FMemoryStream(const_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size())));
  return std::unique_ptr<UIDescriptionNode>(node_records::loadTree(*in));
}

void put32(std::vector<uint8_t>& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void putText(std::vector<uint8_t>& out, const std::string& text) {
  if (text.empty()) {
    put32(out, 0);
    return;
  }
  put32(out, static_cast<int32_t>(text.size() + 1));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// One attribute list that gives every kind something other than its defaults to keep.
UIAttributes everyAttribute(int32_t kind) {
  UIAttributes a;
  const char* pairs[][2] = {
      {"name", "n"},          {"data", "d"},           {"path", "p.png"},       {"mask", "#FF0000"},
      {"alpha", "#40"},       {"framecount", "3"},     {"defaultframe", "1"},   {"interval", "50"},
      {"framealign", "horizontal"}, {"center", "1,2,3,4"}, {"group", "g"},      {"rect", "1,1,5,5"},
      {"flags", "temporary"}, {"mode", "repeat"},      {"bitmap", "b"},         {"chars", "ab"},
      {"charwidth", "a=5,"},  {"columns", "2"},        {"givenwidth", "3"},     {"offset", "4,5"},
      {"attach", "all"},      {"value", "7"},          {"face", "Helvetica"},   {"size", "1,2,30,20"},
      {"title", "T"},         {"tip", "tip"},          {"cursor", "beam"},      {"background", "bg"},
      {"handle", "h"},        {"just", "right"},       {"units", "dB"},         {"bgcolor", "#010203"},
      {"href", "x"},          {"script", "s"},         {"locator", "l"},        {"base", "b"},
      {"extension", "e"},     {"step", "2"},           {"distance", "3"},       {"rate", "4"},
      {"modeval", "m"},       {"icon", "i"},           {"blink", "k"},          {"onMouseover", "o"},
      {"bitmaps", "bb"},      {"spacing", "2"},        {"margin", "3"},         {"width", "11"},
      {"height", "12"},       {"class", "Knob"},       {"expandtemplate", "x"}, {"id", "i"},
      {"segmentsize", "2"},   {"maximum", "9"},        {"tabwidth", "30"},      {"category", "c"},
      {"condition", "cond"},  {"parent", "p"},         {"help", "h"},           {"shape", "s"},
      {"displaywidth", "5"},  {"stripcolor", "#0000FF"}, {"min-topleft", "20"}, {"min-bottomright", "21"},
      {"rowheight", "8"},     {"colwidth", "9"},       {"file", "f.xml"},       {"comment", "c"},
      {"variable", "v"},      {"bitmapfont", "bf"},    {"align", "2"},
  };
  for (const auto& pair : pairs) a.set(pair[0], pair[1]);
  // Style words differ by kind; unknown ones are ignored, so one text serves all.
  a.set("style", "vertical bold hrepeat extended fixed move edit");
  (void)kind;
  return a;
}
}  // namespace

TEST(NodeRecords, EveryKindReadsBackAsItWasWritten) {
  int32_t kinds = 0;
  for (int32_t kind = 0; kind < UIDescriptionNode::kKindCount; ++kind) {
    std::unique_ptr<UIDescriptionNode> node(UIDescriptionNode::createNode(kind));
    if (!node) continue;
    ++kinds;
    node->readAttributes(everyAttribute(kind));
    if (kind == UIDescriptionNode::kScript) node->setText("var x = 1;");
    node->addChild(UIDescriptionNode::createNode(UIDescriptionNode::kComment));
    const std::vector<uint8_t> written = bytesOf(*node);
    std::unique_ptr<UIDescriptionNode> back = read(written);
    ASSERT_TRUE(back) << UIDescriptionNode::tagOfKind(kind);
    EXPECT_EQ(back->getKind(), kind);
    EXPECT_EQ(back->countChildren(), 1);
    EXPECT_EQ(bytesOf(*back), written) << UIDescriptionNode::tagOfKind(kind);
    // What the element keeps as its name (a comment, a file, a condition, a variable) reads back too.
    EXPECT_EQ(back->getName(), node->getName()) << UIDescriptionNode::tagOfKind(kind);
    EXPECT_FALSE(back->getName().empty()) << UIDescriptionNode::tagOfKind(kind);
  }
  EXPECT_EQ(kinds, 89) << "every row with a creator";

  // The last two rows keep their own kinds.
  for (int32_t kind : {UIDescriptionNode::kSizeHandle, UIDescriptionNode::kHoverPad}) {
    std::unique_ptr<UIDescriptionNode> node(UIDescriptionNode::createNode(kind));
    std::unique_ptr<UIDescriptionNode> back = read(bytesOf(*node));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getKind(), kind);
    EXPECT_STREQ(back->getTagName(), kind == 90 ? "sizehandle" : "hoverpad");
  }
}

TEST(NodeRecords, ASmallTreeHasTheseBytes) {
  std::unique_ptr<UIDescriptionNode> definitions(UIDescriptionNode::createNode(UIDescriptionNode::kDefinitions));
  auto* define = static_cast<UIDefineNode*>(UIDescriptionNode::createNode(UIDescriptionNode::kDefine));
  define->setName("W");
  define->value = 40;
  definitions->addChild(define);
  std::vector<uint8_t> expected;
  put32(expected, 0x45444F4E);  // "NODE"
  put32(expected, 29);
  putText(expected, "");
  putText(expected, "");
  put32(expected, 1);
  put32(expected, 0x45444F4E);
  put32(expected, 30);
  putText(expected, "W");
  putText(expected, "");
  put32(expected, 40);
  put32(expected, 0);
  EXPECT_EQ(bytesOf(*definitions), expected);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected.data()), 4), "NODE");
}

// Bitmaps take their pixel memory from the window layer.
class NodeRecordsWithBitmaps : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless)); }
  void TearDown() override { plat::ui::shutdown(); }
};

TEST_F(NodeRecordsWithBitmaps, ALoadedBitmapTravelsWithItsRecord) {
  std::unique_ptr<UIBitmapNode> bitmap(static_cast<UIBitmapNode*>(UIDescriptionNode::createNode(UIDescriptionNode::kBitmap)));
  bitmap->setName("b");
  bitmap->path = "b.bmp";
  bitmap->alpha = 0x40;
  const std::vector<uint8_t> unloaded = bytesOf(*bitmap);
  // The record ends with the image marker 0 and then the child count 0.
  ASSERT_GE(unloaded.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(unloaded.end() - 8, unloaded.end()), std::vector<uint8_t>(8, 0));

  CmRef<UDIBitmap> image(new UDIBitmap(UPointCoords{3, 2}, 24, nullptr));
  ASSERT_NE(image->getPixels(), nullptr);
  ASSERT_EQ(image->getDepth(), 24);
  bitmap->setLoaded(image.get());
  const std::vector<uint8_t> loaded = bytesOf(*bitmap);
  const std::string text(loaded.begin(), loaded.end());
  EXPECT_NE(text.find("RBMP"), std::string::npos);
  EXPECT_GT(loaded.size(), unloaded.size() + 6 * 3);
  std::unique_ptr<UIDescriptionNode> back = read(loaded);
  ASSERT_TRUE(back);
  auto* again = static_cast<UIBitmapNode*>(back.get());
  ASSERT_NE(again->loaded, nullptr);
  ASSERT_TRUE(again->loaded->isKindOf("UDIBitmap"));
  auto* dib = static_cast<UDIBitmap*>(again->loaded);
  EXPECT_EQ(dib->getWidth(), 3);
  EXPECT_EQ(dib->getHeight(), 2);
  EXPECT_EQ(dib->getConstantAlpha(), 0x40);
  EXPECT_EQ(bytesOf(*back), loaded);
}

TEST(NodeRecords, AForKeepsOnlyItsVariable) {
  std::unique_ptr<UIForNode> loop(static_cast<UIForNode*>(UIDescriptionNode::createNode(UIDescriptionNode::kFor)));
  UIAttributes attributes;
  attributes.set("variable", "i");
  attributes.set("range", "1,5");
  attributes.set("step", "2");
  attributes.set("condition", "c");
  loop->readAttributes(attributes);
  ASSERT_EQ(loop->step, 2);
  std::unique_ptr<UIDescriptionNode> back = read(bytesOf(*loop));
  ASSERT_TRUE(back);
  auto* again = static_cast<UIForNode*>(back.get());
  EXPECT_EQ(again->getName(), "i");
  EXPECT_EQ(again->step, 1);
  EXPECT_EQ(again->range.y, 0);
  EXPECT_TRUE(again->condition.empty());
}

TEST(NodeRecords, DamagedStreamsAreRefusedAsAWhole) {
  std::unique_ptr<UIDescriptionNode> section(UIDescriptionNode::createNode(UIDescriptionNode::kDefinitions));
  auto* define = UIDescriptionNode::createNode(UIDescriptionNode::kDefine);
  define->setName("W");
  section->addChild(define);
  const std::vector<uint8_t> good = bytesOf(*section);
  ASSERT_TRUE(read(good));

  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[0] ^= 1;
  std::vector<uint8_t> childMagic = good;
  childMagic[4 + 4 + 4 + 4 + 4] ^= 1;  // the child's magic, after the section's record and count
  std::vector<uint8_t> unknownKind = good;
  unknownKind[4] = 16;  // "fontresource" makes no node
  std::vector<uint8_t> outsideTable = good;
  outsideTable[4] = 92;
  const std::vector<uint8_t> shortStream(good.begin(), good.end() - 1);
  std::vector<uint8_t> moreChildren = good;
  moreChildren[4 + 4 + 4 + 4] = 2;  // two children counted, one follows
  std::vector<uint8_t> longString;
  put32(longString, 0x45444F4E);
  put32(longString, 29);
  put32(longString, 50001);
  longString.insert(longString.end(), 50001, 'x');
  longString.back() = 0;
  put32(longString, 0);
  put32(longString, 0);
  std::vector<uint8_t> justRight;
  put32(justRight, 0x45444F4E);
  put32(justRight, 29);
  put32(justRight, 50000);
  justRight.insert(justRight.end(), 50000, 'x');
  justRight.back() = 0;
  put32(justRight, 0);
  put32(justRight, 0);
  std::vector<uint8_t> lyingLength;
  put32(lyingLength, 0x45444F4E);
  put32(lyingLength, 29);
  put32(lyingLength, 40000);  // and the stream ends
  const struct {
    const char* what;
    const std::vector<uint8_t>& bytes;
  } cases[] = {{"wrong magic", wrongMagic},         {"a child's wrong magic", childMagic},
               {"a kind without a creator", unknownKind}, {"a kind outside the table", outsideTable},
               {"a short stream", shortStream},      {"a short child count", moreChildren},
               {"a 50001-byte string", longString},  {"a length beyond the stream", lyingLength}};
  for (const auto& c : cases) EXPECT_FALSE(read(c.bytes)) << c.what;
  EXPECT_TRUE(read(justRight)) << "50000 bytes are allowed";

  // Nesting deeper than a cache can hold is refused before it exhausts the stack.
  std::vector<uint8_t> deep;
  for (int i = 0; i < 1000; ++i) {
    put32(deep, 0x45444F4E);
    put32(deep, 45);
    for (int k = 0; k < 2; ++k) put32(deep, 0);
    for (int k = 0; k < 5; ++k) put32(deep, 0);
    for (int k = 0; k < 3; ++k) put32(deep, 0);
    put32(deep, 1);
  }
  EXPECT_FALSE(read(deep));
}

// A tree written by the records as they stood before their fields were listed once for both
// forms: one node of every kind read from the attributes of `everyAttribute` (with "spacing"
// "1,2,3,4", "color" "#102030", "onSwitchoff" "f", "align" "horiz" and "buttons" "ok" as well),
// under a plain root, then two 32-bit bitmaps of 2 x 1 pixels with their images: "soft" with its
// own per-pixel alpha and no constant alpha, "keyed" with the constant alpha 0x40 and the mask
// red applied. Stored caches hold exactly these bytes, so they must keep reading.
class TodaysRecords : public NodeRecordsWithBitmaps {
 protected:
  void SetUp() override {
    NodeRecordsWithBitmaps::SetUp();
    FILE* file = std::fopen(SKIN_TEST_DATA "/today.records", "rb");
    ASSERT_NE(file, nullptr);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    tree = read(bytes);
    ASSERT_TRUE(tree);
  }
  void TearDown() override {
    tree.reset();
    NodeRecordsWithBitmaps::TearDown();
  }
  template <class Node>
  Node& child(int32_t kind) {
    for (int32_t i = 0; i < tree->countChildren(); ++i)
      if (tree->getChild(i)->getKind() == kind) return *static_cast<Node*>(tree->getChild(i));
    ADD_FAILURE() << "no " << UIDescriptionNode::tagOfKind(kind);
    return *static_cast<Node*>(tree->getChild(0));
  }
  UIBitmapNode& bitmapNamed(const char* name) {
    UIDescriptionNode* found = tree->findChild(name, UIDescriptionNode::kBitmap, false);
    EXPECT_NE(found, nullptr) << name;
    return *static_cast<UIBitmapNode*>(found);
  }

  std::vector<uint8_t> bytes;
  std::unique_ptr<UIDescriptionNode> tree;
};

TEST_F(TodaysRecords, ReadBackAndWriteTheSameBytes) {
  EXPECT_EQ(tree->getName(), "today");
  EXPECT_EQ(tree->countChildren(), 89 + 2);
  EXPECT_EQ(bytesOf(*tree), bytes);
  // Some of the values the records carry, one per encoding.
  EXPECT_EQ(child<UIFilmStripNode>(UIDescriptionNode::kFilmStrip).interval, 50);
  EXPECT_EQ(child<UIFilmStripNode>(UIDescriptionNode::kFilmStrip).frameAlign, 1);
  EXPECT_EQ(child<UIBitmapFontNode>(UIDescriptionNode::kBitmapFont).charWidth, "a=5,");
  EXPECT_EQ(child<UIBitmapFontNode>(UIDescriptionNode::kBitmapFont).givenWidth, 3);
  EXPECT_EQ(child<UIAreaNode>(UIDescriptionNode::kArea).offset.y, 5);
  EXPECT_EQ(child<UIColorNode>(UIDescriptionNode::kColor).value.toRgb(), 0u) << "\"value\" 7 is no colour";
  EXPECT_EQ(child<UIFontNode>(UIDescriptionNode::kFont).color.toRgb(), 0x102030u);
  EXPECT_EQ(child<UIRadioGroupNode>(UIDescriptionNode::kRadioGroup).align, 2);
  EXPECT_EQ(child<UIRadioGroupNode>(UIDescriptionNode::kRadioGroup).bitmaps, "bb");
  EXPECT_EQ(child<UISwitchNode>(UIDescriptionNode::kSwitch).onSwitchOff, "f");
  EXPECT_EQ(child<UIKnobNode>(UIDescriptionNode::kKnob).bitmap, "b");
  EXPECT_EQ(child<UITemplateNode>(UIDescriptionNode::kTemplate).buttons, 1);
  EXPECT_EQ(child<UIRowColNode>(UIDescriptionNode::kRowCol).spacing.bottom, 4);
  EXPECT_EQ(child<UITextNode>(UIDescriptionNode::kText).units, "dB");
  EXPECT_EQ(child<UIControlNode>(UIDescriptionNode::kControl).getClass(), "Knob");
  EXPECT_EQ(child<UIScriptNode>(UIDescriptionNode::kScript).source, "var x = 1;");
}

TEST_F(TodaysRecords, ThirtyTwoBitImagesKeepTheirAlpha) {
  const struct {
    const char* name;
    int16_t constantAlpha;
    bool keyed;
    uint8_t pixels[8];  // blue, green, red, alpha
  } cases[] = {
      // Without a constant alpha the image draws as the skin's file made it.
      {"soft", -1, false, {0x10, 0x20, 0x30, 0x80, 0x00, 0x00, 0xFF, 0xFF}},
      // The mask was applied when the image was first read: the red pixel is transparent, and a
      // second pass must not make it opaque black.
      {"keyed", 0x40, true, {0x10, 0x20, 0x30, 0xFF, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    UIBitmapNode& node = bitmapNamed(c.name);
    ASSERT_NE(node.loaded, nullptr) << c.name;
    auto* dib = static_cast<UDIBitmap*>(node.loaded);
    EXPECT_EQ(dib->getConstantAlpha(), c.constantAlpha) << c.name;
    EXPECT_EQ(dib->getTransparentColor() != nullptr, c.keyed) << c.name;
    if (c.keyed && dib->getTransparentColor()) {
      EXPECT_EQ(dib->getTransparentColor()->toRgb(), 0xFF0000u);
    }
    ASSERT_EQ(dib->getDepth(), 32);
    EXPECT_EQ(std::vector<uint8_t>(dib->getPixels(), dib->getPixels() + 8), std::vector<uint8_t>(c.pixels, c.pixels + 8))
        << c.name;
  }
}

namespace {

// Every attribute of `everyAttribute` and those it leaves at their defaults.
UIAttributes richAttributes(int32_t kind) {
  UIAttributes a = everyAttribute(kind);
  const char* more[][2] = {
      {"spacing", "1,2,3,4"}, {"color", "#102030"}, {"onSwitchoff", "f"},   {"align", "horiz"},
      {"buttons", "ok"},      {"focus", "no"},      {"sizelimit", "1,2,3,4"}, {"background-style", "scale"},
      {"popup-size", "1,2,3,4"}, {"command", "cmd"}, {"alternative", "alt"}, {"shortcut", "Ctrl+A"},
      {"range", "1,4"},       {"minwidth", "4"},    {"value", "#0A0B0C"},
  };
  for (const auto& pair : more) a.set(pair[0], pair[1]);
  // A "size" element's value is an integer, a "define"'s too; a colour's is a colour.
  if (kind == UIDescriptionNode::kSize || kind == UIDescriptionNode::kDefine) a.set("value", "7");
  return a;
}

std::map<std::string, std::string> xmlOf(const UIDescriptionNode& node) {
  UIAttributes written;
  node.writeAttributes(written);
  std::map<std::string, std::string> out;
  for (int32_t i = 0; i < written.count(); ++i) out[written.nameAt(i)] = written.valueAt(i);
  return out;
}

// The attributes a kind's record leaves out (beside every view's "focus").
std::set<std::string> notInTheRecord(int32_t kind) {
  using N = UIDescriptionNode;
  switch (kind) {
    case N::kInclude:
    case N::kTranslations: return {"condition"};
    case N::kCustomItem: return {"command", "alternative", "shortcut"};
    case N::kCustomGroup: return {"attach"};
    case N::kFrame:
    case N::kRow:
    case N::kCol: return {"attach", "title"};
    case N::kFor: return {"range", "offset", "step", "condition", "style"};
    case N::kColumns: return {"style"};
    case N::kColumn: return {"title", "just", "width", "minwidth", "style"};
    case N::kView: return {"style"};
    case N::kTemplate: return {"background-style", "sizelimit"};
    case N::kSwitch: return {"offset"};
    case N::kSlider: return {"bitmap"};
    case N::kOptMenu: return {"popup-size"};
    case N::kProgressBar: return {"style"};
    case N::kScrollDisplay: return {"bitmapfont"};
    case N::kCustomView: return {"spacing"};
    default: return {};
  }
}

}  // namespace

TEST(NodeFields, EveryKindsXmlReadsBackIntoTheSameNode) {
  for (int32_t kind = 0; kind < UIDescriptionNode::kKindCount; ++kind) {
    std::unique_ptr<UIDescriptionNode> node(UIDescriptionNode::createNode(kind));
    if (!node) continue;
    node->readAttributes(richAttributes(kind));
    const std::map<std::string, std::string> written = xmlOf(*node);
    // In the order written: the kinds that keep every attribute keep it in order.
    UIAttributes again;
    node->writeAttributes(again);
    std::unique_ptr<UIDescriptionNode> back(UIDescriptionNode::createNode(kind));
    back->readAttributes(again);
    const char* tag = UIDescriptionNode::tagOfKind(kind);
    EXPECT_EQ(xmlOf(*back), written) << tag;
    // Both forms list the same fields: what XML kept makes the same record.
    EXPECT_EQ(bytesOf(*back), bytesOf(*node)) << tag;
  }
}

TEST(NodeFields, EveryKindsRecordKeepsEveryAttributeItLists) {
  for (int32_t kind = 0; kind < UIDescriptionNode::kKindCount; ++kind) {
    std::unique_ptr<UIDescriptionNode> node(UIDescriptionNode::createNode(kind));
    if (!node) continue;
    node->readAttributes(richAttributes(kind));
    std::unique_ptr<UIDescriptionNode> back = read(bytesOf(*node));
    ASSERT_TRUE(back);
    const char* tag = UIDescriptionNode::tagOfKind(kind);
    std::set<std::string> left = notInTheRecord(kind);
    if (node->isKind(UIDescriptionNode::kView)) left.insert("focus");
    std::map<std::string, std::string> want = xmlOf(*node), got = xmlOf(*back);
    for (const std::string& name : left) {
      want.erase(name);
      got.erase(name);
    }
    EXPECT_EQ(got, want) << tag;
    // And what the table says is left out is really kept by XML alone.
    for (const std::string& name : notInTheRecord(kind)) {
      UIAttributes one;
      one.set(name.c_str(), richAttributes(kind).find(name.c_str()));
      std::unique_ptr<UIDescriptionNode> plain(UIDescriptionNode::createNode(kind));
      plain->readAttributes(UIAttributes());
      std::unique_ptr<UIDescriptionNode> given(UIDescriptionNode::createNode(kind));
      given->readAttributes(one);
      EXPECT_EQ(bytesOf(*given), bytesOf(*plain)) << tag << " " << name;
    }
  }
}
