// The plug-in info file: its attribute form both ways, the search beside and below the library,
// and files that are cut, mistyped or not there.
#include "plugin/VSTPluginInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "framework/core/ClassInfo.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "platform/vst/VstTypes.h"
#include "plugin/WebLink.h"
#include "tests/common/TestFolders.h"

namespace {

using testing_support::writeFile;

// Returns the path so that calls can be nested. mkdir makes one level only, so a parent folder has
// to be made first, as the search test does with x and then y.
std::string makeFolder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  return path;
}

FNPath folderPath(const std::string& text) { return FNPath(text.c_str(), FPath::kFolder); }

// Adds the root element the loader asks for; another root is refused, as the hostile cases show.
std::string document(const std::string& body) { return "<VSTPluginInfo>\r\n" + body + "</VSTPluginInfo>\r\n"; }

// Name and value go in unescaped, so callers must not pass quotes, "<" or "&".
std::string text(const char* name, const char* value) {
  return std::string("   <string name=\"") + name + "\" value=\"" + value + "\"/>\r\n";
}

// Written by hand in the document form the persistence layer writes: every key the file knows,
// the ids in both text forms, links under their short class name, and objects of the wrong
// class in the lists.
const std::string kFullDocument = document(
    text("uniqueID", "VsX1") + text("effectName", "Varnix Orchestra") + text("effectAppName", "VarnixOrchestra") +
    text("skinDefine", "orchestra") + text("helpFileName", "Orchestra.pdf") +
    text("CLSID", "{12345678-9ABC-DEF0-0123-456789ABCDEF}") + text("CLSID_Editor", "0F1E2D3C4B5A69788796A5B4C3D2E1F0") +
    text("menuTitle", "On the Web") +
    "   <list name=\"links\" type=\"obj\">\r\n"
    "      <obj class=\"WebLink\" ID=\"1\"><string name=\"title\" value=\"Home\"/>"
    "<string name=\"url\" value=\"https://example.org/a\"/></obj>\r\n"
    "      <obj class=\"CmString\" ID=\"2\"><string name=\"s\" value=\"not a link\"/></obj>\r\n"
    "      <obj class=\"WebLink\" ID=\"3\"><string name=\"title\" value=\"Home\"/>"
    "<string name=\"url\" value=\"https://example.org/b\"/></obj>\r\n"
    "      <obj class=\"WebLink\" ID=\"4\"><string name=\"title\" value=\"Shop\"/></obj>\r\n"
    "   </list>\r\n"
    "   <int name=\"numMonoOutputs\" value=\"4\"/>\r\n"
    "   <int name=\"numStereoOutputs\" value=\"-1\"/>\r\n"
    "   <int name=\"num51Outputs\" value=\"1\"/>\r\n"
    "   <list name=\"monoOutputNames\" type=\"obj\">\r\n"
    "      <obj class=\"CmString\" ID=\"5\"><string name=\"s\" value=\"Kick\"/></obj>\r\n"
    "      <obj class=\"WebLink\" ID=\"6\"><string name=\"title\" value=\"stray\"/></obj>\r\n"
    "      <obj class=\"CmString\" ID=\"7\"><string name=\"s\" value=\"Snare\"/></obj>\r\n"
    "   </list>\r\n"
    "   <list name=\"surroundOutputNames\" type=\"obj\">\r\n"
    "      <obj class=\"CmString\" ID=\"8\"><string name=\"s\" value=\"Room\"/></obj>\r\n"
    "   </list>\r\n"
    "   <float name=\"masterTuneCenterHz\" value=\"442.5\"/>\r\n"
    "   <int name=\"defaultCategory\" value=\"7\"/>\r\n"
    "   <int name=\"receiveMidiCC\" value=\"0\"/>\r\n");

// Each name is closed by ";", so an empty one still shows: "Main" and "" give "Main;;". The cast
// is unchecked and relies on the loader having dropped objects of other classes.
std::string names(const CmArray& list) {
  std::string out;
  for (int32_t i = 0; i < list.count(); ++i) out += std::string(static_cast<CmString*>(list.at(i))->text()) + ";";
  return out;
}

