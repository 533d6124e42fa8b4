// The XML attribute document: exact text, ids and deferral, reading back, hostile input and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/persistence/FXmlInstance.h"
#include "framework/persistence/FXmlReference.h"
#include "framework/runtime/FDefaultsDocument.h"
#include "framework/runtime/FMemoryStream.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

// A small stored object: one integer, and optionally another object it points at.
class XmlArchiveThing : public CmObject {
 public:
  CM_DECLARE_CLASS(XmlArchiveThing, CmObject)

  XmlArchiveThing() = default;
  // With refuse set, storing fails on purpose, which lets the tests break off a write at a chosen
  // object.
  explicit XmlArchiveThing(int64_t value, bool refuse = false) : value(value), refuse(refuse) {}
  XmlArchiveThing(const XmlArchiveThing&) = default;

  // The refusal comes before anything is set, so a refusing object leaves the attributes
  // untouched.
  bool storeAttributes(FAttributes& attributes) const override {
    if (refuse) return false;
    attributes.setInt64("v", value);
    return true;
  }
  // The result depends on v alone. A partner that cannot be had is no error and merely leaves
  // partnerFound false.
  bool loadAttributes(FAttributes& attributes) override {
    // Asking for a partner reaches the placeholder machinery while this object is being made.
    if (CmObject* partner = attributes.getObject("partner")) {
      partnerFound = true;
      // getObject hands out a reference of its own, which has to be given back here. Keeping it
      // could tie two objects that point at each other together for good.
      partner->release();
    }
    return attributes.queryInt64("v", value);
  }

  int64_t value = 0;
  bool refuse = false;
  // Set while loading and not stored, so it tells a test whether the partner could be reached at
  // that moment.
  bool partnerFound = false;
};
CM_DEFINE_CLASS(XmlArchiveThing, CmObject)

namespace {

// Returns whatever reached the stream, even after a failed write, so that a test can compare
// partial output. Success is reported separately through ok, which may be null.
std::string written(const FAttributes& set, const char* root = "R", bool* ok = nullptr) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  FXmlArchive archive(stream.get(), FXmlArchive::kWriting);
  const bool result = archive.writeDocument(root, set);
  if (ok) *ok = result;
  return std::string(reinterpret_cast<const char*>(stream->getBuffer()), static_cast<size_t>(stream->getSize()));
}

bool readText(const std::string& text, FAttributes& set, const char* root = "R") {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  stream->write(text.data(), static_cast<int64_t>(text.size()));
  // Writing leaves the position behind the last byte, so without this the reader would find an
  // empty rest.
  stream->rewind();
  FXmlArchive archive(stream.get(), FXmlArchive::kReading);
  return archive.readDocument(root, set);
}

// Lines joined with CR LF, each indented by three spaces per level given as a leading count.
std::string lines(std::initializer_list<std::pair<int, std::string>> body) {
  std::string out;
  // For example, {2, "x"} becomes six spaces, x, CR and LF.
  for (const auto& [depth, text] : body) out += std::string(static_cast<size_t>(depth) * 3, ' ') + text + "\r\n";
  return out;
}

// The parent takes over the only reference, so the returned pointer is borrowed and good for
// filling the set only while the parent keeps it.
FAttributes* newMember(FAttributes& parent, const char* name) {
  auto* nested = new FAttributes;
  parent.setObject(name, nested, FAttributes::kOwned);
  return nested;
}

