// The preset store: its categories and entries, the file it reads and the file it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/VstMessageBoxes.h"
#include "support/VstPath.h"
#include "support/VstPresetItem.h"
#include "support/VstPresetStore.h"
#include "support/VstSystemHelpers.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

using testing_support::makeTempFolder;
using testing_support::readFile;
using testing_support::writeFile;

namespace {
// An item that keeps the "v" attribute of each element it is handed, with the element's index.
class NoteItem : public VstPresetItem {
 public:
  const char* tagName() const override { return "Notes"; }
  bool readElement(const VstXmlElement& element) override {
    // Index 0 starts a new run of elements, so values from an earlier read are dropped instead of
    // being added to.
    if (element.index() == 0) values.clear();
    const char* v = element.getAttribute("v");
    values.push_back(std::to_string(element.index()) + ":" + (v != nullptr ? v : "-"));
    // A false answer does not stop the load: in kUserFile the Group element has no "v" and is
    // noted as "1:-", yet the Note inside it still arrives as "2:2".
    return v != nullptr;
  }
  bool writeElements(VstXmlElementWriter& writer) const override {
    // Values go out exactly as they stand. Those that came from readElement carry an index prefix,
    // so an item that was read and then saved would write "0:1" and not "1".
    for (const std::string& v : values) {
      const char* names[] = {"v"};
      // The array only borrows the string's characters, so the value must not change until
      // writeElement returns.
      const char* texts[] = {v.c_str()};
      if (!writer.writeElement("Note", 1, names, texts)) return false;
    }
    return true;
  }
  std::vector<std::string> values;
};

// An unknown tag gives null, which leaves the entry without an item. The name itself must not be
// null, since a std::string is built from it.
VstPresetItem* makeNotes(const char* name) { return std::string(name) == "Notes" ? new NoteItem : nullptr; }

NoteItem* notesOf(const VstPresetStore& store, int32_t category, int32_t i) {
  const VstPresetEntry* e = store.entryAt(category, i);
  // A missing entry, an entry without an item and an item of another type all end as null, so
  // tests check the result before using it.
  return e != nullptr ? dynamic_cast<NoteItem*>(e->item) : nullptr;
}

// Answers the store's question as the test says and counts the questions.
class ScriptedBoxes : public IVstMessageBoxes {
 public:
  // The object registers itself for its own lifetime. The destructor sets null and does not
  // restore an earlier instance, so two of these must not overlap.
  explicit ScriptedBoxes(bool yes) : answer(yes) { setVstMessageBoxes(this); }
  ~ScriptedBoxes() override { setVstMessageBoxes(nullptr); }
  void showError(const char*, const char*) override {}
  bool ask(const char* text, const char* title) override {
    ++questions;
    lastTitle = title;
    lastText = text;
    return answer;
  }
  bool answer;
  int questions = 0;
  std::string lastTitle, lastText;
};

// One file gathers several special cases: a Note nested in another element, two presets of the
// same name, the second without an item, and a list whose category is not registered.
const char* kUserFile =
    "<PresetRoot>\n"
    "\t<PresetList category=\"Trigger\">\n"
    "\t\t<Preset name=\"Soft\">\n"
    "\t\t\t<Notes>\n"
    "\t\t\t\t<Note v=\"1\"/>\n"
    "\t\t\t\t<Group><Note v=\"2\"/></Group>\n"
    "\t\t\t</Notes>\n"
    "\t\t</Preset>\n"
    "\t\t<Preset name=\"Soft\"/>\n"
    "\t</PresetList>\n"
    "\t<PresetList category=\"Unknown\">\n"
    "\t\t<Preset name=\"Lost\"><Notes><Note v=\"9\"/></Notes></Preset>\n"
    "\t</PresetList>\n"
    "</PresetRoot>\n";

struct PresetStoreFile : ::testing::Test {
  // The test framework builds a new fixture for each test, so every test using it starts with its
  // own folder and a store that has categories but no entries.
  void SetUp() override {
    folder = makeTempFolder("presets");
    store.registerCategory(0, "Trigger", makeNotes);
    store.registerCategory(1, "Modulation", makeNotes);
  }
  VstPath pathOf(const char* name) const { return VstPath((folder + "/" + name).c_str()); }
  std::string folder;
  VstPresetStore store;
};
}  // namespace

