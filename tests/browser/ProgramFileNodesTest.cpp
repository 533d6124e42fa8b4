// The node-kind registry and the program, bank and sample-list file nodes, over program
// material written by the model's own record writer; and the programs of files moved with their
// samples, loaded on the real player with its editor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browser/ArchiveNodes.h"
#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "browser/ImportItems.h"
#include "browser/ProgramFileNodes.h"
#include "browser/SampleNodes.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrl.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "platform/ui/Headless.h"
#include "plugin/PluginEntry.h"
#include "plugin/ProgramBankFile.h"
#include "support/VstMemoryStream.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/browser/NodeIconsFixture.h"
#include "tests/editor/CommandFixture.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the high byte first, so 4120 becomes 00 00 10 18.
void put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Copies exactly four characters without a NUL, so the tag must have at least that many.
void putTag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Takes a program's bytes from the model's own writer. The byte order is set before writing,
// because the fields must lie high byte first, as put32 writes them and as the damage test below
// patches them.
Bytes recordOf(ProgramNode* program) {
  VstMemoryStream stream;
  stream.setByteOrder(1);
  EXPECT_TRUE(program->writeRecord(stream));
  return Bytes(stream.data(), stream.data() + stream.dataSize());
}

// Appends the block that names the folder a file was saved in. The size counts the closing NUL:
// "/Sounds/Lead" has 12 characters, so the size is 13 and the whole block takes 21 bytes.
void pathMarker(Bytes& out, const std::string& folder) {
  putTag(out, "Varp");
  put32(out, static_cast<uint32_t>(folder.size() + 1));
  out.insert(out.end(), folder.begin(), folder.end());
  out.push_back(0);
}

// A bank chunk: header, a global record of `globalSize` bytes (with a 'Varp' marker at its
// offset 824 when it is long enough) and the records.
Bytes bankChunk(const std::vector<Bytes>& records, int32_t globalSize, const std::string& marker) {
  Bytes out;
  putTag(out, "Varn");
  put32(out, 0);
  put32(out, 4120);
  put32(out, 0);
  // Counted from offset 8, so the header ends at 8 + 84 = 92, where the global record starts.
  put32(out, 84);  // header size from offset 8
  // Five fields fill 20 bytes, and 36 zero bytes bring the record count to offset 56.
  out.resize(out.size() + 36);
  put32(out, static_cast<uint32_t>(records.size()));
  // Fills the rest of the header with zeros up to offset 92.
  out.resize(8 + 84);
  const size_t global = out.size();
  putTag(out, "VaGl");
  put32(out, static_cast<uint32_t>(globalSize));
  // The size field leaves out the tag and itself, so the record takes globalSize + 8 bytes,
  // zero-filled.
  out.resize(global + 8 + globalSize);
  // The marker is written only if its tag, size, text and NUL fit entirely. With 1000 bytes the
  // global record ends at 92 + 1008 = 1100, and the marker for "/Sounds/Set" ends at 936. With 816
  // bytes the record ends at 916, just where a marker would start, so there is none.
  if (global + 824 + 8 + marker.size() + 1 <= out.size()) {
    Bytes block;
    pathMarker(block, marker);
    // Overwrites zeros in place, so the global record keeps the size its field states.
    std::memcpy(out.data() + global + 824, block.data(), block.size());
  }
  // The records follow without padding.
  for (const Bytes& record : records) out.insert(out.end(), record.begin(), record.end());
  return out;
}

// Writes program and bank files into a temporary folder and opens them through the node factory,
// so the nodes see only what is on disk and not the model tree the records came from.
class ProgramFileNodes : public ::testing::Test {
 protected:
  void SetUp() override { folder = testing_support::makeTempFolder("nodes"); }
  // The switch is not part of the fixture, so a test that turns it on would otherwise keep files
  // from listing in the tests after it.
  void TearDown() override { setNoExpand(false); }

  // The identity decides whether the file counts as this plug-in's own. The default id does; the
  // test of foreign files passes another.
  std::string programFile(const char* file, const Bytes& chunk, int32_t id = pluginUniqueId()) {
    const std::string path = folder + "/" + file;
    ProgramBankFile::Identity identity;
    identity.uniqueID = id;
    EXPECT_TRUE(ProgramBankFile::writeProgramFile(VstPath(path.c_str()), identity, "p", chunk.data(),
                                                  static_cast<int32_t>(chunk.size())));
    return path;
  }
  // Like programFile, but the chunk must be a whole bank as bankChunk builds it, not a single
  // record.
  std::string bankFile(const char* file, const Bytes& chunk) {
    const std::string path = folder + "/" + file;
    ProgramBankFile::Identity identity;
    identity.uniqueID = pluginUniqueId();
    EXPECT_TRUE(ProgramBankFile::writeBankFile(VstPath(path.c_str()), identity, chunk.data(),
                                               static_cast<int32_t>(chunk.size())));
    return path;
  }
  // Lead: zones A, B, C and the sub-program Sub with one zone.
  ProgramNode* lead() {
    // Each call adds another "Lead" to the tree, so a test may call this repeatedly and change one
    // program without touching the others.
    ProgramNode* program = tree.addProgram("Lead");
    for (const char* name : {"A", "B", "C"}) std::strcpy(tree.addZone(program, 36, 48)->name, name);
    ProgramNode* sub = program->createChild();
    sub->setName("Sub");
    std::strcpy(tree.addZone(sub, 50, 60)->name, "Deep");
    return program;
  }

