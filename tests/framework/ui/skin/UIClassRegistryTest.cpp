// The view and control class registries: registration order decides between two entries of one
// name, names compare by the process-wide default text comparison, and the two registries are
// separate. The registries are process-wide and never cleared, so each test uses names of its own.
#include <gtest/gtest.h>

#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/views/tree/UView.h"

namespace {

UView* makeFirst(UIDescriptionNode&, FControllerInterface*) { return new UView(URectCoords{0, 0, 1, 1}); }
UView* makeSecond(UIDescriptionNode&, FControllerInterface*) { return new UView(URectCoords{0, 0, 2, 2}); }

// Restores the process-wide comparison flag a test switches.
class CaseSensitivity {
 public:
  explicit CaseSensitivity(bool sensitive) : old(CmStr::isDefaultCaseSensitive()) {
    CmStr::setDefaultCaseSensitive(sensitive);
  }
  ~CaseSensitivity() { CmStr::setDefaultCaseSensitive(old); }

 private:
  bool old;
};

template <class Registry>
class ClassRegistries : public ::testing::Test {};
using RegistryKinds = ::testing::Types<UViewClass, UControlClass>;
TYPED_TEST_SUITE(ClassRegistries, RegistryKinds);

// The builder calls what find answers; the width of the view tells which creator that was.
TYPED_TEST(ClassRegistries, TheSameNameTwiceKeepsTheFirstCreator) {
  const std::string name = std::string("twice.") + TypeParam().getClassName();
  EXPECT_FALSE(TypeParam::isRegistered(name.c_str()));
  TypeParam::registerClass(name.c_str(), makeFirst);
  TypeParam::registerClass(name.c_str(), makeSecond);
  EXPECT_TRUE(TypeParam::isRegistered(name.c_str()));
  UIClassCreator creator = TypeParam::find(name.c_str());
  ASSERT_NE(creator, nullptr);
  UIControlNode node;
  UView* view = creator(node, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getFrame().width(), 1);
  view->release();
}

TYPED_TEST(ClassRegistries, NamesCompareByTheDefaultComparison) {
  const std::string name = std::string("Cased.") + TypeParam().getClassName();
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  TypeParam::registerClass(name.c_str(), makeFirst);
  {
    CaseSensitivity sensitive(true);
    EXPECT_TRUE(TypeParam::isRegistered(name.c_str()));
    EXPECT_FALSE(TypeParam::isRegistered(lower.c_str()));
    EXPECT_EQ(TypeParam::find(lower.c_str()), nullptr);
  }
  {
    CaseSensitivity insensitive(false);
    EXPECT_TRUE(TypeParam::isRegistered(lower.c_str()));
    EXPECT_EQ(TypeParam::find(lower.c_str()), makeFirst);
  }
  EXPECT_FALSE(TypeParam::isRegistered(nullptr));
  EXPECT_EQ(TypeParam::find(nullptr), nullptr);
}

TEST(ClassRegistry, ViewAndControlClassesAreSeparateRegistries) {
  UViewClass::registerClass("only.a.view", makeFirst);
  UControlClass::registerClass("only.a.control", makeSecond);
  EXPECT_TRUE(UViewClass::isRegistered("only.a.view"));
  EXPECT_FALSE(UControlClass::isRegistered("only.a.view"));
  EXPECT_TRUE(UControlClass::isRegistered("only.a.control"));
  EXPECT_FALSE(UViewClass::isRegistered("only.a.control"));
}

TEST(ClassRegistry, EntriesAreLinksWithTheirOwnClassNamesAndCloneTheirFields) {
  UControlClass entry("copied", makeSecond);
  EXPECT_STREQ(entry.getClassName(), "UControlClass");
  EXPECT_TRUE(entry.isKindOf("CmILink"));
  EXPECT_TRUE(entry.isKindOf("CmObject"));
  EXPECT_FALSE(entry.isKindOf("UViewClass"));
  UViewClass viewEntry;
  EXPECT_STREQ(viewEntry.getClassName(), "UViewClass");
  EXPECT_FALSE(viewEntry.isKindOf("UControlClass"));

  auto* copy = static_cast<UControlClass*>(entry.clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->name == "copied");
  EXPECT_EQ(copy->creator, makeSecond);
  EXPECT_FALSE(copy->isLinked());
  copy->release();
}

}  // namespace