std::string idText(const FUID& id) {
  // Room for the 38 characters of the braced form (32 digits, 4 dashes, 2 braces) and the
  // terminator.
  char buffer[39];
  id.toRegistryString(buffer);
  return buffer;
}

// Every member the file can carry, as one comparable text.
std::string summary(const VSTPluginInfo& info) {
  // The "|" between the members keeps them apart, so a text that ends up in the neighbouring
  // member changes the result even where other members are empty.
  std::string out = std::to_string(info.uniqueID) + "|" + info.effectName.text() + "|" + info.effectAppName.text() +
                    "|" + info.skinDefine.text() + "|" + info.helpFileName.text() + "|" + idText(info.classId) + "|" +
                    idText(info.editorClassId) + "|" + info.menuTitle.text() + "|";
  for (int32_t i = 0; i < info.links.count(); ++i) {
    auto* link = static_cast<WebLink*>(info.links.at(i));
    // getUrl has to give a text even for a link without an address, because a null pointer cannot
    // be appended to a string.
    out += std::string(link->getTitle()) + "=" + link->getUrl() + ";";
  }
  // to_string writes the tuning with six decimals, so 415.3 becomes "415.300000" and smaller
  // differences do not show in the comparison.
  out += "|" + std::to_string(info.numMonoOutputs) + "," + std::to_string(info.numStereoOutputs) + "," +
         std::to_string(info.num51Outputs) + "|" + names(info.monoOutputNames) + "|" + names(info.stereoOutputNames) +
         "|" + names(info.surroundOutputNames) + "|" + std::to_string(info.masterTuneCenterHz) + "|" +
         std::to_string(info.defaultCategory) + "|" + std::to_string(info.receiveMidiCC);
  return out;
}

// Taken from a new object, so a changed default needs no second change here. It is computed before
// main runs, so the constructor has to work that early.
const std::string kDefaults = summary(VSTPluginInfo());

TEST(VSTPluginInfo, StartsWithItsDefaultsAndIsMadeByName) {
  CmRef<CmObject> made(ClassRegistry::createByName("VSTPluginInfo"));
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->isKindOf("CmObject"));
  auto* info = static_cast<VSTPluginInfo*>(made.get());
  EXPECT_EQ(info->uniqueID, 0);
  // A missing count is -1 and not 0, because a 0 written in the file is a value of its own and is
  // kept, as the attribute cases below show.
  EXPECT_EQ(info->numMonoOutputs, -1);
  EXPECT_EQ(info->numStereoOutputs, -1);
  EXPECT_EQ(info->num51Outputs, -1);
  EXPECT_EQ(info->masterTuneCenterHz, 440.0);
  EXPECT_EQ(info->defaultCategory, -1);
  EXPECT_EQ(info->receiveMidiCC, 1);
  EXPECT_FALSE(info->classId.isValid());
  EXPECT_FALSE(info->editorClassId.isValid());
  EXPECT_TRUE(info->effectName.isEmpty() && info->effectAppName.isEmpty() && info->menuTitle.isEmpty());
  EXPECT_TRUE(info->links.isEmpty() && info->monoOutputNames.isEmpty());
  EXPECT_FALSE(info->loaded);
  // Links are registered under the info's scope and answer to their short name as well.
  CmRef<CmObject> link(ClassRegistry::createByName("VSTPluginInfo::WebLink"));
  ASSERT_TRUE(link);
  // The class name is the scoped one, while isKindOf also accepts the short form. The scope is
  // only part of the name: a link is no kind of VSTPluginInfo.
  EXPECT_STREQ(link->getClassName(), "VSTPluginInfo::WebLink");
  EXPECT_TRUE(link->isKindOf("WebLink"));
  EXPECT_TRUE(link->isKindOf("CmObject"));
  EXPECT_FALSE(link->isKindOf("VSTPluginInfo"));
}