  // Lists a node's children as text, so the children need not outlive the call. A sample's name
  // gets "#" and its zone index, which shows the order of the listing apart from the order in the
  // record. The class names go to `kinds` when it is given.
  static std::vector<std::string> listed(BrowserNode& node, std::vector<std::string>* kinds = nullptr) {
    CmArray list;
    // Set before the list is filled, so that the list owns the children and removeAll below lets
    // them go.
    list.setOwnership(kCmOwned);
    node.populateChildren(list);
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.count(); ++i) {
      auto* child = static_cast<BrowserNode*>(list.at(i));
      std::string entry = child->getName().text();
      if (child->isKindOf("VstSampleNode")) entry += "#" + std::to_string(static_cast<VstSampleNode*>(child)->getZoneIndex());
      names.push_back(entry);
      if (kinds) kinds->push_back(child->getClassName());
    }
    list.removeAll();
    return names;
  }

  // Goes through the filtering factory, so the result is null for a path that no node kind takes.
  // The reference the factory returns passes to the CmRef.
  static CmRef<BrowserNode> nodeFor(const std::string& path) {
    FNPath native(path.c_str(), FPath::kFile);
    return CmRef<BrowserNode>(createNodeForPath(nullptr, native));
  }

  std::string folder;
  model_fixtures::Tree tree;
};

// The order of the names is the order of the registry's table, and the checks below rely on it:
// index 2 is the effect program, 5 is AIFF and 6 is AIFC.
TEST(NodeRegistry, KindsFollowTheTableAndTypesMatchByCodeAndExtension) {
  std::vector<FFileType> types;
  collectNodeFileTypes(types);
  std::vector<std::string> names;
  for (FFileType& type : types) names.push_back(type.getName());
  EXPECT_EQ(names, (std::vector<std::string>{"VarnixPlayer Content File", "Effect Bank", "Effect Program", "Tamb4/Tamb9 File", "Wave File",
                                             "AIFF File", "AIFC File", "REX File", "REX2 File"}));
  EXPECT_EQ(types[2].getMacType(), FFileType::codeFromText("AFxP"));
  EXPECT_STREQ(types[6].getUnixExtension(), "aifc");
  EXPECT_STREQ(types[2].getMimeType(), "application/x-vnd.quillmark-vst-effect-program");

  // Has another name than the browser's type but the same code and extension, and still counts as
  // the same type.
  FFileType editors("VarnixPlayer Effect Program", "AFxP", "fxp", "fxp", nullptr, nullptr);
  EXPECT_TRUE(sameFileType(editors, browser_types::effectProgram()));
  EXPECT_FALSE(sameFileType(types[5], types[6]));  // AIFF and AIFC share the DOS extension only
  // The type is known by its extension although no node kind shows it, as the loop below checks.
  ASSERT_NE(FFileType::findType("sd2"), nullptr);
  EXPECT_STREQ(FFileType::findType("sd2")->getName(), "SoundDesigner II File");

  // Types without a node kind, and a path inside an archive that the filters let pass.
  for (const char* path : {"/x/a.sd2", "/x/a.doc"}) {
    FNPath native(path, FPath::kFile);
    // Acceptance and creation answer different questions: these paths pass the filter, yet there
    // is no kind to make a node from.
    EXPECT_EQ(createNodeForPath(nullptr, native), nullptr) << path;
    EXPECT_TRUE(isPathAcceptedByNodeKind(native)) << path;
  }
  // No archive is mounted here, so the kind is found from the path alone. The node's name is the
  // leaf without its extension.
  FUrl inArchive("archive://m/Banks/x.fxb");
  CmRef<BrowserNode> bank(createNodeForPath(nullptr, inArchive));
  ASSERT_TRUE(bank);
  EXPECT_STREQ(bank->getClassName(), "VstBankNode");
  EXPECT_STREQ(bank->getName().text(), "x");
  // Every audio format has the one type text.
  for (const char* path : {"/x/loop.aiff", "/x/hit.wav", "/x/pad.aifc", "/x/beat.rx2"}) {
    // The test creates none of these files, so the audio nodes too come from the extension without
    // reading any content.
    FNPath file(path, FPath::kFile);
    CmRef<BrowserNode> audio(createNodeForPath(nullptr, file));
    ASSERT_TRUE(audio) << path;
    EXPECT_STREQ(audio->getClassName(), "AudioFileNode") << path;
    EXPECT_STREQ(audio->getTypeName(), "Audio File") << path;
  }
}