TEST(PresetStore, CategoriesAndEntriesKeepTheirLimits) {
  VstPresetStore store;
  EXPECT_STREQ(store.rootName(), "PresetRoot");
  // Both ends of the index range are tried; a refused registration leaves slot 0 free, as the next
  // check shows.
  EXPECT_FALSE(store.registerCategory(20, "Twenty", makeNotes));
  EXPECT_FALSE(store.registerCategory(-1, "Minus", makeNotes));
  EXPECT_EQ(store.firstFreeCategory(), 0);
  ASSERT_TRUE(store.registerCategory(0, "A", makeNotes));
  EXPECT_EQ(store.firstFreeCategory(), 1);
  EXPECT_EQ(store.findCategory("A"), 0);
  EXPECT_EQ(store.findCategory("B"), -1);
  EXPECT_EQ(store.findCategory(nullptr), -1);
  // A category that was never registered and a negative entry index must give null, not a read
  // outside the array.
  EXPECT_EQ(store.entryAt(3, -1), nullptr);
  EXPECT_EQ(store.entryCount(20), 0);
  EXPECT_EQ(store.addEntry(20, "x", nullptr), nullptr);
  EXPECT_EQ(store.createItem(5, "Notes"), nullptr);  // no factory
  EXPECT_FALSE(store.isModified());

  // The array grows past its steps of ten and keeps the order through removals.
  for (int i = 0; i < 25; ++i) ASSERT_NE(store.addEntry(0, ("p" + std::to_string(i)).c_str(), nullptr), nullptr);
  EXPECT_TRUE(store.isModified());
  store.removeEntry(0, 0);
  // Index 99 does not exist and is ignored, so 25 entries less one leave 24, and "p24" moves from
  // index 24 to 23.
  store.removeEntry(0, 99);
  EXPECT_EQ(store.entryCount(0), 24);
  EXPECT_STREQ(store.entryAt(0, 0)->name, "p1");
  EXPECT_EQ(store.findEntry(0, "p24"), 23);
  // A null name is stored as an empty text, so readers of the name never meet a null pointer.
  EXPECT_EQ(store.addEntry(0, nullptr, nullptr)->name[0], '\0');

  // Names are made legal for the file and cut to 255 bytes.
  EXPECT_STREQ(store.addEntry(0, "Pads \"<&>\" Warm", nullptr)->name, "Pads _____ Warm");
  EXPECT_EQ(std::string(store.addEntry(0, std::string(300, 'n').c_str(), nullptr)->name).size(), 255u);
  // 254 letters and a two-byte character make 256 bytes. A plain cut at 255 would keep half of
  // that character and leave broken UTF-8 in the file.
  std::string accented(254, 'a');
  accented += "\xC3\xA9";  // a two-byte character across the limit is dropped whole
  EXPECT_EQ(std::string(store.addEntry(0, accented.c_str(), nullptr)->name), std::string(254, 'a'));

  // Clearing removes the registration together with the entries, so the name is no longer found
  // and the slot is free again.
  store.clearCategory(0);
  EXPECT_EQ(store.entryCount(0), 0);
  EXPECT_EQ(store.findCategory("A"), -1);
  EXPECT_EQ(store.firstFreeCategory(), 0);
}

TEST(PresetStore, MakeLegalXmlNameReplacesWhatBreaksAnAttribute) {
  // The apostrophe stays because attribute values are written in double quotes, where it does no
  // harm.
  char text[] = "a\"b<c>d&e'f";
  makeLegalXmlName(text);
  EXPECT_STREQ(text, "a_b_c_d_e'f");
  // Null has to be accepted quietly; returning at all is the whole check.
  makeLegalXmlName(nullptr);
}