TEST(VSTPluginInfo, ReadsAHandWrittenFileBesideTheLibrary) {
  const std::string folder = testing_support::makeTempFolder("info");
  writeFile(folder + "/vstpluginfo.xml", kFullDocument);
  VSTPluginInfo info;
  // The loader is given the folder, not the file, and adds the fixed name vstpluginfo.xml itself.
  ASSERT_TRUE(info.loadPluginInfo(folderPath(folder)));
  // The id is stored as four characters and becomes one 32-bit number, with the first character in
  // the highest byte.
  EXPECT_EQ(info.uniqueID, vstFourCC('V', 's', 'X', '1'));
  EXPECT_STREQ(info.effectName.text(), "Varnix Orchestra");
  EXPECT_STREQ(info.effectAppName.text(), "VarnixOrchestra");
  EXPECT_STREQ(info.skinDefine.text(), "orchestra");
  EXPECT_STREQ(info.helpFileName.text(), "Orchestra.pdf");
  EXPECT_EQ(idText(info.classId), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  // This id stands in the file as 32 bare digits, the one above with braces and dashes. Both forms
  // are read, and both print in the braced form.
  EXPECT_EQ(idText(info.editorClassId), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  EXPECT_STREQ(info.menuTitle.text(), "On the Web");
  ASSERT_EQ(info.links.count(), 3);  // the text object among the links is dropped
  // The third link, "Shop", has no url key and reads as an empty text, not as null.
  EXPECT_STREQ(static_cast<WebLink*>(info.links.at(2))->getUrl(), "");
  EXPECT_EQ(info.numMonoOutputs, 4);
  EXPECT_EQ(info.numStereoOutputs, -1);
  EXPECT_EQ(info.num51Outputs, 1);
  // The stray link between the two names is dropped without disturbing their order.
  EXPECT_EQ(names(info.monoOutputNames), "Kick;Snare;");
  // The file has no stereoOutputNames key, which gives an empty list and no failure.
  EXPECT_EQ(names(info.stereoOutputNames), "");
  EXPECT_EQ(names(info.surroundOutputNames), "Room;");
  EXPECT_EQ(info.masterTuneCenterHz, 442.5);
  EXPECT_EQ(info.defaultCategory, 7);
  EXPECT_EQ(info.receiveMidiCC, 0);

  // Equal titles: the first link answers.
  ASSERT_NE(info.findLink("Home"), nullptr);
  EXPECT_STREQ(info.findLink("Home")->getUrl(), "https://example.org/a");
  EXPECT_STREQ(info.findLink("Shop")->getTitle(), "Shop");
  // Titles are compared with regard to case, and a null title finds nothing.
  EXPECT_EQ(info.findLink("home"), nullptr);
  EXPECT_EQ(info.findLink(nullptr), nullptr);
}

TEST(VSTPluginInfo, StoredFormWrittenByThePersistenceWriterReadsBack) {
  VSTPluginInfo info;
  info.uniqueID = vstFourCC('Q', 'm', 'k', '9');
  // Characters that mean something in XML: they come back unchanged only if the writer escapes
  // them and the reader undoes it.
  info.effectName = "Name <&> \"quoted\"";
  info.effectAppName = "App";
  info.helpFileName = "Help.pdf";
  // Generated ids have no fixed text to compare with, which is why the test compares whole
  // summaries.
  ASSERT_TRUE(info.classId.generate());
  ASSERT_TRUE(info.editorClassId.generate());
  info.menuTitle = "Links";
  info.links.add(new WebLink("One", "https://example.org/1"));
  // A link without an address has to survive storing as well as cloning.
  info.links.add(new WebLink("Two", nullptr));
  // Eight outputs but only two names: the count and the list are stored independently and neither
  // is fitted to the other.
  info.numStereoOutputs = 8;
  info.stereoOutputNames.add(new CmString("Main"));
  // The empty name must stay as an entry of its own, or later names would move to the wrong
  // output.
  info.stereoOutputNames.add(new CmString(""));
  info.masterTuneCenterHz = 415.3;
  info.defaultCategory = 3;
  info.receiveMidiCC = 2;

  // The clone is deep: changing the original's lists leaves it as it was.
  CmRef<CmObject> clone(info.clone());
  ASSERT_TRUE(clone);
  // Taken before the original is changed further down, since both the clone and the object read
  // back are compared with it.
  const std::string expected = summary(info);
  EXPECT_EQ(summary(*static_cast<VSTPluginInfo*>(clone.get())), expected);

  CmRef<FAttributes> set(new FAttributes);
  // Storing takes two steps: the object fills an attribute set, then the archive writes that set
  // under the root name the loader expects.
  ASSERT_TRUE(info.storeAttributes(*set));
  CmRef<FMemoryStream> stream(new FMemoryStream);
  FXmlArchive archive(stream.get(), FXmlArchive::kWriting);
  ASSERT_TRUE(archive.writeDocument("VSTPluginInfo", *set));
  const std::string folder = testing_support::makeTempFolder("written");
  // The length comes from the stream, so the buffer needs no terminator.
  const std::string stored(reinterpret_cast<const char*>(stream->getBuffer()), static_cast<size_t>(stream->getSize()));
  // The writer uses the scoped class name, the hand-written document above the short one; the
  // loader has to accept both.
  EXPECT_NE(stored.find("<obj class=\"VSTPluginInfo::WebLink\""), std::string::npos) << stored;
  writeFile(folder + "/vstpluginfo.xml", stored);

  // Changes a link in place, which would show in a clone that shared the link objects. Emptying
  // the name list does the same check for the list itself.
  static_cast<WebLink*>(info.links.at(0))->setUrl("changed");
  info.stereoOutputNames.removeAll();
  EXPECT_EQ(summary(*static_cast<VSTPluginInfo*>(clone.get())), expected);

  VSTPluginInfo back;
  ASSERT_TRUE(back.loadPluginInfo(folderPath(folder)));
  EXPECT_EQ(summary(back), expected);
}

TEST(VSTPluginInfo, AttributeKeysOfEveryKind) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one sets only
    // the keys its case is about.
    void (*fill)(FAttributes&);
    int32_t uniqueID;
    const char* appName;
    int32_t mono;
    double tune;
  };
  // The first four bytes of the text make the id, and later ones are ignored: "WXYZ12" gives the
  // id of "WXYZ". Fewer than four leave it at 0. With signed characters, the bytes of the third
  // case would spill into the higher ones.
  const Case cases[] = {
      {"four letters", [](FAttributes& s) { s.setString("uniqueID", "Abcd"); }, vstFourCC('A', 'b', 'c', 'd'), "", -1,
       440.0},
      {"longer text takes four", [](FAttributes& s) { s.setString("uniqueID", "WXYZ12"); },
       vstFourCC('W', 'X', 'Y', 'Z'), "", -1, 440.0},
      {"high bytes stay unsigned", [](FAttributes& s) { s.setString("uniqueID", "\xC3\xA9\xC3\xA8"); },
       static_cast<int32_t>(0xC3A9C3A8u), "", -1, 440.0},
      {"three letters leave it", [](FAttributes& s) { s.setString("uniqueID", "Abc"); }, 0, "", -1, 440.0},
      {"a number is the wrong type",
       [](FAttributes& s) {
         // Every key here is present but of the wrong kind: no text is turned into a number and no
         // number into a text. The numbers keep their defaults and the name becomes empty.
         s.setInt64("uniqueID", 0x41424344);
         s.setString("numMonoOutputs", "3");
         s.setString("masterTuneCenterHz", "abc");
         s.setInt64("effectAppName", 5);
       },
       0, "", -1, 440.0},
      {"present values",
       [](FAttributes& s) {
         s.setString("effectAppName", "App");
         s.setInt64("numMonoOutputs", 0);
         // A whole number is accepted under the key of a real one and gives 430.0, unlike the text
         // "abc" in the case before.
         s.setInt64("masterTuneCenterHz", 430);
       },
       0, "App", 0, 430.0},
  };
  for (const Case& c : cases) {
    VSTPluginInfo info;
    info.effectAppName = "before";  // a missing text key empties the member
    CmRef<FAttributes> set(new FAttributes);
    c.fill(*set);
    // Keys that are missing or of the wrong kind do not make loading fail; they only decide what
    // each member ends up with.
    ASSERT_TRUE(info.loadAttributes(*set)) << c.what;
    EXPECT_EQ(info.uniqueID, c.uniqueID) << c.what;
    EXPECT_STREQ(info.effectAppName.text(), c.appName) << c.what;
    EXPECT_EQ(info.numMonoOutputs, c.mono) << c.what;
    EXPECT_EQ(info.masterTuneCenterHz, c.tune) << c.what;
  }

  // A set of the wrong kinds under the list keys leaves the lists empty.
  VSTPluginInfo info;
  // The old link shows that loading empties the list even if the key holds something that is no
  // list.
  info.links.add(new WebLink("old", "x"));
  CmRef<FAttributes> set(new FAttributes);
  set->setString("links", "https://example.org");
  // This key does hold a list, but of plain strings where CmString objects are expected, so
  // nothing is taken from it.
  set->appendStringToList("monoOutputNames", "plain text");
  ASSERT_TRUE(info.loadAttributes(*set));
  EXPECT_TRUE(info.links.isEmpty());
  EXPECT_TRUE(info.monoOutputNames.isEmpty());
}

