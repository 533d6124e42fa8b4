// URLs: the parse and print table, escaping, equality, stored forms and file URLs.
#include "framework/runtime/FUrl.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrlHandler.h"

namespace {

class FUrlTest : public ::testing::Test {
 protected:
  // Outside an application nobody runs the start-up hooks; the URL needs the registry's ports.
  static void SetUpTestSuite() {
    FUrlHandler::registerFileProtocol();
    FUrlHandler::registerHttpProtocol();
    FUrlHandler::registerHttpsProtocol();
    FUrlHandler::registerStmpProtocol();
  }
};

std::string str(const CmStr& s) { return s.text(); }

struct ParseCase {
  const char* text;
  const char* protocol;
  const char* host;
  uint16_t port;
  const char* file;
  const char* user;
  const char* password;
  const char* folder;
  const char* leaf;
  uint16_t kind;
  const char* printed;
};

TEST_F(FUrlTest, ParsesAndPrintsTheTable) {
  const ParseCase cases[] = {
      {"http://joe:secret@example.com:8080/a/b.txt", "http", "example.com", 8080, "a/b.txt", "joe", "secret",
       "http://example.com:8080/a", "b.txt", FPath::kFile, "http://example.com:8080/a/b.txt"},
      // A registered protocol without a port takes the registry's.
      {"http://example.com", "http", "example.com", 80, "", "", "", "http://example.com:80", "", FPath::kFolder,
       "http://example.com:80/"},
      {"zork://h", "zork", "h", 0, "", "", "", "zork://h", "", FPath::kFolder, "zork://h/"},
      {"zork://", "zork", "", 0, "", "", "", "zork://", "", FPath::kFolder, "zork://"},
      // User information without ':' sets neither user nor password.
      {"http://joe@h/", "http", "h", 80, "", "", "", "http://h:80", "", FPath::kFolder, "http://h:80/"},
      {"x://h/dir/", "x", "h", 0, "dir/", "", "", "x://h", "dir", FPath::kFolder, "x://h/dir/"},
      {"x://h/dir/f", "x", "h", 0, "dir/f", "", "", "x://h/dir", "f", FPath::kFile, "x://h/dir/f"},
      {"  x://h:21/a  ", "x", "h", 21, "a", "", "", "x://h:21", "a", FPath::kFile, "x://h:21/a"},
      // No port has that number: it counts as none given.
      {"x://h:99999/a", "x", "h", 0, "a", "", "", "x://h", "a", FPath::kFile, "x://h/a"},
      {"file:///C:/dir/a%20b.wav", "file", "", 0, "C:/dir/a%20b.wav", "", "", "file:///C:/dir", "a%20b.wav",
       FPath::kFile, "file:///C:/dir/a%20b.wav"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    FUrl url(c.text);
    EXPECT_EQ(str(url.getProtocol()), c.protocol);
    EXPECT_EQ(str(url.getHost()), c.host);
    EXPECT_EQ(url.getPort(), c.port);
    EXPECT_EQ(str(url.getFile()), c.file);
    EXPECT_EQ(str(url.getUser()), c.user);
    EXPECT_EQ(str(url.getPassword()), c.password);
    EXPECT_EQ(str(url.folderText()), c.folder);
    EXPECT_EQ(str(url.getName()), c.leaf);
    EXPECT_EQ(url.getKind(), c.kind);
    EXPECT_EQ(str(url.text()), c.printed);
    EXPECT_EQ(str(url.fullText()), c.printed);
    // The printed form parses back to the same URL, user and password aside.
    FUrl again(c.printed);
    again.setUser(c.user);
    again.setPassword(c.password);
    EXPECT_TRUE(again.isEqual(&url));
  }
}

TEST_F(FUrlTest, ReparsingKeepsOnlyTheProtocol) {
  FUrl url("zork://joe:pw@old:99/a/b");
  url.parse("newhost");
  EXPECT_EQ(str(url.getProtocol()), "zork");
  EXPECT_EQ(str(url.getHost()), "newhost");
  EXPECT_EQ(url.getPort(), 0);
  EXPECT_EQ(str(url.getFile()), "");
  EXPECT_EQ(str(url.getUser()), "");
  EXPECT_EQ(str(url.getPassword()), "");
  EXPECT_EQ(str(url.text()), "zork://newhost/");

  FUrl fromParts("http", "  h  ", " x/y ");
  EXPECT_EQ(str(fromParts.text()), "http://h:80/x/y");
}

TEST_F(FUrlTest, AscendAndDescendWorkOnTheFilePart) {
  FUrl url("x://h/a/b/c");
  ASSERT_TRUE(url.ascend());
  EXPECT_EQ(str(url.getFile()), "a/b/");
  EXPECT_TRUE(url.isFolder());
  EXPECT_EQ(str(url.getName()), "b");
  EXPECT_EQ(str(url.folderText()), "x://h/a");

  FUrl single("x://h/a");
  ASSERT_TRUE(single.ascend());
  EXPECT_EQ(str(single.getFile()), "");
  EXPECT_TRUE(single.isRoot());
  EXPECT_FALSE(single.ascend());

  single.descend("dir", FPath::kFolder);
  EXPECT_EQ(str(single.getFile()), "dir/");
  single.descend("f.wav", FPath::kFile);
  EXPECT_EQ(str(single.getFile()), "dir/f.wav");
  EXPECT_EQ(str(single.getName()), "f.wav");
  EXPECT_TRUE(single.isFile());
  EXPECT_EQ(str(single.text()), "x://h/dir/f.wav");
}

TEST_F(FUrlTest, EscapingTable) {
  struct Case {
    const char* in;
    const char* escaped;
  } cases[] = {
      {"a b:c", "a%20b%3ac"},
      {"\n", "%0a"},
      {"-./&+=?_~AZaz09", "-./&+=?_~AZaz09"},
      {"\xc3\xa9", "%c3%a9"},
      {"100%", "100%25"},
  };
  for (const Case& c : cases) {
    CmStr s(c.in);
    urlEscape(s);
    EXPECT_EQ(str(s), c.escaped) << c.in;
  }
  struct Back {
    const char* in;
    const char* out;
  } backs[] = {
      {"%2541", "%41"},  // a '%' made by unescaping is not read again
      {"a%20b%3A", "a b:"},
      {"%C3%a9", "\xc3\xa9"},
      {"50%", "50%"},
      {"%4", "%4"},
      {"%zz1", "%zz1"},
      {"a%00b", "a%00b"},  // a NUL would cut the text short
  };
  for (const Back& b : backs) {
    CmStr s(b.in);
    urlUnescape(s);
    EXPECT_EQ(str(s), b.out) << b.in;
  }
}

// Any text without NUL survives escaping and unescaping, and the escaped form holds only the
// characters a URL file part may carry.
TEST_F(FUrlTest, EscapeRoundTripsRandomBytes) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string original;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) original.push_back(static_cast<char>(1 + random() % 255));
    CmStr s(original.c_str());
    urlEscape(s);
    for (const char* p = s.text(); *p; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      ASSERT_TRUE(std::isalnum(c) || std::string("-./&+=?_~%").find(static_cast<char>(c)) != std::string::npos)
          << s.text();
    }
    urlUnescape(s);
    ASSERT_EQ(std::string(s.text()), original);
  }
}

