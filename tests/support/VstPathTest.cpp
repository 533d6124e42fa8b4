// Paths in the native form, with stored Windows texts still understood.
#include "support/VstPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/core/CmString.h"
#include "framework/runtime/FNPath.h"
#include "support/VstMemoryStream.h"
#include "tests/common/TestFolders.h"

namespace {
// Exercises path texts from storing and classifying through to files on disk and streams. A path
// is typically built from a literal, changed by one operation and read back through a fixed buffer
// as std::string, so a failed check prints the whole text. Refused operations are followed by a
// second look at the text, because a refusal must not leave a half-made path. The stream tests
// depend on order: values are read back in the order written after a rewind, and a trailing
// integer shows whether each read took exactly its own bytes.
std::string textOf(const VstPath& path) {
  char buffer[VstPath::kBufferSize];
  path.getText(buffer);
  return buffer;
}
// The prefilled buffer separates two outcomes: "C:" writes an empty name, while a
// default-constructed path writes nothing and leaves "untouched" standing.
std::string fileNameOf(const VstPath& path) {
  char buffer[VstPath::kBufferSize] = "untouched";
  path.getFileName(buffer);
  return buffer;
}
}  // namespace

TEST(VstPath, NormalisingStore) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/", "/"},
      {"//server//share", "/server/share"},
      {"/Users/x//y", "/Users/x/y"},
      {"D:\\x", "D:\\x"},
      {"\\\\srv\\x", "\\\\srv\\x"},
      {"proto://h/a", "proto://h/a"},
      {"x.wav", "x.wav"},
      {"abc", "abc"},
      {"Samples", "Samples"},
      {"", ""},
  };
  // Doubled slashes collapse only where the text starts with a slash: "//server//share" becomes
  // "/server/share", but the pair after "proto:" and the leading backslashes of "\\srv\x" survive.
  for (const Case& c : cases) {
    VstPath path(c.in);
    EXPECT_EQ(textOf(path), c.out) << c.in;
  }
  VstPath url("proto://h/a");
  EXPECT_TRUE(url.isUrl());
  EXPECT_EQ(url.separator(), '/');
}

TEST(VstPath, ClassifyStaysInsideShortTexts) {
  VstPath path;
  EXPECT_EQ(path.classify(""), VstPath::kFileSpec);
  EXPECT_EQ(path.classify("a"), VstPath::kFileSpec);
  EXPECT_EQ(path.classify("abc"), VstPath::kFileSpec);
  EXPECT_EQ(path.classify("C:"), VstPath::kNative);
  EXPECT_EQ(path.classify("/"), VstPath::kPosix);
  EXPECT_EQ(path.classify("x.wav"), VstPath::kNative);
  EXPECT_EQ(path.classify((std::string(32, 'n') + ".wav").c_str()), VstPath::kFileSpec);  // 36 characters
  // One character fewer with the same ending, 31 + 4 = 35, flips the answer, so this pair of lines
  // pins the length limit.
  EXPECT_EQ(path.classify((std::string(31, 'n') + ".wav").c_str()), VstPath::kNative);
}

TEST(VstPath, OverlongTextsAreRefusedWholeAndLeaveThePathAlone) {
  VstPath path("/keep");
  // One slash and 1023 letters make 1024 characters, which need 1025 bytes with the terminator.
  // The text below has 1023 characters and fills 1024 bytes exactly.
  const std::string tooLong = "/" + std::string(1023, 'a');
  EXPECT_FALSE(path.setPath(tooLong.c_str()));
  EXPECT_EQ(textOf(path), "/keep");
  const std::string fits = "/" + std::string(1022, 'a');
  EXPECT_TRUE(path.setPath(fits.c_str()));
  EXPECT_EQ(textOf(path).size(), 1023u);
  // The path is already full, so even a single letter must be refused without touching the text.
  EXPECT_FALSE(path.appendName("b"));
  EXPECT_EQ(textOf(path).size(), 1023u);
}