// A naive structural comparison: same names, kinds and values, in order; placeholders compare by
// the objects they make.
::testing::AssertionResult sameSet(const FAttributes& a, const FAttributes& b, const std::string& where = "") {
  // Equal counts are checked first because the loop uses one index for both sets.
  if (a.countAttributes() != b.countAttributes())
    return ::testing::AssertionFailure() << where << ": " << a.countAttributes() << " vs " << b.countAttributes();
  for (int32_t i = 0; i < a.countAttributes(); ++i) {
    const FStringIDAttribute* x = a.attributeAt(i);
    const FStringIDAttribute* y = b.attributeAt(i);
    // The path grows with each nested set, so a difference in inner under member is reported as
    // "/member/inner".
    const std::string at = where + "/" + x->getName().text();
    if (std::string(x->getName().text()) != y->getName().text())
      return ::testing::AssertionFailure() << at << " name " << y->getName().text();
    if (x->kind() != y->kind()) return ::testing::AssertionFailure() << at << " kind";
    switch (x->kind()) {
      case FAttributeValue::kInt64:
        if (x->getInt64() != y->getInt64()) return ::testing::AssertionFailure() << at << " int";
        break;
      case FAttributeValue::kDouble:
        // Compared exactly, without a tolerance, so the written digits must be enough to give back
        // the same double.
        if (x->getFloat() != y->getFloat()) return ::testing::AssertionFailure() << at << " double";
        break;
      case FAttributeValue::kText:
        if (std::string(x->getString()) != y->getString()) return ::testing::AssertionFailure() << at << " text";
        break;
      default: break;
    }
    // The simple kinds have been settled by the switch. What follows looks into objects, choosing
    // the comparison by the class of the left one.
    if (x->kind() != FAttributeValue::kObject) continue;
    // These pointers are borrowed from the attributes and are not released, unlike the ones
    // fetched by name in the last branch.
    CmObject* p = x->getObject();
    CmObject* q = y->getObject();
    if (p->isKindOf("FAttributes")) {
      auto r = sameSet(*static_cast<FAttributes*>(p), *static_cast<FAttributes*>(q), at);
      if (!r) return r;
    } else if (a.getBinarySize(x->getName().text()) > 0 || p->isKindOf("CmBuffer")) {
      const int32_t size = a.getBinarySize(x->getName().text());
      if (size != b.getBinarySize(x->getName().text()) ||
          std::memcmp(a.getBinaryData(x->getName().text()), b.getBinaryData(x->getName().text()),
                      static_cast<size_t>(size)) != 0)
        return ::testing::AssertionFailure() << at << " bytes";
    } else if (p->isKindOf("FIntList")) {
      auto* l = static_cast<FIntList*>(p);
      auto* m = static_cast<FIntList*>(q);
      if (l->getCount() != m->getCount()) return ::testing::AssertionFailure() << at << " count";
      for (int32_t k = 0; k < l->getCount(); ++k)
        if (l->at(k) != m->at(k)) return ::testing::AssertionFailure() << at << " item";
    } else if (p->isKindOf("FFloatList")) {
      auto* l = static_cast<FFloatList*>(p);
      auto* m = static_cast<FFloatList*>(q);
      if (l->getCount() != m->getCount()) return ::testing::AssertionFailure() << at << " count";
      for (int32_t k = 0; k < l->getCount(); ++k)
        if (l->at(k) != m->at(k)) return ::testing::AssertionFailure() << at << " item";
    } else if (p->isKindOf("FObjectList")) {
      auto* l = static_cast<FObjectList*>(p);
      auto* m = static_cast<FObjectList*>(q);
      if (l->getCount() != m->getCount()) return ::testing::AssertionFailure() << at << " count";
      for (int32_t k = 0; k < l->getCount(); ++k) {
        // The two lists hold different things: the original has the objects themselves, the one
        // read back has placeholders that make their object when asked. An item that is no
        // placeholder gives null and counts as a difference.
        IXmlObject* placeholder = IXmlObject::of(m->at(k));
        auto* left = dynamic_cast<XmlArchiveThing*>(l->at(k));
        auto* right = placeholder ? dynamic_cast<XmlArchiveThing*>(placeholder->getObject()) : nullptr;
        if (!left || !right || left->value != right->value)
          return ::testing::AssertionFailure() << at << " item";
      }
    } else if (p->isKindOf("FStringList")) {
      auto* l = static_cast<FStringList*>(p);
      auto* m = static_cast<FStringList*>(q);
      if (l->getCount() != m->getCount()) return ::testing::AssertionFailure() << at << " count";
      for (int32_t k = 0; k < l->getCount(); ++k)
        if (std::string(l->at(k)) != m->at(k)) return ::testing::AssertionFailure() << at << " item";
    } else if (p->isKindOf("FSubList")) {
      auto* l = static_cast<FSubList*>(p);
      auto* m = static_cast<FSubList*>(q);
      if (l->getCount() != m->getCount()) return ::testing::AssertionFailure() << at << " count";
      for (int32_t k = 0; k < l->getCount(); ++k) {
        // The brackets mark a step into a list, so an entry k in the list sets is reported as
        // "/sets[]/k".
        auto r = sameSet(*l->at(k), *m->at(k), at + "[]");
        if (!r) return r;
      }
    } else {
      // Fetching by name and class works for a real object as well as for a placeholder, so both
      // sides can be treated alike here.
      CmObject* left = a.getObject(x->getName().text(), "XmlArchiveThing");
      CmObject* right = b.getObject(y->getName().text(), "XmlArchiveThing");
      // The verdict is taken before the references are given back, and a null on either side makes
      // it false.
      const bool same = left && right && static_cast<XmlArchiveThing*>(left)->value ==
                                             static_cast<XmlArchiveThing*>(right)->value;
      cmRelease(left);
      cmRelease(right);
      if (!same) return ::testing::AssertionFailure() << at << " object";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Fixes the exact layout: three spaces per level, CR LF after each line including the last, and
// the less-than sign escaped.
TEST(FXmlArchive, DocumentForTwoEntriesIsExact) {
  CmRef<FAttributes> set(new FAttributes);
  set->setInt64("a", 5);
  set->setString("b", "x<y");
  bool ok = false;
  EXPECT_EQ(written(*set, "R", &ok),
            "<R>\r\n   <int name=\"a\" value=\"5\"/>\r\n   <string name=\"b\" value=\"x&lt;y\"/>\r\n</R>\r\n");
  EXPECT_TRUE(ok);
}

TEST(FXmlArchive, NumbersBlocksAndEmptyLists) {
  CmRef<FAttributes> set(new FAttributes);
  set->setDouble("half", 0.5);
  set->setDouble("three", 3.0);
  // The lowest 64-bit value has no positive counterpart, so a writer that negated it before
  // printing the digits would overflow.
  set->setInt64("low", INT64_MIN);
  // One byte more than fits on a line of 32, so the expected text needs a second line with a
  // single byte. The values start at A0, A7, AE and wrap past FF at index 14, which gives 02 and
  // tests the leading zero.
  uint8_t bytes[33];
  for (int i = 0; i < 33; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 0xA0);
  set->setBinary("block", bytes, 33, true);
  set->setBinary("none", bytes, 0, false);
  // Neither this empty list nor the raw pointer below appears in the expected text: both are left
  // out, and writing goes on. The zero-length block above does appear, as an element without
  // lines.
  set->setObject("empty", new FIntList, FAttributes::kOwned);
  set->setPointer("raw", bytes);
  std::string hex1, hex2;
  char pair[3];
  for (int i = 0; i < 33; ++i) {
    // Two uppercase digits and the closing zero fill the three characters exactly.
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    (i < 32 ? hex1 : hex2) += pair;
  }
  // The data lines of a block are indented by two tabs while the elements around them use spaces,
  // which is why they are not built with lines().
  EXPECT_EQ(written(*set), lines({{0, "<R>"},
                                  {1, "<float name=\"half\" value=\"0.5\"/>"},
                                  {1, "<float name=\"three\" value=\"3\"/>"},
                                  {1, "<int name=\"low\" value=\"-9223372036854775808\"/>"},
                                  {1, "<bin name=\"block\">"}}) +
                               "\t\t" + hex1 + "\r\n\t\t" + hex2 + "\r\n" +
                               lines({{1, "</bin>"}, {1, "<bin name=\"none\">"}, {1, "</bin>"}, {0, "</R>"}}));
}

TEST(FXmlArchive, SharedObjectIsWrittenOnceThenById) {
  CmRef<FAttributes> set(new FAttributes);
  XmlArchiveThing* thing = new XmlArchiveThing(7);
  // The reference from new passes to the set with this entry. The second entry is marked as
  // shared, so no addRef is needed for it.
  set->setObject("first", thing, FAttributes::kOwned);
  set->setObject("second", thing, FAttributes::kShared);
  const std::string text = written(*set);
  // The first occurrence carries the class and the content, the second nothing but the name and
  // the id.
  EXPECT_EQ(text, lines({{0, "<R>"},
                         {1, "<obj class=\"XmlArchiveThing\" name=\"first\" ID=\"1\">"},
                         {2, "<int name=\"v\" value=\"7\"/>"},
                         {1, "</obj>"},
                         {1, "<obj name=\"second\" ID=\"1\"/>"},
                         {0, "</R>"}}));
  CmRef<FAttributes> back(new FAttributes);
  ASSERT_TRUE(readText(text, *back));
  CmObject* first = back->getObject("first", "XmlArchiveThing");
  CmObject* second = back->getObject("second", "XmlArchiveThing");
  ASSERT_NE(first, nullptr);
  // Equal pointers matter here: two separate objects that both hold 7 would mean that the sharing
  // was lost.
  EXPECT_EQ(first, second);
  EXPECT_EQ(static_cast<XmlArchiveThing*>(first)->value, 7);
  cmRelease(first);
  cmRelease(second);
}

TEST(FXmlArchive, ObjectsAtDepthEightAreDeferred) {
  // The two counts lie on either side of the limit. Six members put the object on level seven,
  // where it is written in place; seven put it on level eight, where just its id is written.
  for (int members : {6, 7}) {
    CmRef<FAttributes> set(new FAttributes);
    FAttributes* inner = set.get();
    std::string path;
    for (int i = 0; i < members; ++i) inner = newMember(*inner, "m");
    inner->setObject("o", new XmlArchiveThing(3), FAttributes::kOwned);
    // Added to the outermost set so that it follows the nested members, which shows that a
    // deferred object comes after all of the main content.
    set->setInt64("after", 1);
    const std::string text = written(*set);

    std::string expected = "<R>\r\n";
    for (int i = 0; i < members; ++i) expected += std::string(static_cast<size_t>(i + 1) * 3, ' ') + "<member name=\"m\">\r\n";
    // Indentation of the object: 21 spaces for six members, 24 for seven.
    const size_t depth = static_cast<size_t>(members + 1) * 3;
    if (members == 6) {
      expected += std::string(depth, ' ') + "<obj class=\"XmlArchiveThing\" name=\"o\" ID=\"1\">\r\n" +
                  std::string(depth + 3, ' ') + "<int name=\"v\" value=\"3\"/>\r\n" + std::string(depth, ' ') +
                  "</obj>\r\n";
    } else {
      // The class name is missing here because it belongs to the definition further down.
      expected += std::string(depth, ' ') + "<obj name=\"o\" ID=\"1\"/>\r\n";
    }
    for (int i = members; i > 0; --i) expected += std::string(static_cast<size_t>(i) * 3, ' ') + "</member>\r\n";
    expected += "   <int name=\"after\" value=\"1\"/>\r\n";
    // Deferred objects stand between two empty lines, and their indentation starts again at level
    // one however deep the reference was.
    if (members == 7)
      expected += "\r\n" + lines({{1, "<obj class=\"XmlArchiveThing\" ID=\"1\">"},
                                  {2, "<int name=\"v\" value=\"3\"/>"},
                                  {1, "</obj>"}}) +
                  "\r\n";
    expected += "</R>\r\n";
    EXPECT_EQ(text, expected) << members;

    // The back-reference resolves to the object written after the main content.
    CmRef<FAttributes> back(new FAttributes);
    ASSERT_TRUE(readText(text, *back));
    FAttributes* walk = back.get();
    // Each step borrows the nested set. A missing one ends the walk with null, which the assertion
    // below reports.
    for (int i = 0; i < members && walk; ++i) walk = walk->getAttributes("m");
    ASSERT_NE(walk, nullptr);
    CmObject* object = walk->getObject("o", "XmlArchiveThing");
    ASSERT_NE(object, nullptr) << members;
    EXPECT_EQ(static_cast<XmlArchiveThing*>(object)->value, 3);
    object->release();
  }
}

TEST(FXmlArchive, ReadBackReproducesTheSet) {
  CmRef<FAttributes> set(new FAttributes);
  set->setInt64("int", -42);
  // 0.1 has no exact binary form, so it comes back equal only if enough digits were written.
  set->setDouble("tenth", 0.1);
  set->setDouble("huge", -1.5e300);
  // Mixes markup characters, both quotes, a tab, a line break and single bytes above 7F, all of
  // which have to survive the trip through an attribute value.
  set->setString("text", "<a & \"b\" 'c'> \xE9\xC0\xC1 $^` tab\tline\nend");
  set->setString("empty", "");
  // Far longer than a plain attribute value may be once escaped.
  set->setString("long", std::string(3000, '\xE9').c_str());
  FAttributes* member = newMember(*set, "member");
  member->setInt64("inner", 9);
  // A nested set without entries must come back as an empty set. Dropping it as empty lists are
  // dropped would change the count of the outer set.
  newMember(*member, "hollow");
  set->appendIntToList("ints", 1);
  set->appendIntToList("ints", INT64_MAX);
  set->appendFloatToList("floats", 2.25);
  set->appendStringToList("strings", "one");
  set->appendStringToList("strings", "t<w>o");
  FAttributes* item = new FAttributes;
  item->setString("k", "v");
  set->appendAttributesToList("sets", item);
  XmlArchiveThing* shared = new XmlArchiveThing(11);
  set->appendObjectToList("objects", shared, true);
  // Each append with true takes over one reference. The first used up the one from new, so the
  // second needs its own, or the object would be released once too often.
  shared->addRef();
  set->appendObjectToList("objects", shared, true);
  set->setObject("thing", new XmlArchiveThing(12), FAttributes::kOwned);
  uint8_t bytes[100];
  // Values run from 255 down to 156. At 32 bytes a line this makes three full lines and a rest of
  // four bytes.
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(255 - i);
  set->setBinary("bytes", bytes, 100, true);

  const std::string text = written(*set);
  CmRef<FAttributes> back(new FAttributes);
  ASSERT_TRUE(readText(text, *back)) << text;
  EXPECT_TRUE(sameSet(*set, *back));

  // Both list items resolve to one object.
  CmObject* a = back->nextObjectFromList("objects", "XmlArchiveThing");
  CmObject* b = back->nextObjectFromList("objects", "XmlArchiveThing");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(static_cast<XmlArchiveThing*>(a)->value, 11);
  cmRelease(a);
  cmRelease(b);
  double value = 0;
  FFloatList* floats = static_cast<FFloatList*>(back->getList("floats", "FFloatList"));
  ASSERT_NE(floats, nullptr);
  // Reading starts at the first item because nothing has stepped through this list before.
  ASSERT_TRUE(floats->next(value));
  EXPECT_EQ(value, 2.25);

  // Placeholders keep their ids, so writing what was read gives the same document.
  CmRef<FAttributes> fresh(new FAttributes);
  // The set read first has already been made to produce its objects by the checks above. A second
  // reading gives placeholders that nobody has asked yet.
  ASSERT_TRUE(readText(text, *fresh));
  EXPECT_EQ(written(*fresh), text);
}

TEST(FXmlArchive, ReaderForgivesValuesButNotElements) {
  // A bad value is tolerated: text that is no number gives 0, "12abc" keeps its leading 12, and an
  // entry without a name or value is skipped. A list of unknown type is passed over and reading
  // goes on behind it. Structure is not forgiven: an unknown or unclosed element, the id 0, a list
  // item with a separate end tag, or a root element in a plain document makes the reading fail.
  struct Case {
    const char* body;
    bool ok;
    const char* check;  // "name=value" of an integer, "~name=value" of a double, "!name" absent
  } cases[] = {
      {"<float name=\"f\" value=\"abc\"/>", true, "~f=0"},
      {"<int name=\"i\" value=\"12abc\"/>", true, "i=12"},
      {"<int value=\"3\"/><int name=\"n\" value=\"4\"/>", true, "n=4"},
      {"<itn name=\"i\" value=\"1\"/>", false, "!i"},
      {"<list name=\"l\" type=\"odd\"><item value=\"1\"/></list><int name=\"after\" value=\"5\"/>", true,
       "after=5"},
      {"<list name=\"l\" type=\"odd\"><item value=\"1\"/></list>", true, "!l"},
      {"<string name=\"s\"/>", true, "!s"},
      {"<member name=\"m\">", false, "!m"},
      {"<obj class=\"XmlArchiveThing\" name=\"o\" ID=\"0\"></obj>", false, "!o"},
      {"<list name=\"l\" type=\"int\"><item value=\"1\"></item></list>", false, "!l"},
      {"<root name=\"r\" ID=\"1\"/>", false, "!r"},
  };
  for (const Case& c : cases) {
    CmRef<FAttributes> set(new FAttributes);
    const std::string text = std::string("<R>") + c.body + "</R>";
    EXPECT_EQ(readText(text, *set), c.ok) << c.body;
    std::string check = c.check;
    // For an absent name the check text is used from its second character on, so "!i" asks for i.
    if (check[0] == '!') {
      EXPECT_FALSE(set->hasAttribute(check.c_str() + 1)) << c.body;
    } else if (check[0] == '~') {
      // Starts at a value that no case expects, so a query that left it alone could not pass as
      // the 0 of the first case.
      double value = -1;
      // In "~f=0" the equals sign is at index 2: the name is the one character from index 1, and
      // the number starts at index 3.
      EXPECT_TRUE(set->queryDouble(check.substr(1, check.find('=') - 1).c_str(), value)) << c.body;
      EXPECT_EQ(value, std::atof(check.c_str() + check.find('=') + 1)) << c.body;
    } else {
      int64_t value = -1;
      // Without a leading mark the name starts at index 0, so "i=12" splits into i and 12.
      EXPECT_TRUE(set->queryInt64(check.substr(0, check.find('=')).c_str(), value)) << c.body;
      EXPECT_EQ(value, std::atoll(check.c_str() + check.find('=') + 1)) << c.body;
    }
  }
}

TEST(FXmlArchive, BinaryTextIsForgiving) {
  CmRef<FAttributes> set(new FAttributes);
  // Without the white space the digits are 0aFf7C1. They pair up across spaces and line breaks as
  // 0A, FF and 7C, in either case, and the single 1 left at the end is dropped.
  ASSERT_TRUE(readText("<R><bin name=\"b\">\r\n\t\t0a Ff\r\n\t\t7C1</bin></R>", *set));
  uint8_t bytes[3] = {};
  ASSERT_EQ(set->getBinarySize("b"), 3);
  ASSERT_TRUE(set->getBinary("b", bytes, 3));
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x7C);
}

TEST(FXmlArchive, HostileDocumentsFailCleanly) {
  // Far deeper than any writer goes.
  std::string deep = "<R>";
  // No element is ever closed. The reader has to return false here and must not use up the stack
  // by going down one call per level.
  for (int i = 0; i < 5000; ++i) deep += "<member name=\"m\">";
  CmRef<FAttributes> set(new FAttributes);
  EXPECT_FALSE(readText(deep, *set));

  // No document at all: nothing, only a declaration, or text that ends before any element.
  for (const std::string& nothing : {std::string(), std::string("<?xml version=\"1.0\"?>\r\n"),
                                     std::string("\0<R></R>", 8)})
    EXPECT_FALSE(readText(nothing, *set)) << nothing.size();

  // An object whose attributes refer to itself is made once, without recursing.
  CmRef<FAttributes> cyclic(new FAttributes);
  // While the object with id 5 loads, it asks for its partner, which is id 5 again. The request
  // made during its own creation gets null, so the object is finished with partnerFound still
  // false.
  ASSERT_TRUE(readText("<R><obj class=\"XmlArchiveThing\" name=\"o\" ID=\"5\"><int name=\"v\" value=\"2\"/>"
                       "<obj name=\"partner\" ID=\"5\"/></obj></R>",
                       *cyclic));
  CmObject* object = cyclic->getObject("o", "XmlArchiveThing");
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(static_cast<XmlArchiveThing*>(object)->partnerFound);
  object->release();
}

TEST(FXmlArchive, CyclicDocumentsAreFreedAndStayUsable) {
  // Containment back-reference, a two-object cycle through a deferred object, and a self cycle;
  // the leak checker of the test build reports whatever is not freed.
  const char* text =
      "<R><obj class=\"XmlArchiveThing\" name=\"a\" ID=\"1\"><int name=\"v\" value=\"1\"/>"
      "<obj class=\"XmlArchiveThing\" name=\"child\" ID=\"2\"><obj name=\"partner\" ID=\"1\"/></obj>"
      "<obj name=\"partner\" ID=\"3\"/></obj>"
      "<obj class=\"XmlArchiveThing\" ID=\"3\"><int name=\"v\" value=\"3\"/><obj name=\"partner\" ID=\"1\"/>"
      "<obj name=\"self\" ID=\"3\"/></obj></R>";
  {
    // Here the document is read and dropped without asking for an object, so the placeholders
    // alone have to come apart in spite of their cycles. The second reading below adds real
    // objects to the picture.
    CmRef<FAttributes> set(new FAttributes);
    ASSERT_TRUE(readText(text, *set));
  }
  CmRef<FAttributes> set(new FAttributes);
  ASSERT_TRUE(readText(text, *set));
  // Making object 1 asks for its partner 3, which is defined at the end of the document. Object 3
  // in turn asks for 1, which is still being made, and so goes without a partner; this ends the
  // cycle.
  CmObject* a = set->getObject("a", "XmlArchiveThing");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(static_cast<XmlArchiveThing*>(a)->partnerFound);  // the deferred object, made on demand
  a->release();

  // Two definitions of one id are refused.
  CmRef<FAttributes> twice(new FAttributes);
  // The elements are complete and each is valid alone; it is the second definition of id 4 that
  // makes the whole reading fail.
  EXPECT_FALSE(readText("<R><obj class=\"XmlArchiveThing\" name=\"x\" ID=\"4\"/>"
                        "<obj class=\"XmlArchiveThing\" name=\"y\" ID=\"4\"/></R>",
                        *twice));
}

TEST(FXmlArchive, WeakReferenceForgetsAVanishedInstance) {
  // Holds a single reference, owned by the test, so the release further down destroys the
  // instance.
  FXmlInstance* instance = new FXmlInstance(9, "XmlArchiveThing", nullptr);
  CmRef<FXmlReference> reference(new FXmlReference(9));
  // The true makes the link weak: the reference knows the instance but does not keep it alive.
  reference->setTarget(instance, true);
  // A copied weak link must be cleared together with the original, or the copy would point at
  // freed memory once the instance is gone.
  CmRef<FXmlReference> copy(new FXmlReference(*reference));
  EXPECT_EQ(copy->getTarget(), instance);
  instance->release();
  EXPECT_EQ(reference->getTarget(), nullptr);
  EXPECT_EQ(copy->getTarget(), nullptr);
  // A reference without a target answers null when asked for its object.
  EXPECT_EQ(reference->getObject(), nullptr);
}

TEST(FXmlArchive, InstancesOnlyMakeRegisteredClassesOfTheAskedKind) {
  CmRef<FAttributes> stored(new FAttributes);
  stored->setInt64("v", 4);
  CmRef<FXmlInstance> wrongKind(new FXmlInstance(1, "FIntList", stored.get()));
  // The class exists but is not of the kind asked for, so the request is turned down.
  EXPECT_EQ(wrongKind->getObjectOfKind("XmlArchiveThing"), nullptr);
  EXPECT_NE(wrongKind->getAttributes(), nullptr);  // refused before anything was made
  CmRef<FXmlInstance> unknown(new FXmlInstance(2, "NoSuchClass", stored.get()));
  EXPECT_EQ(unknown->getObject(), nullptr);
  EXPECT_EQ(unknown->getObject(), nullptr);        // not retried
  EXPECT_EQ(unknown->getAttributes(), stored.get());  // what was stored survives
  CmRef<FXmlInstance> right(new FXmlInstance(3, "XmlArchiveThing", stored.get()));
  // A base class is accepted as the kind, since the made object is one of its descendants.
  CmObject* made = right->getObjectOfKind("CmObject");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<XmlArchiveThing*>(made)->value, 4);
  // The second request returns the same object and makes no new one. The pointer belongs to the
  // instance, which is why it is not released here, unlike those from FAttributes.
  EXPECT_EQ(right->getObject(), made);
}

// A class this build does not know (written by a newer one, say) must not make the document
// unsavable, nor lose the object, once something asked for it.
TEST(FXmlArchive, AnUnknownClassSurvivesReadAskAndWriteAgain) {
  const std::string document = lines({{0, "<R>"},
                                      {1, "<obj class=\"NoSuchClass\" name=\"later\" ID=\"1\">"},
                                      {2, "<int name=\"v\" value=\"9\"/>"},
                                      {1, "</obj>"},
                                      {1, "<int name=\"n\" value=\"1\"/>"},
                                      {0, "</R>"}});
  FAttributes set;
  ASSERT_TRUE(readText(document, set));
  // The request fails, but it must leave the class name and the attributes in the placeholder,
  // because the writing below has nothing else to build the element from.
  EXPECT_EQ(set.getObject("later"), nullptr);
  bool ok = false;
  // Identical text means that the class name, the id and the position among the other entries were
  // kept.
  EXPECT_EQ(written(set, "R", &ok), document);
  EXPECT_TRUE(ok);
}

TEST(FXmlArchive, FailuresEndTheSetBeingWritten) {
  CmRef<FAttributes> set(new FAttributes);
  FAttributes* member = newMember(*set, "m");
  // Comes before the entry named skipped: the failure ends the writing of this member set there,
  // so skipped is lost as well.
  member->setObject("bad", new XmlArchiveThing(1, true), FAttributes::kOwned);
  member->setInt64("skipped", 1);
  set->setInt64("kept", 2);
  bool ok = false;
  // The member still gets its end tag, and the outer set carries on with its next entry, so the
  // document stays well formed.
  EXPECT_EQ(written(*set, "R", &ok), lines({{0, "<R>"},
                                            {1, "<member name=\"m\">"},
                                            {1, "</member>"},
                                            {1, "<int name=\"kept\" value=\"2\"/>"},
                                            {0, "</R>"}}));
  // A failure inside a nested set does not reach the result of the whole document.
  EXPECT_TRUE(ok);

  // The same refusal directly in the outermost set has no enclosing set to absorb it, so
  // writeDocument returns false.
  set->setObject("top", new XmlArchiveThing(1, true), FAttributes::kOwned);
  written(*set, "R", &ok);
  EXPECT_FALSE(ok);
}

TEST(FXmlArchive, DocumentWithRoots) {
  // Both objects live on the stack and are declared before the archive, so they outlast the
  // archive that is given their addresses.
  XmlArchiveThing shared(21);
  XmlArchiveThing settings(22);
  CmRef<FMemoryStream> stream(new FMemoryStream);
  {
    FXmlArchive archive(stream.get(), FXmlArchive::kWriting);
    // The two kinds of root are written differently. A root object appears as an id, with its
    // definition following after the list of roots; root attributes are stored directly inside
    // their root element, without class or id.
    archive.addRootObject("main", &shared);
    archive.addRootAttributes("prefs", &settings);
    ASSERT_TRUE(archive.writeDocumentWithRoots("Doc"));
  }
  const std::string text(reinterpret_cast<const char*>(stream->getBuffer()), static_cast<size_t>(stream->getSize()));
  EXPECT_EQ(text, lines({{0, "<Doc>"},
                         {1, "<rootObjects>"},
                         {2, "<root name=\"main\" ID=\"1\"/>"},
                         {2, "<root name=\"prefs\">"},
                         {3, "<int name=\"v\" value=\"22\"/>"},
                         {2, "</root>"},
                         {1, "</rootObjects>"}}) +
                      "\r\n" +
                      lines({{1, "<obj class=\"XmlArchiveThing\" ID=\"1\">"},
                             {2, "<int name=\"v\" value=\"21\"/>"},
                             {1, "</obj>"}}) +
                      "\r\n</Doc>\r\n");

  // The same stream serves both directions, so it has to go back to its start before the reader
  // begins.
  stream->rewind();
  FXmlArchive reader(stream.get(), FXmlArchive::kReading);
  ASSERT_TRUE(reader.readDocumentWithRoots("Doc"));
  XmlArchiveThing restored;
  // The caller supplies the object and the reader fills it, which works because no class name is
  // stored for this kind of root.
  EXPECT_TRUE(reader.restoreRootAttributes("prefs", restored));
  EXPECT_EQ(restored.value, 22);
  // An unknown name is reported by the result alone.
  EXPECT_FALSE(reader.restoreRootAttributes("nothing", restored));
  // This object is made from the class name in the document when asked for, and the reference
  // obtained is released below.
  CmObject* main = reader.getRootObjects().getObject("main", "XmlArchiveThing");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(static_cast<XmlArchiveThing*>(main)->value, 21);
  main->release();
}

TEST(FXmlArchive, WrittenDocumentsAreWellFormedXml) {
  VARNIX_REQUIRE_TOOL("xmllint");
  CmRef<FAttributes> set(new FAttributes);
  set->setInt64("a", 5);
  set->setString("b", "x<y & \"z\" > 'w'");
  set->setDouble("d", 0.1);
  FAttributes* inner = set.get();
  // Eight levels take the object past the depth at which it is written in place, so the checked
  // document also contains a deferred definition.
  for (int i = 0; i < 8; ++i) inner = newMember(*inner, "deep");
  XmlArchiveThing* thing = new XmlArchiveThing(1);
  inner->setObject("o", thing, FAttributes::kOwned);
  // The same object is reachable near the top as well, so the document holds more than one mention
  // of its id.
  set->setObject("again", thing, FAttributes::kShared);
  set->appendStringToList("s", "one");
  set->appendObjectToList("l", new XmlArchiveThing(2), true);
  // The first three bytes are set and the rest are zero. Forty bytes make one full line and one of
  // eight.
  uint8_t bytes[40] = {1, 2, 3};
  set->setBinary("bin", bytes, 40, true);
  const std::string folder = testing_support::makeTempFolder("xmllint");
  const std::string file = folder + "/doc.xml";
  testing_support::writeFile(file, written(*set));
  // The tool prints no document with this option and returns 0 if it could parse the file.
  EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
}

TEST(FXmlArchive, FilesKeepThePreviousDocumentUntilANewOneIsComplete) {
  CmStr path;
  ASSERT_TRUE(FXmlArchive::xmlFilePath("XmlArchiveTest", path));
  const std::string target = path.text();
  // Cuts off the four characters of ".xml", so XmlArchiveTest.xml gives XmlArchiveTest_old.xml.
  const std::string backup = target.substr(0, target.size() - 4) + "_old.xml";
  // A missing file gives a text of its own, so it cannot be mistaken for an empty one.
  auto content = [](const std::string& name) {
    return std::filesystem::exists(name) ? testing_support::readFile(name) : std::string("<missing>");
  };

  XmlArchiveThing first(1);
  // The last argument tells whether to ask before replacing a file; false goes ahead without a
  // question.
  ASSERT_TRUE(storeObjectToXmlFile("XmlArchiveTest", "Thing", first, false));
  EXPECT_TRUE(FXmlArchive::xmlFileExists("XmlArchiveTest"));
  const std::string before = content(target);
  EXPECT_EQ(before, lines({{0, "<Thing>"}, {1, "<int name=\"v\" value=\"1\"/>"}, {0, "</Thing>"}}));

  // The user declines to replace it.
  FXmlArchive::setReplaceQuestion([](const char* question) {
    // Answers no to exactly this wording and yes to all else, so a changed question would let the
    // file be replaced and the test fail.
    return std::string(question) != "Do you want to replace XmlArchiveTest?";
  });
  XmlArchiveThing second(2);
  EXPECT_FALSE(storeObjectToXmlFile("XmlArchiveTest", "Thing", second, true));
  // The question is set for the class as a whole, so it is taken back before other writes follow.
  FXmlArchive::setReplaceQuestion(nullptr);
  EXPECT_EQ(content(target), before);

  // A write that fails halfway.
  XmlArchiveThing refusing(3, true);
  // The object refuses to store itself, so the write fails after it was begun. The earlier
  // document must stay as it was, with neither a backup nor a temporary file left over.
  EXPECT_FALSE(storeObjectToXmlFile("XmlArchiveTest", "Thing", refusing, false));
  EXPECT_EQ(content(target), before);
  EXPECT_EQ(content(backup), "<missing>");
  EXPECT_EQ(content(target + ".tmp"), "<missing>");

  ASSERT_TRUE(storeObjectToXmlFile("XmlArchiveTest", "Thing", second, false));
  // The backup has no further use once the new document is in place, so it must be gone after a
  // success too.
  EXPECT_EQ(content(backup), "<missing>");
  XmlArchiveThing restored;
  EXPECT_TRUE(restoreObjectFromXmlFile("XmlArchiveTest", "Thing", restored));
  EXPECT_EQ(restored.value, 2);

  EXPECT_TRUE(FXmlArchive::deleteXmlFile("XmlArchiveTest"));
  EXPECT_FALSE(FXmlArchive::xmlFileExists("XmlArchiveTest"));
  // Without a file the restore reports failure, even though the same call succeeded before the
  // deletion.
  EXPECT_FALSE(restoreObjectFromXmlFile("XmlArchiveTest", "Thing", restored));
}

TEST(FXmlArchive, SettingsPoolWritesAndReadsThroughTheXmlDocument) {
  FDefaultsDocument* document = getDefaultsDocument();
  ASSERT_NE(document, nullptr);
  CmRef<FMemoryStream> stream(new FMemoryStream);
  XmlArchiveThing stored(31);
  // The object's attributes are written straight under the root element. Since no class is named
  // there, reading needs an existing object to fill, as done below.
  ASSERT_TRUE(document->writeDocument(*stream, "Defaults", stored));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->getBuffer()), static_cast<size_t>(stream->getSize())),
            lines({{0, "<Defaults>"}, {1, "<int name=\"v\" value=\"31\"/>"}, {0, "</Defaults>"}}));
  stream->rewind();
  XmlArchiveThing restored;
  EXPECT_TRUE(document->readDocument(*stream, "Defaults", restored));
  EXPECT_EQ(restored.value, 31);
  XmlArchiveThing refusing(1, true);
  // An object that refuses to store itself makes the whole write fail, just as it does in the
  // outermost set of an archive.
  EXPECT_FALSE(document->writeDocument(*stream, "Defaults", refusing));
}

TEST(FXmlArchive, AnInstanceWithoutAClassNameAnswersAnEmptyText) {
  // The cast gives both list elements one type; a bare nullptr beside a text would leave the loop
  // without a type to deduce. Null and empty names must both answer a text that can be compared,
  // not null.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    CmRef<FXmlInstance> instance(new FXmlInstance(3, name, nullptr));
    ASSERT_NE(instance->getInstanceClassName(), nullptr);
    EXPECT_STREQ(instance->getInstanceClassName(), "");
  }
  // This id is 21474836487. Cut down to 32 bits it would become 7, so the check below shows that
  // the full width is kept.
  CmRef<FXmlInstance> named(new FXmlInstance((int64_t{5} << 32) | 7, "Thing", nullptr));
  EXPECT_STREQ(named->getInstanceClassName(), "Thing");
  EXPECT_EQ(named->getId(), (int64_t{5} << 32) | 7);
}