TEST_F(PresetStoreFile, LoadsEntriesItemsAndElementIndices) {
  writeFile(folder + "/user.xml", kUserFile);
  const VstPath path = pathOf("user.xml");
  ASSERT_TRUE(store.load(&path));
  EXPECT_FALSE(store.isModified());  // loading is no change
  ASSERT_EQ(store.entryCount(0), 2);  // two entries of one name are both kept
  EXPECT_STREQ(store.entryAt(0, 0)->name, "Soft");
  EXPECT_STREQ(store.entryAt(0, 1)->name, "Soft");
  ASSERT_NE(notesOf(store, 0, 0), nullptr);
  // Elements nested below the item's level are handed to it too, counted in document order.
  EXPECT_EQ(notesOf(store, 0, 0)->values, (std::vector<std::string>{"0:1", "1:-", "2:2"}));
  // The second "Soft" has no child element, so no item is made for it.
  EXPECT_EQ(store.entryAt(0, 1)->item, nullptr);
  EXPECT_EQ(store.entryAt(0, 0)->flags, 0);
  EXPECT_EQ(store.entryCount(1), 0);  // the unregistered list added nothing
}

TEST_F(PresetStoreFile, RefusesFilesOfAnotherShape) {
  // The last column shows that a failed load is not rolled back. In the third case "a" was
  // complete before the stray Item, and in the fourth the text ends inside "a", yet the entry
  // stays in both.
  const struct {
    const char* text;
    int32_t entriesLeft;
  } cases[] = {
      {"<OtherRoot><PresetList category=\"Trigger\"><Preset name=\"a\"/></PresetList></OtherRoot>", 0},
      {"<PresetRoot><List category=\"Trigger\"/></PresetRoot>", 0},
      {"<PresetRoot><PresetList category=\"Trigger\"><Preset name=\"a\"/><Item/></PresetList></PresetRoot>", 1},
      {"<PresetRoot><PresetList category=\"Trigger\"><Preset name=\"a\"><Notes><Note v=\"1\"/>", 1},
      {"", 0},
  };
  for (const auto& c : cases) {
    // Each case gets its own store; otherwise entries left by one failed load would be counted in
    // the next.
    VstPresetStore fresh;
    fresh.registerCategory(0, "Trigger", makeNotes);
    writeFile(folder + "/bad.xml", c.text);
    const VstPath path = pathOf("bad.xml");
    EXPECT_FALSE(fresh.load(&path)) << c.text;
    EXPECT_EQ(fresh.entryCount(0), c.entriesLeft) << c.text;
  }
  const VstPath missing = pathOf("missing.xml");
  EXPECT_FALSE(store.load(&missing));
}

TEST_F(PresetStoreFile, FactoryEntriesAreMarkedAndNeverWritten) {
  writeFile(folder + "/factory.xml", kUserFile);
  const VstPath factory = pathOf("factory.xml");
  ASSERT_TRUE(store.loadFactory(&factory));
  // The loading state lasts only for the call, so the entry added further down gets no factory
  // flag.
  EXPECT_FALSE(store.isLoadingFactory());
  ASSERT_EQ(store.entryCount(0), 2);
  EXPECT_EQ(store.entryAt(0, 0)->flags, VstPresetEntry::kFactory);
  EXPECT_TRUE(store.entryAt(0, 0)->isProtected());
  auto* item = new NoteItem;
  item->values = {"3"};
  store.addEntry(1, "Mine", item);
  EXPECT_EQ(store.entryAt(1, 0)->flags, 0);

  const VstPath out = pathOf("out/user.xml");  // the folder is made by the save
  ASSERT_TRUE(store.save(&out));
  // Both "Trigger" entries came from the factory file and are skipped, but their category is still
  // written as an empty list.
  EXPECT_EQ(readFile(folder + "/out/user.xml"),
            "<PresetRoot>\n"
            "\t<PresetList category=\"Trigger\">\n"
            "\t</PresetList>\n"
            "\t<PresetList category=\"Modulation\">\n"
            "\t\t<Preset name=\"Mine\">\n"
            "\t\t\t<Notes>\n"
            "\t\t\t\t<Note v=\"3\"/>\n"
            "\t\t\t</Notes>\n"
            "\t\t</Preset>\n"
            "\t</PresetList>\n"
            "</PresetRoot>\n");
}