TEST(VstPath, NameParts) {
  EXPECT_EQ(fileNameOf(VstPath("/a")), "a");
  EXPECT_EQ(fileNameOf(VstPath("C:\\a")), "a");
  EXPECT_EQ(fileNameOf(VstPath("C:")), "");
  // Either separator ends the folder part, so a Windows path with a forward slash before the name
  // still yields just the name.
  EXPECT_EQ(fileNameOf(VstPath("C:\\Samples/x.wav")), "x.wav");
  EXPECT_EQ(fileNameOf(VstPath()), "untouched");

  VstPath named("/a/b.wav");
  named.setFileName("");
  EXPECT_EQ(textOf(named), "/a/");
  VstPath windows("C:\\a\\b.wav");
  windows.setFileName("c.aif");
  EXPECT_EQ(textOf(windows), "C:\\a\\c.aif");
  VstPath bare("bare");
  EXPECT_FALSE(bare.setFileName("x"));
  EXPECT_EQ(textOf(bare), "bare");
}

TEST(VstPath, DerivedPaths) {
  struct Case {
    const char* in;
    // A trailing separator marks the text as a folder, so "/a/b/" goes up to "/a/". With a file
    // name, that name goes first and then one folder: "/a/b/f.wav" also gives "/a/". "C:" and "/a"
    // have nothing above them to cut and stay as they are.
    const char* parent;
  } parents[] = {{"C:", "C:"}, {"C:\\a\\", "C:\\"}, {"C:\\a\\b\\", "C:\\a\\"}, {"C:\\a\\b\\f.wav", "C:\\a\\"},
                 {"/a/b/", "/a/"}, {"/a/b/f.wav", "/a/"}, {"/a", "/a"}};
  for (const Case& c : parents) {
    VstPath path(c.in);
    path.toParentFolder();
    EXPECT_EQ(textOf(path), c.parent) << c.in;
  }
  VstPath withSeparator("/a/");
  withSeparator.appendName("b");
  EXPECT_EQ(textOf(withSeparator), "/a/b");
  VstPath without("/a");
  without.appendName("b");
  EXPECT_EQ(textOf(without), "/a/b");

  // Both spellings of the folder must give exactly one separator at the joint.
  for (const char* folder : {"/base", "/base/"}) {
    VstPath relative("sub/f.wav");
    relative.prependFolder(folder);
    EXPECT_EQ(textOf(relative), "/base/sub/f.wav");
  }
  VstPath empty("");
  empty.prependFolder("/base");
  EXPECT_EQ(textOf(empty), "/base");
}

TEST(VstPath, UrlParts) {
  char buffer[VstPath::kBufferSize];
  VstUrlPath hostOnly("proto://h");
  // A host counts only when a slash follows it. The buffer has not been written before this call,
  // so the next check also proves that a failing getHost still leaves a terminated, empty text.
  EXPECT_FALSE(hostOnly.getHost(buffer));
  EXPECT_STREQ(buffer, "");
  VstUrlPath url("proto://h/p/q");
  EXPECT_TRUE(url.getScheme(buffer));
  EXPECT_STREQ(buffer, "proto");
  EXPECT_TRUE(url.getHost(buffer));
  EXPECT_STREQ(buffer, "h");
  EXPECT_TRUE(url.replaceHost("k"));
  EXPECT_EQ(textOf(url), "proto://k/p/q");
  VstUrlPath noPath("proto://h/");
  // Nothing follows the slash here, so the host is not replaced and the text stays whole.
  EXPECT_FALSE(noPath.replaceHost("k"));
  EXPECT_EQ(textOf(noPath), "proto://h/");
  VstUrlPath unchanged("no//normalising");
  EXPECT_EQ(textOf(unchanged), "no//normalising");
  EXPECT_TRUE(unchanged.isUrl());
}

TEST(VstPath, SizesEqualityAndLegalNames) {
  // A path that was never set reports the full 1024 bytes, while a stored text reports its length
  // plus the terminator: 0 + 1 for "" and 3 + 1 for "/ab".
  EXPECT_EQ(VstPath().textSize(), 1024);
  EXPECT_EQ(VstPath("").textSize(), 1);
  EXPECT_EQ(VstPath("/ab").textSize(), 4);
  VstPath a("/x"), b("/x"), none;
  EXPECT_TRUE(a.equalsPath(&b));
  EXPECT_FALSE(a.equalsPath(&none));
  // An unset path differs even from itself, so equality cannot serve as an identity check.
  EXPECT_TRUE(none.differsFrom(&none));

  char name[] = "  a:b";
  EXPECT_TRUE(makeLegalFileName(name));
  EXPECT_STREQ(name, "__a_b");
  char clean[] = "fine.wav";
  EXPECT_FALSE(makeLegalFileName(clean));
  char empty[] = "";
  EXPECT_FALSE(makeLegalFileName(empty));
  // The bar ends the hex escape, so the text is 'a' and four characters to replace, giving one
  // underscore for each.
  char controls[] = "a\x01|'?";
  EXPECT_TRUE(makeLegalFileName(controls));
  EXPECT_STREQ(controls, "a____");
}