TEST_F(FUrlTest, EqualityComparesTheSixPartsOnly) {
  FUrl a("x://u:p@h:5/f");
  FUrl b("x://u:p@h:5/f");
  EXPECT_TRUE(a.isEqual(&b));
  FUrl otherPassword("x://u:q@h:5/f");
  EXPECT_FALSE(a.isEqual(&otherPassword));
  FUrl otherPort("x://u:p@h:6/f");
  EXPECT_FALSE(a.isEqual(&otherPort));
  // The path part is not compared: a leaf renamed behind the URL's back changes nothing.
  b.setName("other");
  EXPECT_TRUE(a.isEqual(&b));
  FPath plain(a.folderText().text(), FPath::kFolder);
  plain.setName(a.getName().text());
  EXPECT_FALSE(a.isEqual(&plain));
}

TEST_F(FUrlTest, ArchiveDropsThePassword) {
  FUrl url("x://joe:secret@h:77/a/b");
  FMemoryStream stream;
  {
    FObjectArchive out(&stream, true);
    ASSERT_TRUE(out.writeObject(&url, false));
  }
  stream.rewind();
  FObjectArchive in(&stream, false);
  CmRef<CmObject> back(in.readObject("FUrl", false));
  ASSERT_TRUE(back);
  auto* read = static_cast<FUrl*>(back.get());
  EXPECT_EQ(str(read->text()), "x://h:77/a/b");
  EXPECT_EQ(str(read->getUser()), "joe");
  EXPECT_EQ(str(read->getPassword()), "");
  EXPECT_EQ(str(read->getName()), "b");

  // Archives of class version 0 end after the file part.
  FMemoryStream old;
  old.writeString("x");
  old.writeString("h");
  old.writeUInt16(9);
  old.writeString("f");
  old.rewind();
  FObjectArchive oldIn(&old, false);
  FUrl v0("y://user:pw@z/q");
  ASSERT_TRUE(v0.loadFromArchive(oldIn));
  EXPECT_EQ(str(v0.text()), "x://h:9/f");
  EXPECT_EQ(str(v0.getUser()), "");
}