TEST_F(PresetStoreFile, SavedFilesReadBackAndPassXmllint) {
  auto* item = new NoteItem;
  item->values = {"1.500000", "2"};
  store.addEntry(0, "Pads & Warm", item);
  store.addEntry(0, "Empty", nullptr);
  // A longer file at the same place must leave nothing behind the new end.
  writeFile(folder + "/user.xml", std::string(4000, 'x'));
  const VstPath path = pathOf("user.xml");
  ASSERT_TRUE(store.save(&path));
  const std::string written = readFile(folder + "/user.xml");
  // None of the saved names, values or tags contains an 'x', so finding one would mean that old
  // content survived.
  EXPECT_EQ(written.find('x'), std::string::npos);
  // The closing tag with its line feed is 14 characters long, so the file must end exactly there.
  EXPECT_EQ(written.substr(written.size() - 14), "</PresetRoot>\n");

  VstPresetStore back;
  // Only one category is registered here. The saved file also holds a list for "Modulation", which
  // the load must pass over without failing.
  back.registerCategory(0, "Trigger", makeNotes);
  ASSERT_TRUE(back.load(&path));
  ASSERT_EQ(back.entryCount(0), 2);
  EXPECT_STREQ(back.entryAt(0, 0)->name, "Pads _ Warm");
  // The index prefixes come from reading; the file itself holds just "1.500000" and "2".
  EXPECT_EQ(notesOf(back, 0, 0)->values, (std::vector<std::string>{"0:1.500000", "1:2"}));

  // The outside check runs only where the tool can be used. An exit status of 0 means the parser
  // found the file well formed.
  if (testing_support::useTool("xmllint")) {
    const std::string command = "xmllint --noout '" + folder + "/user.xml' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}

TEST_F(PresetStoreFile, SaveRefusesAPlaceItCannotWrite) {
  writeFile(folder + "/file", "x");
  const VstPath below = pathOf("file/user.xml");  // a file stands where the folder would be
  EXPECT_FALSE(store.save(&below));
  // The failed save must not have replaced or emptied the file that stands in the way.
  EXPECT_EQ(readFile(folder + "/file"), "x");
}

TEST_F(PresetStoreFile, WriterEscapesValuesAndItsLongestLineReadsBack) {
  // Four tabs, <Note v="…"/> and the line feed: the longest value that fits the limit.
  const std::string longest(VstXmlElementWriter::kLineLimit - 17, '7');
  auto* item = new NoteItem;
  item->values = {"A&B \"quoted\" <tag> 'it'", longest};
  store.addEntry(0, "Texts", item);
  const VstPath path = pathOf("texts.xml");
  ASSERT_TRUE(store.save(&path));
  // Item values are escaped and come back unchanged, unlike preset names, where such characters
  // are replaced by underscores for good.
  EXPECT_NE(readFile(folder + "/texts.xml").find("v=\"A&amp;B &quot;quoted&quot; &lt;tag&gt; &apos;it&apos;\""),
            std::string::npos);
  VstPresetStore fresh;
  fresh.registerCategory(0, "Trigger", makeNotes);
  ASSERT_TRUE(fresh.load(&path));
  ASSERT_NE(notesOf(fresh, 0, 0), nullptr);
  EXPECT_EQ(notesOf(fresh, 0, 0)->values,
            (std::vector<std::string>{"0:A&B \"quoted\" <tag> 'it'", "1:" + longest}));
}

TEST_F(PresetStoreFile, WriterRefusesLinesBeyondItsLimit) {
  auto* item = new NoteItem;
  // The fixed parts of the line take 17 characters: 4 tabs, 9 up to the opening quote, 3 after the
  // value and the line feed. With this value the line is one character over the limit.
  item->values = {std::string(VstXmlElementWriter::kLineLimit - 16, '7')};
  store.addEntry(0, "Long", item);
  // A good file is put in place first, since the test is about what a failed save does to it.
  writeFile(folder + "/user.xml", kUserFile);
  const VstPath path = pathOf("user.xml");
  EXPECT_FALSE(store.save(&path));
  EXPECT_EQ(readFile(folder + "/user.xml"), kUserFile);  // the old file stays whole
}

TEST_F(PresetStoreFile, LoadUserImportsOtherFilesOnlyWhenAskedAndDeletesThemAfterTheSave) {
  // The same folder contents are tried with both answers, so most checks compare directly with the
  // answer given.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    const std::string users = makeTempFolder("users");
    writeFile(users + "/VarnixPlayer Presets.xml", kUserFile);
    writeFile(users + "/Old One.XML",
              "<PresetRoot><PresetList category=\"Modulation\"><Preset name=\"Imported\"/></PresetList></PresetRoot>");
    // The text stops before its lists are closed, so this file yields one entry and then fails.
    writeFile(users + "/Old Two.xml", "<PresetRoot><PresetList category=\"Modulation\"><Preset name=\"Second\"/>");
    writeFile(users + "/notes.txt", "not a preset file");
    VstPresetStore fresh;
    fresh.registerCategory(0, "Trigger", makeNotes);
    fresh.registerCategory(1, "Modulation", makeNotes);
    // Declared inside the loop, the object is gone before the next round creates its successor, so
    // its destructor cannot unregister the new one.
    ScriptedBoxes boxes(yes);
    const VstPath folderPath(users.c_str());
    // The name is given in lower case on purpose of matching: it must still find the main file,
    // which then is not counted among the additional ones.
    EXPECT_TRUE(fresh.loadUser(&folderPath, "varnixplayer presets.xml"));
    // Two additional files lead to a single question, not one for each.
    EXPECT_EQ(boxes.questions, 1);
    EXPECT_EQ(boxes.lastTitle, "PresetRoot");
    // Searching backwards from position 0 can only match at the start, so this checks the
    // beginning of the message.
    EXPECT_EQ(boxes.lastText.rfind("Additional preset files found", 0), 0u);
    EXPECT_EQ(fresh.entryCount(0), 2);
    // Loading the main file leaves the store unmodified, but an import changes it, since the
    // imported entries are not yet in the main file.
    EXPECT_EQ(fresh.isModified(), yes);
    EXPECT_EQ(fresh.findEntry(1, "Imported") >= 0, yes);
    // The broken file's entries before its fault came in, but it was no successful import.
    EXPECT_EQ(fresh.findEntry(1, "Second") >= 0, yes);
    EXPECT_FALSE(readFile(users + "/Old One.XML").empty());  // nothing is deleted before the save

    const VstPath main((users + "/VarnixPlayer Presets.xml").c_str());
    ASSERT_TRUE(fresh.save(&main));
    // readFile gives an empty text for a file that is gone. After a "yes" the imported file has
    // been deleted by the save; after a "no" it is still there.
    EXPECT_EQ(readFile(users + "/Old One.XML").empty(), yes);
    // The file that failed to import is kept even after a "yes", because its remaining content
    // never reached the store.
    EXPECT_FALSE(readFile(users + "/Old Two.xml").empty());
    EXPECT_FALSE(readFile(users + "/notes.txt").empty());
  }
}

TEST_F(PresetStoreFile, LoadUserFailsWithoutTheMainFile) {
  const std::string users = makeTempFolder("nomain");
  writeFile(users + "/other.txt", "x");
  const VstPath folderPath(users.c_str());
  ScriptedBoxes boxes(true);
  EXPECT_FALSE(store.loadUser(&folderPath, "VarnixPlayer Presets.xml"));
  // Without the main file the load fails, and a text file of another kind raises no question.
  EXPECT_EQ(boxes.questions, 0);
  EXPECT_FALSE(store.isModified());
}

namespace {
class LibraryIdentity : public IVstPluginIdentity {
 public:
  explicit LibraryIdentity(std::string library) : module(std::move(library)) {}
  bool getProductName(char* text) override {
    // The text is cut to the size given here, so the caller must provide at least 64 bytes, and
    // 1024 for the module path below.
    std::snprintf(text, 64, "VarnixPlayer");
    return true;
  }
  bool getModulePath(char* buffer) override {
    std::snprintf(buffer, 1024, "%s", module.c_str());
    return true;
  }
  std::string module;
};

// The shared store has no categories until a callback such as this one registers them; entries for
// unregistered categories would be passed over on loading.
void registerTestCategories(VstPresetStore& store) {
  store.registerCategory(0, "Trigger", makeNotes);
  store.registerCategory(1, "Modulation", makeNotes);
}
}  // namespace

TEST(PresetStoreShared, FirstOpenLoadsLastCloseSavesTheUserPresets) {
  const std::string library = makeTempFolder("library");
  writeFile(library + "/VarnixPlayer Presets.xml", kUserFile);
  const std::string userFolder = testing_support::stateHome() + "/VarnixPlayer Presets";
  // A file left by an earlier run would bring in its own "Mine" on the first open and upset the
  // counts below.
  std::remove((userFolder + "/VarnixPlayer Presets.xml").c_str());
  LibraryIdentity plugin(library + "/VarnixPlayer.so");
  VstPresetStore& store = VstPresetStore::shared();

  VstPresetStore::openShared(&plugin, registerTestCategories);
  VstPresetStore::openShared(&plugin, registerTestCategories);  // a second instance loads nothing
  EXPECT_EQ(VstPresetStore::sharedUsers(), 2);
  // The two entries come from the file beside the module path, and the flag below shows that it
  // was read as the factory file.
  ASSERT_EQ(store.entryCount(0), 2);
  EXPECT_EQ(store.entryAt(0, 0)->flags, VstPresetEntry::kFactory);
  auto* item = new NoteItem;
  item->values = {"5"};
  store.addEntry(1, "Mine", item);

  VstPresetStore::closeShared(&plugin);
  EXPECT_TRUE(readFile(userFolder + "/VarnixPlayer Presets.xml").empty());  // not the last one yet
  VstPresetStore::closeShared(&plugin);
  EXPECT_EQ(VstPresetStore::sharedUsers(), 0);
  EXPECT_EQ(store.findCategory("Trigger"), -1);  // every category is cleared
  // The last close saves before it clears the categories; in the reverse order there would be
  // nothing left to write.
  const std::string saved = readFile(userFolder + "/VarnixPlayer Presets.xml");
  EXPECT_NE(saved.find("Mine"), std::string::npos);
  EXPECT_EQ(saved.find("Soft"), std::string::npos);  // factory entries stay in the factory file

  // The next first open finds the user's preset again.
  VstPresetStore::openShared(&plugin, registerTestCategories);
  // The factory file has nothing for this category, so the user's preset is its only entry and
  // stands at index 0.
  EXPECT_EQ(store.findEntry(1, "Mine"), 0);
  VstPresetStore::closeShared(&plugin);
  VstPresetStore::closeShared(&plugin);  // an unpaired close does nothing
  // The user count must stop at 0; a negative count would make the next open look like something
  // other than the first.
  EXPECT_EQ(VstPresetStore::sharedUsers(), 0);
}