// A text file becomes a sample list only if it begins with the right header. A file that cannot be
// opened gets the benefit of the doubt and its node.
TEST_F(ProgramFileNodes, SampleListsNeedTheirHeaderUnlessTheyCannotBeOpened) {
  const std::string good = folder + "/good.txt";
  const std::string other = folder + "/other.txt";
  testing_support::writeFile(good, std::string("vst samples\n/x/a.wav\n"));
  testing_support::writeFile(other, std::string("shopping list, milk\n"));
  CmRef<BrowserNode> script = nodeFor(good);
  ASSERT_TRUE(script);
  EXPECT_STREQ(script->getTypeName(), "Tamb4/Tamb9 Script");
  EXPECT_STREQ(static_cast<VstFileNode*>(script.get())->getClassName(), "Tamb4ScriptNode");

  // The path is kept in a variable instead of going through nodeFor, because its file type is
  // looked at after the refusal and must then read as unknown.
  FNPath plain(other.c_str(), FPath::kFile);
  EXPECT_EQ(createNodeForPath(nullptr, plain), nullptr);
  EXPECT_TRUE(sameFileType(plain.getFileType(), browser_types::unknown()));
  // The file does not exist, so there is no header to check.
  EXPECT_TRUE(nodeFor(folder + "/missing.txt"));
}

// Covers a program file from its name and type down to the zones of its sub-program.
TEST_F(ProgramFileNodes, ProgramFilesListZonesLastFirstThenSubPrograms) {
  Bytes chunk = recordOf(lead());
  // The marker sits directly behind the record, and savedFolder reads it from there.
  pathMarker(chunk, "/Sounds/Lead");
  CmRef<BrowserNode> node = nodeFor(programFile("Lead.fxp", chunk));
  ASSERT_TRUE(node);
  auto* file = static_cast<VstProgramNode*>(node.get());
  EXPECT_STREQ(file->getName().text(), "Lead");
  EXPECT_STREQ(file->getTypeName(), "Varnix fxp");
  std::vector<std::string> kinds;
  // The zones were added as A, B, C with indexes 0 to 2. The listing turns their order around but
  // keeps the index each zone has in the record, and the sub-program comes after them.
  EXPECT_EQ(listed(*file, &kinds), (std::vector<std::string>{"C#2", "B#1", "A#0", "Sub"}));
  EXPECT_EQ(kinds.back(), "VstPatchNode");
  EXPECT_STREQ(file->savedFolder().text(), "/Sounds/Lead");

  // The sub-program lists from its own record through the file's stream.
  CmArray list;
  // The sub-program's node is needed itself this time, so the list stays alive here instead of
  // using listed.
  list.setOwnership(kCmOwned);
  file->populateChildren(list);
  // Index 3 is the first entry behind the three zones.
  auto* sub = static_cast<BrowserNode*>(list.at(3));
  EXPECT_EQ(listed(*sub), (std::vector<std::string>{"Deep#0"}));
  void* face = nullptr;
  EXPECT_EQ(sub->queryInterface(IProgramPatch::kInterfaceId, &face), S_OK);
  // A successful query hands out a reference that must be released.
  static_cast<IProgramPatch*>(face)->release();
  // A sub-program can be used as a patch but has no category of its own to offer.
  EXPECT_NE(sub->queryInterface(IProgramCategory::kInterfaceId, &face), S_OK);

  // With the switch on, a program file neither claims to have children nor lists any.
  setNoExpand(true);
  EXPECT_FALSE(file->hasChildren());
  EXPECT_TRUE(listed(*file).empty());
}

// Checks the order, names and kinds of a bank's programs, and on which side of the size limit the
// saved folder is read.
TEST_F(ProgramFileNodes, BanksListProgramsAndReadTheMarkerOfALongGlobalRecord) {
  // A program without a name is listed as "Default".
  ProgramNode* unnamed = tree.addProgram("");
  std::strcpy(tree.addZone(unnamed, 1, 2)->name, "Kick");
  const std::vector<Bytes> records{recordOf(lead()), recordOf(unnamed)};
  CmRef<BrowserNode> bank = nodeFor(bankFile("Set.fxb", bankChunk(records, 1000, "/Sounds/Set")));
  ASSERT_TRUE(bank);
  std::vector<std::string> kinds;
  EXPECT_EQ(listed(*bank, &kinds), (std::vector<std::string>{"Lead", "Default"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"VstPatchProgramNode", "VstPatchProgramNode"}));
  EXPECT_STREQ(static_cast<VstBankNode*>(bank.get())->savedFolder().text(), "/Sounds/Set");

  // 816 bytes is the longest global record without the marker.
  CmRef<BrowserNode> shortGlobal = nodeFor(bankFile("Short.fxb", bankChunk(records, 816, "/never")));
  // The record's 816 bytes and the 8 of its tag and size end at offset 824, where the marker would
  // begin. The programs must still be found behind it, and nothing of them may be taken for a
  // folder.
  EXPECT_EQ(listed(*shortGlobal).size(), 2u);
  EXPECT_TRUE(static_cast<VstBankNode*>(shortGlobal.get())->savedFolder().isEmpty());
}