TEST(VSTPluginInfo, FindsTheFileInTheFirstSubFolderOnly) {
  const std::string root = testing_support::makeTempFolder("search");
  const std::string plain = document(text("effectName", "beside"));
  // Sub-folders "b" and "c" hold a file, "a" holds none and a file named like a folder comes
  // first: "b" wins in the file system's order.
  makeFolder(root + "/a");
  writeFile(root + "/0-not-a-folder", "x");
  // The search has to pass the plain file and the folder "a", which holds no info file, before it
  // gets here; neither ends it.
  writeFile(makeFolder(root + "/b") + "/vstpluginfo.xml", document(text("effectName", "from b")));
  writeFile(makeFolder(root + "/c") + "/vstpluginfo.xml", document(text("effectName", "from c")));
  VSTPluginInfo info;
  ASSERT_TRUE(info.loadPluginInfo(folderPath(root)));
  EXPECT_STREQ(info.effectName.text(), "from b");

  // The library's own folder comes before any sub-folder.
  writeFile(root + "/vstpluginfo.xml", plain);
  ASSERT_TRUE(info.loadPluginInfo(folderPath(root)));
  // The same object is loaded a second time, so the new name must replace "from b".
  EXPECT_STREQ(info.effectName.text(), "beside");

  // Only direct sub-folders are searched.
  const std::string deep = testing_support::makeTempFolder("deep");
  // The file lies two levels down, in x/y, out of reach of a search that looks one level below the
  // library.
  writeFile(makeFolder(makeFolder(deep + "/x") + "/y") + "/vstpluginfo.xml", plain);
  VSTPluginInfo untouched;
  EXPECT_FALSE(untouched.loadPluginInfo(folderPath(deep)));
  EXPECT_FALSE(untouched.loadPluginInfo(folderPath(deep + "/missing")));
  // Neither the fruitless search nor the folder that does not exist has changed any member.
  EXPECT_EQ(summary(untouched), kDefaults);
}

