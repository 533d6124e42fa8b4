// The converter registry, the text filter and the data package's conversions.
#include "framework/editing/UConverter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/CmString.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/tree/UDataPackage.h"

namespace {

// Text to a native path, for texts that begin with a slash.
class TextToPathConverter final : public UObjectFilter {
  CM_DECLARE_CLASS_NAME(TextToPathConverter, UObjectFilter)

 public:
  // The source class comes first, then the target; the unchecked casts below rely on being given
  // only CmString objects.
  TextToPathConverter() : UObjectFilter("CmString", "FNPath") {}
  bool canConvert(CmObject* object) override { return static_cast<CmString*>(object)->text()[0] == '/'; }
  CmObject* convert(CmObject* object) override {
    // Counts refused calls as well, since it comes before the check.
    ++conversions;
    return canConvert(object) ? new FNPath(static_cast<CmString*>(object)->text(), FPath::kFile) : nullptr;
  }
  int conversions = 0;
};

// A filter of some class and type whose read and write answers are fixed.
class FixedFilter final : public UFileFilter {
  CM_DECLARE_CLASS_NAME(FixedFilter, UFileFilter)

 public:
  FixedFilter(const FFileType& type, const char* className, bool reads, bool writes)
      : UFileFilter(type, className), reads(reads), writes(writes) {}
  bool canRead() const override { return reads; }
  bool canWrite() const override { return writes; }
  bool reads;
  bool writes;
};

class UConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops a registry left from before, so each test begins with the text filter alone. It must
    // also be harmless when there is none, as after a test that shut down itself.
    UConverter::shutDown();
    ASSERT_TRUE(UConverter::startUp());
    registry = UConverter::instance();
    ASSERT_NE(registry, nullptr);
  }
  void TearDown() override { UConverter::shutDown(); }
  UConverter* registry = nullptr;
};

TEST_F(UConverterTest, StartUpMakesOneRegistryWithTheTextFilterAndShutDownEndsIt) {
  // A second start succeeds and keeps the registry made in SetUp, with no second text filter
  // added.
  ASSERT_TRUE(UConverter::startUp());
  EXPECT_EQ(UConverter::instance(), registry);
  ASSERT_EQ(registry->getFilters().count(), 1);
  UFileFilter* text = registry->findFilterByClass("CmString", &UTextFilter::textFileType());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->getFileType().getName(), "Text File");
  EXPECT_STREQ(text->getFileType().getMimeType(), "text/plain");
  EXPECT_EQ(text->getFileType().getMacType(), FFileType::codeFromText("TEXT"));
  EXPECT_EQ(registry->findFilterByClass(nullptr, nullptr), nullptr);
  UConverter::shutDown();
  EXPECT_EQ(UConverter::instance(), nullptr);
}

TEST_F(UConverterTest, TextFilterWritesTheBytesAndOneZeroAndReadsEveryByte) {
  CmString abc("abc");
  UDataStream out(UTextFilter::textFileType());
  ASSERT_TRUE(registry->writeObject(&abc, out));
  // Three letters and the closing zero make four bytes.
  ASSERT_EQ(out.getSize(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getBuffer()), 4), std::string("abc\0", 4));

  CmString empty;
  UDataStream nothing(UTextFilter::textFileType());
  // An empty text counts as a failed write, and not even the closing zero reaches the stream.
  EXPECT_FALSE(registry->writeObject(&empty, nothing));
  EXPECT_EQ(nothing.getSize(), 0);

  // These 300 bytes have no closing zero, so the reader must take its length from the stream. The
  // letters run through the alphabet, so bytes out of place show in the comparison.
  std::string bytes(300, 'x');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  UDataStream in(UTextFilter::textFileType(), bytes.data(), static_cast<int64_t>(bytes.size()));
  CmObject* read = registry->readObject(in, "CmString");
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->isClass("CmString"));
  EXPECT_EQ(static_cast<CmString*>(read)->fText.length(), 300);
  EXPECT_EQ(std::string(static_cast<CmString*>(read)->text()), bytes);
  read->release();
}

TEST_F(UConverterTest, StreamsOfAnotherTypeOrClassFindNoFilter) {
  CmString abc("abc");
  // Here the class fits and the type does not; with the path below it is the other way round.
  // Either mismatch is enough to find no filter.
  UDataStream xml(FFileType("XML File", nullptr, "xml", "xml", "text/xml", nullptr));
  EXPECT_FALSE(registry->writeObject(&abc, xml));
  FNPath path("/tmp/a", FPath::kFile);
  UDataStream text(UTextFilter::textFileType());
  EXPECT_FALSE(registry->writeObject(&path, text));
  EXPECT_EQ(registry->readObject(text, "FNPath"), nullptr);
  EXPECT_TRUE(registry->canWrite(&abc));
  EXPECT_FALSE(registry->canWrite(&path));
  EXPECT_TRUE(registry->canFilter(true, &abc, &UTextFilter::textFileType()));
}