using node_icons_test::LoadedIconSkin;

// Follows one picture from the skin through the node's icon to what the tree draws, then takes the
// picture away.
TEST_F(ProgramFileNodes, ProgramAndBankFilesShowTheSkinsPictureOfTheirTypeNotAFolder) {
  // Comes before the nodes, since their icons come from the cache that this skin fills.
  LoadedIconSkin icons;
  // Kept by name because a new node for the same file is made after the loop.
  const std::string bank = bankFile("Set.fxb", bankChunk({recordOf(lead())}, 1000, "/Sounds/Set"));
  const struct {
    std::string file;
    const char* icon;
  } cases[] = {{programFile("Lead.fxp", recordOf(lead())), "icon.fxp"}, {bank, "icon.fxb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CmRef<BrowserNode> node = nodeFor(c.file);
    ASSERT_TRUE(node);
    CmObject* icon = node->getIcon();
    EXPECT_TRUE(icons.showsPicture(icon, c.icon));
    // The tree draws that picture in place of its folder.
    CmRef<BrowserInformer> informer(new BrowserInformer(nullptr));
    CmObject* drawn = nullptr;
    EXPECT_TRUE(informer->getObjectIcon(node.get(), false, drawn));
    // The same object and not just an equal picture: the informer hands on the node's own icon.
    EXPECT_EQ(drawn, icon);
  }
  // A skin without the picture leaves the node without one (the tree then draws its folder).
  icons.skin.bare = true;
  // The flag only changes what the skin answers when it is asked. The cache asks again when it is
  // told that a skin loaded.
  icons.reload();
  EXPECT_EQ(nodeFor(bank)->getIcon(), nullptr);
}

// With the library's icon cache, a skin load fills it and every node kind shows its picture
// from there; what the skin lacks is no picture (the tree then draws its folder).
TEST_F(ProgramFileNodes, EveryNodeKindShowsItsIconFromTheIconCacheTheSkinFilled) {
  // The named pictures are missing from this skin; the rx2 case at the end relies on that.
  LoadedIconSkin icons({"icon.txt", "icon.aif", "icon.rex", "icon.rx2"});
  UIconCache& cache = icons.cache();
  // getFolderIcon lends its pointer while a CmRef takes over a reference, so the two addRef calls
  // below supply the references these variables later release. They also keep the old pictures
  // alive while the cache holds the test's one.
  CmRef<UBitmap> closedBefore(cache.getFolderIcon(false)), openBefore(cache.getFolderIcon(true));
  if (closedBefore) closedBefore->addRef();
  if (openBefore) openBefore->addRef();
  CmRef<UBitmap> folderPicture(new UBitmap(16, 16));
  // One picture serves as closed and open folder, so the check below does not depend on which of
  // them the node asks for.
  cache.setFolderIcons(folderPicture.get(), folderPicture.get());
  // Built from the category's short name. The node's code 196610 is the pair 3,2, so the picture
  // goes by the category and not by the sub-category.
  const std::string bass = std::string("category.") + getCategoryName(3, true);
  FNPath folderPath(folder.c_str(), FPath::kFolder);
  // The wave file is not created; its picture goes by type.
  FNPath wave((folder + "/hit.wav").c_str(), FPath::kFile);
  const struct {
    CmRef<BrowserNode> node;
    std::string picture;  // empty: none
  } cases[] = {
      {nodeFor(programFile("Lead.fxp", recordOf(lead()))), "icon.fxp"},
      {nodeFor(bankFile("Set.fxb", bankChunk({recordOf(lead())}, 1000, "/Sounds/Set"))), "icon.fxb"},
      {CmRef<BrowserNode>(createNodeForPath(nullptr, wave)), "icon.wav"},
      {CmRef<BrowserNode>(new VstPatchNode(nullptr, "Inside", 0)), "programIcon"},
      {CmRef<BrowserNode>(new VstPatchProgramNode(nullptr, "In Bank", 0)), "programIcon"},
      {CmRef<BrowserNode>(new VstSampleNode(nullptr, "Kick", 0)), "sampleIcon"},
      {CmRef<BrowserNode>(new ArchiveCategoryNode(nullptr, 196610)), bass},
      {CmRef<BrowserNode>(new ArchiveListNode(nullptr, "NodeIconsTestContent")), "contentIcon"},
      {CmRef<BrowserNode>(new FolderNode(nullptr, &folderPath)), "folder"},
      {CmRef<BrowserNode>(new BrowserNode(nullptr, "plain")), ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.node);
    SCOPED_TRACE(c.node->getClassName());
    CmObject* icon = c.node->getIcon();
    if (c.picture.empty()) {
      EXPECT_EQ(icon, nullptr);
    } else if (c.picture == "folder") {
      // The folder picture was handed to the cache directly and is no skin entry, so it is
      // compared by pointer.
      EXPECT_EQ(icon, folderPicture.get());
    } else {
      EXPECT_TRUE(icons.showsPicture(icon, c.picture));
    }
  }
  // A type whose picture the skin lacks keeps no skin entry, so its files are not drawn blank.
  FNPath loop("/x/loop.rx2", FPath::kFile);
  CmRef<BrowserNode> audio(createNodeForPath(nullptr, loop));
  ASSERT_TRUE(audio);
  // Either no icon or a valid bitmap will do here, since the cache may or may not offer another
  // picture. Only an entry of the skin is ruled out, because it would have nothing to show.
  auto* drawn = dynamic_cast<UBitmap*>(audio->getIcon());
  EXPECT_TRUE(!drawn || drawn->isValid());
  EXPECT_EQ(dynamic_cast<USkinBitmap*>(audio->getIcon()), nullptr);
  // The cache may live longer than this test, so it gets its former folder pictures back.
  cache.setFolderIcons(closedBefore.get(), openBefore.get());
}

// Patches one field at a time in a good record. The file's own header stays intact, so a node is
// still made and only its listing comes out empty.
TEST_F(ProgramFileNodes, DamagedRecordsAndHeadersListNothing) {
  const Bytes good = recordOf(lead());
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  // Offsets from the record's tag: 8 version, 16 zone count, 20 child count.
  for (const Case& damage : {Case{"version 4104", 8, 4104}, Case{"zone count", 16, 0x7fffffff},
                             Case{"child count", 20, 100000}, Case{"negative zones", 16, 0xffffffff}}) {
    SCOPED_TRACE(damage.name);
    Bytes chunk = good;
    // Writes the value high byte first over the four bytes of the field: 4104 becomes 00 00 10 08.
    // The zone counts 0x7fffffff and 0xffffffff are far beyond what the record holds and, read as
    // signed, -1.
    for (int i = 0; i < 4; ++i) chunk[damage.at + i] = static_cast<uint8_t>(damage.value >> (24 - 8 * i));
    CmRef<BrowserNode> node = nodeFor(programFile("Bad.fxp", chunk));
    ASSERT_TRUE(node);
    EXPECT_TRUE(listed(*node).empty());
  }
  // A program file of a foreign plug-in is not a program file of this kind, and its stream
  // does not open.
  const std::string foreign = programFile("Foreign.fxp", good, 0x41424344);
  FNPath native(foreign.c_str(), FPath::kFile);
  EXPECT_EQ(createNodeForPath(nullptr, native), nullptr);
  // The unfiltered factory still makes a node for the file, which shows that openStream checks the
  // identity itself and does not rely on the filter.
  CmRef<BrowserNode> unfiltered(createNodeForPathUnfiltered(nullptr, native));
  ASSERT_TRUE(unfiltered);
  ProgramChunkStream stream;
  EXPECT_FALSE(static_cast<VstPatchNode*>(unfiltered.get())->openStream(stream));
  EXPECT_FALSE(stream.open(foreign.c_str(), true));  // a program file is no bank
  // Has the right extension but no header at all.
  testing_support::writeFile(folder + "/Junk.fxp", std::string(200, 'x'));
  EXPECT_FALSE(stream.open((folder + "/Junk.fxp").c_str(), false));
}

// Writes a category through one node and reads it back through another, then reads that of a
// program inside a bank.
TEST_F(ProgramFileNodes, CategoriesAreReadFromAndWrittenToTheFile) {
  CmRef<BrowserNode> node = nodeFor(programFile("Cat.fxp", recordOf(lead())));
  ASSERT_TRUE(node);
  void* face = nullptr;
  ASSERT_EQ(node->queryInterface(IProgramCategory::kInterfaceId, &face), S_OK);
  auto* category = static_cast<IProgramCategory*>(face);
  // Changes the file itself; the record was written before with the category the tree gave it.
  EXPECT_TRUE(category->setCategory({3, 2}));
  category->release();

  // A second node is used so that the pair must come from the file and not from anything the first
  // node remembers.
  CmRef<BrowserNode> again = nodeFor(folder + "/Cat.fxp");
  ProgramCategoryRef read;
  EXPECT_TRUE(static_cast<VstProgramNode*>(again.get())->getCategory(read));
  EXPECT_EQ(read, (ProgramCategoryRef{3, 2}));
  // Described as a file (its leaf name with the extension and its size), then its category.
  FNPath catPath((folder + "/Cat.fxp").c_str(), FPath::kFile);
  // A plain file node for the same path supplies the first part of the expected description, so
  // the test need not know how a size is written.
  CmRef<FileNode> asFile(new FileNode(nullptr, &catPath));
  CmStr fileText, nodeText;
  asFile->getDescription(fileText);
  again->getDescription(nodeText);
  const std::string described = fileText.text();
  // Position 0 means that the text starts with the leaf name.
  EXPECT_EQ(described.rfind("Cat.fxp\n", 0), 0u) << described;
  // "Cat.fxp" and its line end take 8 characters, so the search for a digit of the size starts
  // behind them.
  EXPECT_NE(described.find_first_of("0123456789", 8), std::string::npos) << described;
  EXPECT_EQ(std::string(nodeText.text()), described + "\nCategory: Bass - A.Bass");
  // Three zones and the sub-program: writing the category left the rest of the record readable.
  EXPECT_EQ(listed(*again).size(), 4u);  // the file still lists after the write

  // A program inside a bank reads its pair from its own record.
  ProgramNode* program = lead();
  // Set before recordOf is called, because the record takes the pair from the model at that
  // moment.
  program->category = 5;
  program->subCategory = 1;
  // A global record of 100 bytes has no room for a marker, so none is written.
  CmRef<BrowserNode> bank = nodeFor(bankFile("Cat.fxb", bankChunk({recordOf(program)}, 100, "")));
  CmArray list;
  list.setOwnership(kCmOwned);
  bank->populateChildren(list);
  ASSERT_EQ(list.count(), 1);
  EXPECT_TRUE(static_cast<VstPatchProgramNode*>(list.at(0))->getCategory(read));
  EXPECT_EQ(read, (ProgramCategoryRef{5, 1}));
}

// Puts a program and a bank into one list and asks the program's node to import. It claims the
// items of its own kind and passes the bank on, even though the import itself cannot go ahead.
TEST_F(ProgramFileNodes, ImportTakesProgramFilesAndHandsEveryOtherItemOn) {
  CmRef<BrowserNode> node = nodeFor(programFile("Lead.fxp", recordOf(lead())));
  CmRef<BrowserNode> bank = nodeFor(bankFile("Cat.fxb", bankChunk({recordOf(lead())}, 100, "")));
  ImportList pending;
  ImportList remaining;
  pending.add(node.get());
  pending.add(bank.get());
  void* face = nullptr;
  ASSERT_EQ(node->queryInterface(IImportItem::kInterfaceId, &face), S_OK);
  auto* item = static_cast<IImportItem*>(face);
  // Without an instrument to import into nothing is imported.
  ImportOptions options;
  EXPECT_FALSE(item->importItems(pending, remaining, options));
  // The program counts as claimed although the import failed, which is why it does not turn up in
  // `remaining`.
  EXPECT_EQ(item->itemCount(), 1);
  item->release();
  ASSERT_EQ(remaining.count(), 1);
  EXPECT_EQ(remaining.at(0), bank.get());
}

}  // namespace