TEST(VSTPluginInfo, HostileFilesLeaveTheDefaults) {
  // Cuts inside the second output name, after the ids, texts and links are complete. None of these
  // may reach the object: a file is taken as a whole or not at all.
  const std::string cut = kFullDocument.substr(0, kFullDocument.find("value=\"Snare"));
  // The case that starts with a zero byte needs its length of 17 spelled out, 3 bytes and the 14
  // characters after them, because a string built from the literal alone would end at once. The
  // last case combines an unknown class with an element that is never closed.
  const std::string cases[] = {
      "",
      cut,
      kFullDocument.substr(0, kFullDocument.size() / 3),
      "<OtherRoot>" + text("effectName", "x") + "</OtherRoot>",
      std::string("\0\xFF\xFE<VSTPluginInfo", 17),
      document("   <list name=\"links\" type=\"obj\"><obj class=\"NoSuchClass\" ID=\"1\"/></list>\r\n<member name=\"m\">"),
  };
  const std::string folder = testing_support::makeTempFolder("hostile");
  for (const std::string& body : cases) {
    writeFile(folder + "/vstpluginfo.xml", body);
    // A new object for each case, so nothing from one body can hide what the next one does.
    VSTPluginInfo info;
    EXPECT_FALSE(info.loadPluginInfo(folderPath(folder))) << body;
    EXPECT_EQ(summary(info), kDefaults) << body;
  }

  // Well-formed but of the wrong types throughout: read, with every member at its default.
  writeFile(folder + "/vstpluginfo.xml",
            document("   <int name=\"uniqueID\" value=\"1\"/>\r\n   <int name=\"effectName\" value=\"2\"/>\r\n" +
                     text("numMonoOutputs", "2") + text("links", "x") + text("CLSID", "not an id") +
                     text("masterTuneCenterHz", "1e999") + "   <float name=\"defaultCategory\" value=\"2.5\"/>\r\n"));
  VSTPluginInfo info;
  // The counterpart to the cases above: damage to the document's structure fails the load, wrong
  // values inside a sound document do not. The text that is no id leaves the id invalid, and
  // "1e999", a text under a number's key, leaves the tuning at 440.
  EXPECT_TRUE(info.loadPluginInfo(folderPath(folder)));
  VSTPluginInfo expected;
  expected.defaultCategory = 2;  // a real number under an integer key is taken whole
  EXPECT_EQ(summary(info), summary(expected));
}

