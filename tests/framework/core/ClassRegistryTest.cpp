// Class registry: lookup and creation by exact name, aliases, ancestry.
#include "framework/core/ClassInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmBTree.h"
#include "framework/core/CmObject.h"

namespace {

// Exercises the process-wide registry of class records: finding a record by exact name, creating
// objects through it, aliasing it and removing it. Three small classes are registered by the
// macros below, while later tests build ClassInfo records by hand. The registry keeps pointers to
// those records and is shared by the tests, so a test that adds records takes them out again, and
// some compare the count before and after.
class RegA : public CmObject {
 public:
  CM_DECLARE_CLASS(RegA, CmObject)
};
class RegB : public RegA {
 public:
  CM_DECLARE_CLASS(RegB, RegA)
};
class RegAbstract : public CmObject {
 public:
  CM_DECLARE_ABSTRACT_CLASS(RegAbstract, CmObject)
};

}  // namespace

// The version given for RegB is read back in the first test, and the class defined as abstract is
// found to have no creation by name.
CM_DEFINE_CLASS(RegA, CmObject)
CM_DEFINE_CLASS_VERSION(RegB, RegA, 3)
CM_DEFINE_ABSTRACT_CLASS(RegAbstract, CmObject)

namespace {

TEST(ClassRegistry, FindsAndCreatesByExactName) {
  ASSERT_NE(ClassRegistry::instance(), nullptr);
  EXPECT_EQ(ClassRegistry::find("RegB"), &RegB::classInfo);
  EXPECT_EQ(ClassRegistry::find("regb"), nullptr);
  EXPECT_EQ(ClassRegistry::find("Missing"), nullptr);
  EXPECT_EQ(ClassRegistry::find("CmObject"), &CmObject::classInfo);

  CmRef<CmObject> b(ClassRegistry::createByName("RegB"));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->isClass("RegB"));
  EXPECT_EQ(b->getRefCount(), 1);
  EXPECT_EQ(ClassRegistry::createByName("cmObject"), nullptr);
  // Null covers both cases: an unknown name, such as the wrongly cased one above, and a known
  // class that cannot be instantiated.
  EXPECT_EQ(ClassRegistry::createByName("RegAbstract"), nullptr);
  EXPECT_EQ(RegB::classInfo.getVersion(), 3);
  EXPECT_EQ(RegB::classInfo.instanceSize, sizeof(RegB));
}

TEST(ClassRegistry, InheritsFromWalksParents) {
  EXPECT_TRUE(RegB::classInfo.inheritsFrom("RegB"));
  EXPECT_TRUE(RegB::classInfo.inheritsFrom("RegA"));
  EXPECT_TRUE(RegB::classInfo.inheritsFrom("CmObject"));
  // RegAbstract shares the root with RegB but is not on its chain, which runs RegB, RegA,
  // CmObject.
  EXPECT_FALSE(RegB::classInfo.inheritsFrom("RegAbstract"));
  EXPECT_FALSE(RegB::classInfo.inheritsFrom("rega"));
}

TEST(ClassRegistry, AliasCreatesTargetAndRenamesItsKey) {
  // Static storage keeps the records alive for as long as the registry may point to them.
  static ClassInfo target{"RegAliasTarget", &CmObject::classInfo, &cm::createInstance<RegA>, 0, 0};
  static ClassInfo alias{"", nullptr, nullptr, 0, 0};
  ClassInfo::construct(&target, "RegAliasTarget", &CmObject::classInfo, &cm::createInstance<RegA>, 8, 0);
  ClassInfo::constructAlias(&alias, &target, "RegAlias");
  EXPECT_STREQ(target.getName(), "RegAliasTarget");
  // The alias changes only the target's key name; its own name stays, and creation works through
  // either.
  EXPECT_STREQ(target.getKeyName(), "RegAlias");
  EXPECT_EQ(alias.getParent(), nullptr);
  CmRef<CmObject> viaAlias(ClassRegistry::createByName("RegAlias"));
  CmRef<CmObject> viaName(ClassRegistry::createByName("RegAliasTarget"));
  ASSERT_TRUE(viaAlias && viaName);
  // The factory makes a RegA, and the object reports its own class, not the name it was requested
  // by.
  EXPECT_TRUE(viaAlias->isClass("RegA"));
  EXPECT_TRUE(viaName->isClass("RegA"));
  ClassRegistry::instance()->remove(&alias);
  ClassRegistry::instance()->remove(&target);
  EXPECT_EQ(ClassRegistry::find("RegAlias"), nullptr);
}

TEST(ClassRegistry, EqualNamesKeepInsertionOrder) {
  static ClassInfo first{"RegTwin", nullptr, nullptr, 0, 1};
  static ClassInfo second{"RegTwin", nullptr, nullptr, 0, 2};
  ClassRegistry* registry = ClassRegistry::instance();
  const int32_t before = registry->count();
  registry->add(&first);
  registry->add(&second);
  EXPECT_EQ(registry->count(), before + 2);
  // Equal names are accepted side by side. Lookup answers the one added first, and the second
  // appears once the first is removed.
  EXPECT_EQ(ClassRegistry::find("RegTwin"), &first);
  registry->remove(&first);
  EXPECT_EQ(ClassRegistry::find("RegTwin"), &second);
  registry->remove(&second);
  EXPECT_EQ(registry->count(), before);
}

TEST(ClassRegistry, ManyRecordsStayFindableThroughInsertionAndRemoval) {
  ClassRegistry* registry = ClassRegistry::instance();
  const int32_t before = registry->count();
  std::vector<std::string> names;
  // 37 and 60 share no factor, so the numbers 0 to 59 each occur once in scrambled order: 0, 37,
  // 14, 51 and so on.
  for (int i = 0; i < 60; ++i) names.push_back("RegMany" + std::to_string(i * 37 % 60));
  std::vector<ClassInfo> records;
  records.reserve(names.size());
  // The records keep pointers into these strings, so names must be complete before this loop and
  // unchanged after it.
  for (const std::string& n : names) records.push_back(ClassInfo{n.c_str(), nullptr, nullptr, 0, 0});
  for (ClassInfo& r : records) registry->add(&r);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(ClassRegistry::find(names[i].c_str()), &records[i]);
  // Taking out every second record shows that removal leaves its neighbours findable.
  for (size_t i = 0; i < records.size(); i += 2) EXPECT_TRUE(registry->remove(&records[i]));
  for (size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(ClassRegistry::find(names[i].c_str()), i % 2 ? &records[i] : nullptr) << names[i];
  // A common prefix of many names is not a match.
  EXPECT_EQ(ClassRegistry::find("RegMany"), nullptr);
  EXPECT_EQ(ClassRegistry::find("CmBTree"), &CmBTree::classInfo);
  // The records are local, so the rest must leave the registry before the vector is destroyed.
  for (size_t i = 1; i < records.size(); i += 2) EXPECT_TRUE(registry->remove(&records[i]));
  EXPECT_FALSE(registry->remove(&records[1]));
  EXPECT_EQ(registry->count(), before);
}

}  // namespace