namespace moved_programs_test {
namespace {

using command_fixture::Commands;
namespace hl = plat::ui::headless;

// Program 3 of the player, "Lead" of category 4 - 2, saved as a program file and in a bank in
// the folder "saved" with three samples: "Kit/Kick/kick.wav" below that folder, "snare.wav"
// named in another folder but beside the files after the move, and "hat.wav" that is gone. Then
// the folder is renamed to "moved".
class MovedPrograms : public ::testing::Test {
 protected:
  // The order matters: the samples are loaded and the files saved while everything is at its old
  // place, and only then do the files move. After the last rename none of the three saved sample
  // paths exists any more.
  void SetUp() override {
    ASSERT_NE(c.editor, nullptr);
    // The nodes are made below this root, where the controller can be found under that name.
    root.setNamedObject("ImportController", &controller);
    folder = testing_support::makeTempFolder("moved");
    const std::string saved = folder + "/saved";
    moved = folder + "/moved";
    for (const char* sub : {"/saved/Kit/Kick", "/elsewhere", "/gone"}) std::filesystem::create_directories(folder + sub);
    ProgramNode* program = c.instrument->programAt(3);
    // Leaves the program with just the three zones added below, so kick, snare and hat get the
    // indexes 0, 1 and 2 that the tests use.
    program->removeAllZones(false);
    program->setName("Lead");
    program->category = 4;
    program->subCategory = 2;
    const std::pair<const char*, std::string> samples[] = {
        {"kick", saved + "/Kit/Kick/kick.wav"}, {"snare", folder + "/elsewhere/snare.wav"}, {"hat", folder + "/gone/hat.wav"}};
    for (const auto& [name, file] : samples) {
      ASSERT_TRUE(sample_files::writeWav(file, sample_files::sine(600, 2)));
      Zone* zone = Commands::addZone(program, 40, 40, name);
      const VstPath path(file.c_str());
      ASSERT_TRUE(zone->loadSampleFile(&path, ZoneRange(40, 40, 0, 127), true, false));
    }
    ASSERT_TRUE(c.instrument->saveProgramFile(VstPath((saved + "/Lead.fxp").c_str()), program));
    // One more than the number of programs and filled with null, so the list ends in null. Only
    // its first place is used, and the bank holds one program.
    std::vector<ProgramNode*> list(SamplerInstrument::kPrograms + 1, nullptr);
    list[0] = program;
    ASSERT_TRUE(c.instrument->saveBankFile(VstPath((saved + "/Set.fxb").c_str()), list.data()));
    // The player gives up its zones before the files move, so what the tests find comes from the
    // saved files and not from this program.
    program->removeAllZones(false);
    // Moved in before the folder is renamed, so the snare travels along, while the saved path
    // still names "elsewhere".
    std::filesystem::rename(folder + "/elsewhere/snare.wav", saved + "/snare.wav");
    std::filesystem::remove_all(folder + "/gone");
    std::filesystem::rename(saved, moved);
  }
  // The root must not keep the name for a controller that goes away with the fixture.
  void TearDown() override { root.setNamedObject("ImportController", nullptr); }