TEST(VstPath, FileSystemQuestions) {
  const std::string folder = testing_support::makeTempFolder("path");
  VstPath file((folder + "/take.wav").c_str());
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(file.modificationTime(), 0);
  // No file of that name exists yet, so the call succeeds and keeps the name.
  EXPECT_TRUE(file.makeUniqueName());
  EXPECT_EQ(fileNameOf(file), "take.wav");
  std::ofstream(folder + "/take.wav") << "x";
  std::ofstream(folder + "/take1.wav") << "x";
  EXPECT_TRUE(file.exists());
  EXPECT_GT(file.modificationTime(), 11644473600LL);
  // With take.wav and take1.wav both present, the number before the extension counts on to 2.
  file.makeUniqueName();
  EXPECT_EQ(fileNameOf(file), "take2.wav");

  VstPath sub(folder.c_str());
  EXPECT_TRUE(sub.createSubFolder("new"));
  // Creating the folder also moves the path into it and ends the text with a separator.
  EXPECT_EQ(textOf(sub), folder + "/new/");
  EXPECT_TRUE(sub.exists());
}

TEST(VstPath, StoredFormRoundTripsAndKeepsTheStreamInStep) {
  VstMemoryStream stream;
  VstPath first("/one/a.wav"), empty(""), none;
  first.writeTo(&stream);
  empty.writeTo(&stream);
  none.writeTo(&stream);  // becomes an empty text
  stream.writeInt32(0x12345678);
  stream.rewind();
  VstPath a, b, c;
  a.readFrom(&stream);
  // "/one/a.wav" has 10 characters, and the stored form adds one byte for the terminator.
  EXPECT_EQ(stream.tell(), 11);
  b.readFrom(&stream);
  c.readFrom(&stream);
  EXPECT_EQ(textOf(a), "/one/a.wav");
  EXPECT_EQ(textOf(b), "");
  EXPECT_EQ(textOf(c), "");
  int32_t tail = 0;
  EXPECT_TRUE(stream.readInt32(&tail));
  EXPECT_EQ(tail, 0x12345678);
}

TEST(VstPath, FileSpecRecordInAStream) {
  uint8_t record[70 + 16] = {};
  record[0] = 0xFF;  // volume reference
  record[1] = 0xFF;
  record[6] = 5;
  std::memcpy(record + 7, "a.wav", 5);
  std::memcpy(record + 70, "/vol/s/a.wav", 13);
  VstMemoryStream stream;
  // 70 bytes of record are followed by 12 characters and a terminator, 83 in all. The path must
  // come from that text, not from the short name inside the record, and the integer behind it must
  // stay unread.
  stream.write(record, 70 + 13);
  stream.writeInt32(7);
  stream.rewind();
  VstPath path;
  path.readFrom(&stream);
  EXPECT_EQ(textOf(path), "/vol/s/a.wav");
  EXPECT_EQ(stream.tell(), 83);
}

// A framework path hands over its text: a native path its native text, anything else "".
TEST(VstPath, AssignFromFrameworkObjects) {
  VstPath path("/old/place.wav");
  FNPath native("/Samples/Kick.wav", 0);
  ASSERT_TRUE(path.assignFromObject(&native));
  // textPointer may be null, and building a std::string from null is undefined, so null is mapped
  // to "" first.
  EXPECT_EQ(std::string(path.textPointer() ? path.textPointer() : ""), "/Samples/Kick.wav");
  CmString notAPath("hello");
  path.assignFromObject(&notAPath);
  EXPECT_EQ(std::string(path.textPointer() ? path.textPointer() : ""), "");
  path.assignFromObject(nullptr);
  EXPECT_EQ(std::string(path.textPointer() ? path.textPointer() : ""), "");
}