// The player's folder holds its edition file, which gives the identity it has without one: hosts
// see the same plug-in whether or not the file is there.
TEST(VSTPluginInfo, TheEditionFileBesideThePlayerGivesItsBuiltInIdentity) {
  std::string folder = VARNIX_PLAYER_LIBRARY;
  // Cuts the library's path at its last slash, which leaves the folder. The path must contain a
  // slash, since erase throws when rfind finds none.
  folder.erase(folder.rfind('/'));
  VSTPluginInfo info;
  ASSERT_TRUE(info.loadPluginInfo(folderPath(folder)));
  // Only the identity is filled in. Everything else stays at its default, so a link, an output
  // count or a tuning added to the edition file would fail the comparison.
  VSTPluginInfo expected;
  expected.uniqueID = vstFourCC('V', 's', 'S', '0');
  expected.effectName = "VarnixPlayer";
  expected.effectAppName = "VarnixPlayer";
  expected.skinDefine = "retail";
  expected.helpFileName = "VarnixPlayer_Manual.pdf";
  ASSERT_TRUE(expected.classId.fromRegistryString("{5A8E3C21-7D4B-4F6A-9C15-2B7E0D9F4A61}"));
  // The editor's id differs from the class id only in the last digit of its first group, 21
  // against 22.
  ASSERT_TRUE(expected.editorClassId.fromRegistryString("{5A8E3C22-7D4B-4F6A-9C15-2B7E0D9F4A61}"));
  EXPECT_EQ(summary(info), summary(expected));
}

TEST(WebLink, AttributeFormBothWays) {
  WebLink link("Title", "https://example.org");
  CmRef<FAttributes> set(new FAttributes);
  ASSERT_TRUE(link.storeAttributes(*set));
  EXPECT_STREQ(set->getString("title"), "Title");
  EXPECT_STREQ(set->getString("url"), "https://example.org");
  WebLink back;
  ASSERT_TRUE(back.loadAttributes(*set));
  EXPECT_STREQ(back.getTitle(), "Title");
  EXPECT_STREQ(back.getUrl(), "https://example.org");

  // Unset texts are written as empty; missing keys read as empty.
  CmRef<FAttributes> empty(new FAttributes);
  // An unset text is stored under its key and not left out, so a reader finds the key with an
  // empty value.
  ASSERT_TRUE(WebLink().storeAttributes(*empty));
  EXPECT_STREQ(empty->getString("url"), "");
  CmRef<FAttributes> none(new FAttributes);
  // The object still holds the title and address from the first load. Loading a set without keys
  // has to clear them, not keep them.
  ASSERT_TRUE(back.loadAttributes(*none));
  EXPECT_STREQ(back.getTitle(), "");
  EXPECT_STREQ(back.getUrl(), "");
  // The reference holder takes over the object that clone returns, and the copy carries the
  // address of the original link.
  CmRef<CmObject> copy(link.clone());
  EXPECT_STREQ(static_cast<WebLink*>(copy.get())->getUrl(), "https://example.org");
}

}  // namespace
