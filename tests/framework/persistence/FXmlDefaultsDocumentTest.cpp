// The settings pool saved as the XML attribute document "Defaults.xml" and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaultsDocument.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace {

// Saves a settings pool to the "Defaults" document and loads it into a second pool, so that the
// values compared at the end have passed through the file. Layout plays an object that keeps its
// state in the pool: it is registered with addAutoSaver, asked for its attributes on save and
// given them back on restore. Reading follows a fixed order of registering the saver, loadFile,
// restore and then the lookups. Both tests use the same path, so the first removes a leftover
// before saving and the second removes what it wrote.
class Layout : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(Layout, CmObject)
  std::string pane;
  bool storeAttributes(FAttributes& attributes) const override { return attributes.setString("Pane", pane.c_str()); }
  bool loadAttributes(FAttributes& attributes) override {
    CmStr text;
    if (!attributes.queryString("Pane", text)) return false;
    pane = text.text();
    return true;
  }
};

TEST(FDefaultsXml, SavesAWellFormedDocumentAndReadsItBack) {
  ASSERT_NE(getDefaultsDocument(), nullptr) << "the XML document format is not installed";
  const std::string path = settingsDocumentPath("Defaults");
  // A document left by an earlier run could otherwise satisfy the checks below without this save
  // having worked.
  std::remove(path.c_str());

  CmRef<FDefaultPool> pool(new FDefaultPool(false));
  Layout layout;
  // The ampersand and angle brackets must be escaped on writing and decoded on reading to come
  // back unchanged.
  layout.pane = "left & <right>";
  pool->addAutoSaver(&layout);
  ASSERT_TRUE(pool->restore());
  // The last argument asks for a missing section to be created; with false the lookup returns
  // null, which the end of this test relies on.
  FDefaults* player = pool->getDefaults("Player", 2, true);
  player->setInt("a", 5);
  player->setString("b", "x<y");
  // 0.125 is exactly 1/8 in binary, so the value itself brings no rounding into the comparison.
  player->setFloat("gain", 0.125);
  pool->getDefaults("Default Paths", 0, true)->setString("Global Default", "/home/u/Samples/");
  // A section without any value is left out of the document, so it must be absent from the text
  // and from the reloaded pool.
  pool->getDefaults("Unused", 0, true);
  ASSERT_TRUE(pool->save(false));

  const std::string text = testing_support::readFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("Unused"), std::string::npos);
  EXPECT_NE(text.find("Entries"), std::string::npos);
  EXPECT_NE(text.find("AutoSavers"), std::string::npos);
  const std::string lint = "xmllint --noout '" + path + "' 2>/dev/null";
  // An outside parser judges whether the document is well formed, independently of the reader that
  // belongs to the same code as the writer.
  if (testing_support::useTool("xmllint")) {
    EXPECT_EQ(std::system(lint.c_str()), 0) << text;
  }

  CmRef<FDefaultPool> loaded(new FDefaultPool(false));
  Layout restored;
  loaded->addAutoSaver(&restored);
  ASSERT_TRUE(loaded->loadFile());
  // Restoring hands the loaded attributes to the registered savers, so it has to follow loadFile.
  ASSERT_TRUE(loaded->restore());
  EXPECT_EQ(restored.pane, "left & <right>");
  FDefaults* back = loaded->getDefaults("Player", 2, false);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getInt("a"), 5);
  EXPECT_STREQ(back->getString("b"), "x<y");
  EXPECT_DOUBLE_EQ(back->getFloat("gain"), 0.125);
  FDefaults* paths = loaded->getDefaults("Default Paths", 0, false);
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(paths->getVersion(), 0);
  EXPECT_STREQ(paths->getString("Global Default"), "/home/u/Samples/");
  EXPECT_EQ(loaded->getDefaults("Unused", 0, false), nullptr);
}

TEST(FDefaultsXml, ADocumentWithAnotherRootIsRefusedAndChangesNothing) {
  ASSERT_NE(getDefaultsDocument(), nullptr);
  const std::string path = settingsDocumentPath("Defaults");
  // The document is well formed, so the refusal comes from the root's name and not from a syntax
  // error.
  testing_support::writeFile(path, "<Other>\r\n</Other>\r\n");
  CmRef<FDefaultPool> pool(new FDefaultPool(false));
  pool->getDefaults("Player", 0, true)->setInt("kept", 1);
  EXPECT_FALSE(pool->loadFile());
  ASSERT_NE(pool->getDefaults("Player", 0, false), nullptr);
  // The value set before the failed load must still be there, so a refused document may not clear
  // the pool first.
  EXPECT_EQ(pool->getDefaults("Player", 0, false)->getInt("kept"), 1);
  std::remove(path.c_str());
}

}  // namespace