TEST_F(FUrlTest, AttributeFormLeavesOutThePassword) {
  FUrl url("x://joe:secret@h:77/a/b");
  FAttributes attributes;
  ASSERT_TRUE(url.storeAttributes(attributes));
  EXPECT_STREQ(attributes.getString("Protocol"), "x");
  EXPECT_STREQ(attributes.getString("Host"), "h");
  EXPECT_EQ(attributes.getInt64("Port"), 77);
  EXPECT_STREQ(attributes.getString("File"), "a/b");
  EXPECT_STREQ(attributes.getString("User"), "joe");
  EXPECT_FALSE(attributes.hasAttribute("Password"));

  FUrl back("y://old:pw@z:5/q");
  ASSERT_TRUE(back.loadAttributes(attributes));
  EXPECT_EQ(str(back.text()), "x://h:77/a/b");
  EXPECT_EQ(str(back.getUser()), "joe");
  EXPECT_EQ(str(back.getPassword()), "");
  EXPECT_EQ(str(back.getName()), "b");

  // Empty parts: only protocol, host and port are stored, and a missing port stays.
  FUrl bare("x://");
  FAttributes few;
  bare.storeAttributes(few);
  EXPECT_STREQ(few.getString("Host"), "");
  EXPECT_FALSE(few.hasAttribute("File"));
  EXPECT_FALSE(few.hasAttribute("User"));
  few.removeAttribute("Port");
  FUrl keepsPort("q://w:9/e");
  ASSERT_TRUE(keepsPort.loadAttributes(few));
  EXPECT_EQ(str(keepsPort.text()), "x://:9");
}