TEST_F(UConverterTest, WriteTypesListEachTypeOnce) {
  const FFileType& text = UTextFilter::textFileType();
  // A second writer for a type the text filter already writes, which must not list that type
  // twice. The rich text filter below cannot write, so its type must stay out and the count is 1.
  registry->addFilter(new FixedFilter(text, "CmString", false, true));
  const FFileType rich("Rich Text", "RTF ", "rtf", "rtf", "text/rtf", nullptr);
  registry->addFilter(new FixedFilter(rich, "CmString", false, false));
  CmString abc("abc");
  // The caller owns the list, and the deleter releases it even when an assertion leaves the test
  // early.
  std::unique_ptr<CmLinkedList, void (*)(CmLinkedList*)> types(registry->getWriteTypes(&abc),
                                                               [](CmLinkedList* l) { cmRelease(l); });
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(types->count(), 1);
  EXPECT_TRUE(UConverter::sameType(*static_cast<FFileType*>(types->at(0)), text));
  FNPath path("/tmp/a", FPath::kFile);
  // With no type to offer the answer is null, not an empty list, so callers must check before
  // using it.
  EXPECT_EQ(registry->getWriteTypes(&path), nullptr);
}

TEST_F(UConverterTest, ClassQuestionsPassThroughConverters) {
  const FFileType pathList("Path List", "PATH", "pls", "pls", nullptr, nullptr);
  // Reads only, and only for FNPath, so the CmString rows with this type depend on the converter.
  registry->addFilter(new FixedFilter(pathList, "FNPath", true, false));
  struct Case {
    bool read;
    const char* className;
    const FFileType* type;
    bool withConverter;
    bool expected;
  };
  const Case cases[] = {
      {false, "CmString", &UTextFilter::textFileType(), false, true},  // the text filter itself
      {true, "CmString", &pathList, false, false},
      {true, "CmString", &pathList, true, true},                       // read as a path, converted
      {false, "FNPath", &UTextFilter::textFileType(), true, true},     // written as its source text
      {false, "FPath", &UTextFilter::textFileType(), true, true},      // the target derives from it
      {true, "FNPath", &UTextFilter::textFileType(), true, false},
  };
  for (const Case& c : cases) {
    // A copy of the registry has clones of its filters, and stays a copy.
    UConverter copy(*registry);
    // Joins this copy alone, so a row without a converter is not affected by the rows before it.
    if (c.withConverter) copy.addConverter(new TextToPathConverter());
    EXPECT_EQ(copy.canFilterClass(c.read, c.className, c.type), c.expected) << c.className << " read " << c.read;
    EXPECT_EQ(UConverter::instance(), registry);
  }
}

TEST_F(UConverterTest, PackageGivesItsOwnObjectRetainedOrAConversion) {
  // The pointer is kept for its counter, which is read below while the registry is still up.
  auto* converter = new TextToPathConverter();
  registry->addConverter(converter);
  UDataPackage package;
  auto* text = new CmString("/tmp/sample.wav");
  auto* word = new CmString("word");
  ASSERT_TRUE(package.add(text));
  ASSERT_TRUE(package.add(word));
  EXPECT_FALSE(package.add(nullptr));
  // The package holds its own references, so both objects outlive these releases and the pointers
  // stay usable below.
  text->release();
  word->release();
  ASSERT_EQ(package.count(), 2);

  // For the first text the count goes from 1 at creation to 2 in the package, back to 1 after the
  // release above, and to 2 again here; the release below must therefore return 1.
  CmObject* same = package.getObject(0, "CmString");
  EXPECT_EQ(same, text);
  // The package's reference and the caller's.
  EXPECT_EQ(text->release(), 1u);

  EXPECT_TRUE(package.canGetObject(0, "FPath"));
  // The converter names FNPath as its target, which serves a request for FPath because it derives
  // from it. The result is a new object that the caller must release.
  CmObject* path = package.getObject(0, "FPath");
  ASSERT_NE(path, nullptr);
  ASSERT_TRUE(path->isClass("FNPath"));
  // One conversion for two questions: canGetObject answered without converting.
  EXPECT_EQ(converter->conversions, 1);
  path->release();

  // A class the converter cannot reach, or an object it refuses.
  EXPECT_FALSE(package.canGetObject(1, "FPath"));
  // The classes fit here, but "word" does not begin with a slash, so canConvert refuses it.
  EXPECT_EQ(package.getObject(1, "FPath"), nullptr);
  EXPECT_EQ(package.getObject(0, "UBitmap"), nullptr);
  // Unlike getObject, at never converts, so the stored text is no answer for FPath. A null class
  // name accepts whatever is stored, and an index past the end gives null.
  EXPECT_EQ(package.at(0, "FPath"), nullptr);
  EXPECT_EQ(package.at(0, nullptr), text);
  EXPECT_EQ(package.at(2, nullptr), nullptr);

  // Without the registry nothing converts.
  UConverter::shutDown();
  EXPECT_FALSE(package.canGetObject(0, "FPath"));
  EXPECT_EQ(package.getObject(0, "FPath"), nullptr);
}

}  // namespace