  // Unlike the fixture above, this one gives the nodes a parent, which leads them to the
  // controller and through it to the player.
  CmRef<BrowserNode> nodeFor(const std::string& path) {
    FNPath native(path.c_str(), FPath::kFile);
    return CmRef<BrowserNode>(createNodeForPath(&root, native));
  }
  // The children of the moved file's node (which the fixture keeps), held by the list; their count.
  int32_t listFile(const char* name, CmArray& list) {
    // Held in a member because the children read from their file's node after this call has
    // returned. If no node is made the count is 0, which the callers' asserts catch.
    fileNode = nodeFor(moved + "/" + name);
    list.setOwnership(kCmOwned);
    if (fileNode) fileNode->populateChildren(list);
    return list.count();
  }

  Commands c;
  // Declared after the player it uses and before the root that names it, so it is destroyed
  // between the two.
  InstrumentImportController controller{c.instrument};
  RootNode root{"files", nullptr};
  std::string folder;
  std::string moved;
  CmRef<BrowserNode> fileNode;
};

// Loads the same program once as a file and once out of a bank. Both must find the samples from
// the place where the file lies now, without an alert and without touching the player's own state.
TEST_F(MovedPrograms, AProgramFileOrABanksProgramFindsItsSamplesAtTheNewPlaceWithoutAsking) {
  SampleManager* manager = c.instrument->getSampleManager();
  struct Case {
    const char* file;
    bool inBank;
  };
  for (const Case& k : {Case{"Lead.fxp", false}, Case{"Set.fxb", true}}) {
    SCOPED_TRACE(k.file);
    CmArray list;
    if (k.inBank) {
      ASSERT_EQ(listFile(k.file, list), 1);
    } else {
      // Loaded without being listed first: the load reads where the file was saved by itself.
      fileNode = nodeFor(moved + "/" + k.file);
    }
    BrowserNode* patch = k.inBank ? static_cast<BrowserNode*>(list.at(0)) : fileNode.get();
    ASSERT_NE(patch, nullptr);
    EXPECT_STREQ(patch->getClassName(), k.inBank ? "VstPatchProgramNode" : "VstProgramNode");
    // The reminder of the instrument's own missing samples is not the browser's to change.
    manager->setSamplesMissing(true);
    // Collects the alerts raised from here on; an empty list shows that nothing was asked.
    ScriptedAlerts alerts;
    ProgramNode* program = static_cast<VstPatchNode*>(patch)->loadProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(alerts.shown.empty());
    // The flag was set before the load and must still be set, although this load looked for
    // samples itself.
    EXPECT_TRUE(manager->areSamplesMissing());
    ASSERT_EQ(program->getZoneCount(), 3);
    // Found by its path relative to the saved folder: "saved/Kit/Kick/kick.wav" becomes
    // "moved/Kit/Kick/kick.wav".
    EXPECT_EQ(Commands::pathOf(program->zoneAt(0)), moved + "/Kit/Kick/kick.wav");
    // Its saved folder is not below "saved", so it is found by its file name beside the program
    // file.
    EXPECT_EQ(Commands::pathOf(program->zoneAt(1)), moved + "/snare.wav");
    // Found nowhere, so the zone keeps the path it was saved with.
    EXPECT_EQ(Commands::pathOf(program->zoneAt(2)), folder + "/gone/hat.wav");
    for (int32_t i = 0; i < 3; ++i) {
      const Zone* zone = program->zoneAt(i);
      // Only the hat, zone 2, is still wanted; the other two count as present although their
      // sample data is not loaded.
      EXPECT_EQ(zone->isSampleWanted(), i == 2) << zone->name;
      EXPECT_EQ(sample_preview::isSampleMissing(zone), i == 2) << zone->name;
      EXPECT_EQ(zone->sample, nullptr) << zone->name;  // listed, not played
    }
    // The category the file was written with, cached by the load itself.
    EXPECT_EQ(static_cast<VstPatchNode*>(patch)->cachedCategory(), (ProgramCategoryRef{4, 2}));
    void* face = nullptr;
    ASSERT_EQ(patch->queryInterface(IProgramCategory::kInterfaceId, &face), S_OK);
    ProgramCategoryRef read;
    EXPECT_TRUE(static_cast<IProgramCategory*>(face)->getCategory(read));
    static_cast<IProgramCategory*>(face)->release();
    EXPECT_EQ(read, (ProgramCategoryRef{4, 2}));
    // Lets the children go while the node of their file is still held.
    list.removeAll();
  }
  // Clears the flag that the loop set on the player's manager.
  manager->setSamplesMissing(false);
}

// Looks at the menus of the three samples, then lets the missing one be found by a search and
// checks that its menu no longer offers the two entries.
TEST_F(MovedPrograms, ASampleThatIsNowhereStaysMissingAndItsNodeOffersLocateAndSearch) {
  CmArray list;
  ASSERT_EQ(listFile("Lead.fxp", list), 3);
  ScriptedAlerts alerts;
  VstSampleNode* hat = nullptr;
  for (int32_t i = 0; i < list.count(); ++i) {
    auto* sample = dynamic_cast<VstSampleNode*>(list.at(i));
    ASSERT_NE(sample, nullptr);
    CmRef<UMenu> menu(new UMenu);
    sample->buildContextMenu(*menu);
    // Goes by zone index and not by position, since the listing starts with the last zone.
    const bool gone = sample->getZoneIndex() == 2;
    // A sample that was found has nothing to offer here.
    EXPECT_EQ(menu->countItems(), gone ? 2 : 0) << sample->getName().text();
    if (gone) hat = sample;
  }
  ASSERT_NE(hat, nullptr);
  // A click on the node shows its info first, which opens and releases its sample.
  browser::SampleInfo info;
  ASSERT_TRUE(hat->getSampleInfo(info));
  // The query succeeds for a missing sample too and reports no channels. It comes before the
  // search to show that it does not disturb the zone the search will change.
  EXPECT_EQ(info.channels, 0);

  // "Search in Directories..." over a folder that holds the sample now, some levels down.
  std::filesystem::create_directories(folder + "/found/deeper");
  ASSERT_TRUE(sample_files::writeWav(folder + "/found/deeper/hat.wav", sample_files::sine(600, 2)));
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  // Settles the question of other extensions beforehand, so that no alert has to be answered
  // during the search.
  pool->setInt("search", "DontAskForExtensionSwap", 1);
  pool->setInt("search", "SearchWithExtensionSwap", 0);
  // Queues one answer for the folder dialog. checkAnswersUsed below confirms that the search
  // really asked for it.
  hl::answerFileDialog({true, {folder + "/found"}, -1, {}});
  // Stands in for the user's choice from the context menu; a result of 1 means that the node
  // handled it.
  FMessage search("MenuSelect");
  search.setInt("Tag", VstSampleNode::kSearchTag);
  EXPECT_EQ(hat->handleMessage(search), 1);
  EXPECT_TRUE(hl::checkAnswersUsed());
  // The search goes down into subfolders and puts the path it found into the node's zone.
  EXPECT_EQ(Commands::pathOf(hat->getZone()), folder + "/found/deeper/hat.wav");
  CmRef<UMenu> after(new UMenu);
  hat->buildContextMenu(*after);
  EXPECT_EQ(after->countItems(), 0);
  EXPECT_TRUE(alerts.shown.empty());
  // The pool is shared beyond this test, so the entry is set back.
  pool->setInt("search", "DontAskForExtensionSwap", 0);
}

// Imports the bank's program into the player for real. Here the samples that were found must be
// loaded, where the listing above leaves them unloaded.
TEST_F(MovedPrograms, AnImportedPatchPlaysTheSamplesFoundAtTheNewPlace) {
  CmArray list;
  ASSERT_EQ(listFile("Set.fxb", list), 1);
  ImportOptions o;
  o.instrument = c.instrument;
  o.noDialogs = true;
  // The target program is to take on the patch's name, category and zones, as checked below.
  o.merge = false;
  o.targetProgram = c.program;
  ScriptedAlerts alerts;
  CmRef<ImportItems> items(new ImportItems);
  items->getItems().add(list.at(0));
  items->importNow(o);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_STREQ(c.program->nameText(), "Lead");
  EXPECT_EQ(c.program->category, 4);
  ASSERT_EQ(c.program->getZoneCount(), 3);
  EXPECT_EQ(Commands::pathOf(c.program->zoneAt(1)), moved + "/snare.wav");
  // Kick and snare have their sample; the hat's zone is imported without one and raises no alert.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(c.program->zoneAt(i)->sample != nullptr, i != 2) << c.program->zoneAt(i)->name;
  list.removeAll();
}

}  // namespace
}  // namespace moved_programs_test
