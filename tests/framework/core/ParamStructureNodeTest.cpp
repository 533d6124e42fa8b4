// Parameter-structure nodes: ranges, default ranges, fitting names, search and properties.
#include "framework/core/ParamStructureNode.h"

#include <gtest/gtest.h>

namespace {

TEST(ParamRangeEntry, UpperEndBelongsOnlyWhenIncluded) {
  struct Case {
    float x;
    bool open, closed;
  };
  // Each row gives a value and the expected answers of the open and the closed range. Both ranges
  // hold their lower end 0.5; only at 1.0 do the answers differ.
  const Case cases[] = {{0.5f, true, true}, {0.99f, true, true}, {1.0f, false, true}, {0.49f, false, false}};
  ParamRangeEntry open{0.5f, 1.0f, false}, closed{0.5f, 1.0f, true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(open.contains(c.x), c.open);
    EXPECT_EQ(closed.contains(c.x), c.closed);
  }
  EXPECT_TRUE(open.hasRange());
  // A negative number at either end means that no range was given. This is how assignDefaultRanges
  // can tell the nodes it has to fill from those it must leave alone.
  EXPECT_FALSE((ParamRangeEntry{-1.0f, 1.0f, false}.hasRange()));
  EXPECT_FALSE((ParamRangeEntry{0.0f, -1.0f, false}.hasRange()));
}

TEST(ParamStructureNode, DefaultRangesShareTheUnitAndKeepGivenOnes) {
  ParamStructureNode parent("p");
  for (int i = 0; i < 5; ++i) parent.addChild(new ParamStructureNode("c"));
  parent.childAt(2)->range = ParamRangeEntry{0.1f, 0.2f, false};
  assignDefaultRanges(parent);
  // Five children give a unit of 1/5, so child i gets i * 0.2 up to (i + 1) * 0.2. Child 2 keeps
  // its own range, yet its slot still counts: child 3 starts at 0.6, not at 0.4. Only the last
  // child includes its upper end.
  const ParamRangeEntry expected[] = {
      {0.0f, 0.2f, false}, {0.2f, 0.4f, false}, {0.1f, 0.2f, false}, {0.6f, 0.8f, false}, {0.8f, 1.0f, true}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const ParamRangeEntry& got = parent.childAt(i)->range;
    EXPECT_FLOAT_EQ(got.from, expected[i].from);
    EXPECT_FLOAT_EQ(got.to, expected[i].to);
    EXPECT_EQ(got.includesUpperEnd, expected[i].includesUpperEnd);
  }
  // Without the included end, the value 1.0 would belong to no child.
  EXPECT_TRUE(parent.childAt(4)->range.contains(1.0f));
  EXPECT_FALSE(parent.childAt(3)->range.contains(0.8f));
}

TEST(ParamStructureNode, NameFittingLength) {
  struct Case {
    std::vector<const char*> variants;
    int32_t maximum;
    const char* expected;
    bool result;
  };
  // The first variant that fits wins: with 4, "Volume" has six characters and is passed over for
  // "Vol". A maximum of 0 gives an empty text and false, and -1 means no limit.
  const Case cases[] = {
      {{"Volume", "Vol", "V"}, 4, "Vol", true},
      {{"Volume", "Vol", "V"}, 6, "Volume", true},
      {{"Volume", "Vol", "V"}, 0, "", false},
      {{"Volume", "Vol", "Vo"}, 1, "V", true},  // none fits: the last one, cut
      {{"Volume", "Vol", "V"}, -1, "Volume", true},
      {{"Cutoff"}, 3, "Cut", true},
      {{}, 4, "Name", true},  // no variants: the node's own name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ParamStructureNode node("NameX");
    for (const char* v : c.variants) node.addNameVariant(v);
    // Starting with other text shows that the result is replaced even when the call returns false.
    CmStr out("stale");
    EXPECT_EQ(node.nameFittingLength(out, c.maximum), c.result);
    EXPECT_STREQ(out.text(), c.expected);
  }
  ParamStructureNode plain("Own");
  EXPECT_STREQ(plain.nameVariant(3).text(), "Own");
}

TEST(ParamStructureNode, SearchIsDepthFirstInChildOrder) {
  ParamStructureNode root("root");
  auto* group = new ParamStructureNode("group");
  auto* deep = new ParamStructureParameter("gain");
  auto* later = new ParamStructureParameter("gain");
  group->addChild(deep);
  root.addChild(group);
  root.addChild(later);
  // The search finishes the whole group before it goes on to the next child of root, so the deeper
  // "gain" is found before the one directly under root.
  EXPECT_EQ(findStructureNode(&root, "gain", "ParamStructureParameter"), deep);
  // A null name matches every name and leaves the class to decide. With a name given, both must
  // match, as the next two lines show.
  EXPECT_EQ(findStructureNode(&root, nullptr, "ParamStructureParameter"), deep);
  EXPECT_EQ(findStructureNode(&root, "group", "ParamStructureParameter"), nullptr);
  EXPECT_EQ(findStructureNode(&root, "group", "ParamStructureNode"), group);
  EXPECT_EQ(deep->getParent(), group);

  // The node starts with one reference, which the child list takes over. The extra one keeps it
  // alive through removeChild, so the count goes 1, 2, 1 and the final release returns 0.
  later->addRef();
  EXPECT_TRUE(root.removeChild(later));
  EXPECT_EQ(later->getParent(), nullptr);
  EXPECT_EQ(root.childCount(), 1);
  EXPECT_EQ(later->release(), 0u) << "the list gave back its reference";
}

TEST(ParamStructureParameter, PropertiesByName) {
  ParamStructureParameter parameter("cutoff");
  parameter.label = "Hz";
  parameter.defaultValue = 0.25f;
  VariantValue value;
  // getProperty returns 0 when it has filled the value and 1 for a name it doesn't know. While
  // hasStates is unset, numStates reads as 2.
  EXPECT_EQ(parameter.getProperty("numStates", value), 0);
  EXPECT_EQ(value.type, VariantValue::kInt64);
  EXPECT_EQ(value.value.integer, 2);
  parameter.hasStates = true;
  parameter.numStates = 5;
  EXPECT_EQ(parameter.getProperty("numStates", value), 0);
  EXPECT_EQ(value.value.integer, 5);
  EXPECT_EQ(parameter.getProperty("label", value), 0);
  EXPECT_STREQ(value.value.text, "Hz");
  EXPECT_EQ(parameter.getProperty("shortName", value), 0);
  EXPECT_STREQ(value.value.text, "");
  EXPECT_EQ(parameter.getProperty("defaultValue", value), 0);
  EXPECT_EQ(value.value.real, 0.25);
  EXPECT_EQ(parameter.getProperty("min", value), 1);
  // The value still holds defaultValue from the call before, since an unknown name writes nothing.
  EXPECT_EQ(value.value.real, 0.25);  // untouched
}

}  // namespace