TEST_F(FUrlTest, InterfaceFace) {
  FUrl url("");
  IUrl* face = nullptr;
  ASSERT_EQ(url.queryInterface(IID_IUrl, reinterpret_cast<void**>(&face)), S_OK);
  ASSERT_EQ(face, static_cast<IUrl*>(&url));
  EXPECT_EQ(url.getRefCount(), 2);
  face->release();
  IPath* path = nullptr;
  ASSERT_EQ(url.queryInterface(IID_IPath, reinterpret_cast<void**>(&path)), S_OK);
  path->release();

  EXPECT_EQ(face->setText("x://h/a b"), S_OK);
  char buffer[IUrl::kTextBufferSize];
  EXPECT_EQ(face->getText(buffer), S_OK);
  EXPECT_STREQ(buffer, "x://h/a b");
  EXPECT_EQ(face->setParts("x", " h ", 8, "f"), S_OK);
  EXPECT_EQ(face->getText(buffer), S_OK);
  EXPECT_STREQ(buffer, "x://h:8/f");

  // Texts that do not fit are refused, never cut.
  std::string longFile(IUrl::kTextBufferSize, 'a');
  url.setFile(longFile.c_str(), false);
  EXPECT_EQ(face->getText(buffer), S_FALSE);
  EXPECT_STREQ(buffer, "");
  char pathBuffer[IPath::kPathBufferSize];
  EXPECT_EQ(url.ipGetPath(pathBuffer), S_FALSE);

  // The id creator makes a fresh URL and hands out its URL face.
  runDeferredRegistrations();
  IUnknown* made = createInstanceForUid(IID_IUrl);
  ASSERT_NE(made, nullptr);
  void* behind = nullptr;
  ASSERT_EQ(made->queryInterface(GUID{}, &behind), S_OK);
  auto* madeUrl = static_cast<CmObject*>(behind);
  EXPECT_TRUE(madeUrl->isClass("FUrl"));
  EXPECT_EQ(static_cast<IUrl*>(static_cast<FUrl*>(madeUrl)), made);
  made->release();

  EXPECT_EQ(face->openStream(nullptr), E_INVALIDARG);
  FMemoryStream dummy;
  IByteStream* stream = dummy.asByteStream();
  EXPECT_EQ(face->openStream(&stream), S_FALSE);  // no handler for protocol "x"
  EXPECT_EQ(stream, nullptr);
}

TEST_F(FUrlTest, FileUrlsNameNativePaths) {
  CmRef<FNPath> drive(FUrl("file:///C:/dir/a%20b.wav").createNativePath());
  ASSERT_TRUE(drive);
  EXPECT_EQ(str(drive->getName()), "a b.wav");
  EXPECT_EQ(str(drive->folderText()), "C:/dir/");

  CmRef<FNPath> local(FUrl("file:///tmp/x%25y.wav").createNativePath());
  ASSERT_TRUE(local);
  EXPECT_EQ(str(local->fullText()), "/tmp/x%y.wav");

  for (const char* native : {"/tmp/x%41 y.wav", "C:/dir/a.wav", "/"}) {
    FNPath path(native, FPath::kFile);
    CmRef<FUrl> url(FUrl::createFromNativePath(path));
    ASSERT_TRUE(url);
    CmRef<FNPath> back(url->createNativePath());
    if (std::string(native) == "/") {
      EXPECT_FALSE(back);  // the root names no file
      continue;
    }
    ASSERT_TRUE(back) << native;
    EXPECT_EQ(str(back->fullText()), native);
  }
  FNPath windows("C:\\dir\\a.wav", FPath::kFile);
  EXPECT_EQ(str(CmRef<FUrl>(FUrl::createFromNativePath(windows))->text()), "file:///C:/dir/a.wav");

  EXPECT_FALSE(CmRef<FNPath>(FUrl("http://h/a").createNativePath()));
  EXPECT_FALSE(CmRef<FNPath>(FUrl("file://").createNativePath()));
}

TEST_F(FUrlTest, CopiesGetTheirOwnHandler) {
  FUrl url("file:///tmp/a");
  FUrl plainCopy(url);
  EXPECT_EQ(plainCopy.handlerObject(), nullptr);
  ASSERT_TRUE(url.getHandler());
  FUrl copy(url);
  ASSERT_NE(copy.handlerObject(), nullptr);
  EXPECT_NE(copy.handlerObject(), url.handlerObject());
  EXPECT_EQ(copy.handlerObject()->getUrl(), &copy);
  // A new protocol drops the handler made for the old one.
  copy.setProtocol("zork");
  EXPECT_EQ(copy.handlerObject(), nullptr);
  EXPECT_FALSE(copy.getHandler());
}

}  // namespace
