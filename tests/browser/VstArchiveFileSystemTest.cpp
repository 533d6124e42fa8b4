// The content file system: addresses, mount names, streams, listeners, copies and the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "browser/VstArchiveFileSystem.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/browser/ContentArchiveFixture.h"

namespace {
using content_test::ContentFileSystemTest;
using testing_support::readFile;
using testing_support::writeFile;

// Numbers start at -1, so an attribute absent from the message stays distinct from one sent as 0.
// The two flags have no such third state: false covers both absent and off.
struct Heard {
  std::string id;
  std::string token;
  int64_t mounted = -1;
  int64_t created = -1;
  bool failed = false;
  bool withInfo = false;
};

// Copies what a message carries into plain values while it is being handled, so the tests can
// check the sequence afterwards. The log has no lock, so messages must reach one listener from one
// thread at a time.
class RecordingListener : public CmObject {
 public:
  int32_t handleMessage(FMessage& message) override {
    Heard heard;
    heard.id = message.getId().text();
    // The text can be null when the message has no token; the string then stays empty.
    if (const char* token = message.getString("token")) heard.token = token;
    if (message.hasAttribute("mounted")) heard.mounted = message.getInt("mounted");
    if (message.hasAttribute("created")) heard.created = message.getInt("created");
    // Counts as failed only when the attribute is there and is exactly 1; a message carrying it as
    // 0 reads as a success.
    heard.failed = message.hasAttribute("mount failed") && message.getInt("mount failed") == 1;
    heard.withInfo = message.getObject("info") != nullptr;
    log.push_back(heard);
    return 1;
  }
  std::vector<Heard> log;
};

// Records the values a copy reports, which are running totals and not block sizes. It does not
// cancel, so a copy that uses it runs to its end.
class CountingProgress : public IVstProgress {
 public:
  void setBytesDone(int64_t bytes) override { totals.push_back(bytes); }
  bool isCanceled() override { return false; }
  std::vector<int64_t> totals;
};

// Goes from the good address to ever stranger ones. A good address must parse to an entry and also
// give the stored bytes; the bad ones must fail in each operation tried on them.
TEST_F(ContentFileSystemTest, AddressesNameFilesOfMountedArchivesAndNothingElse) {
  const std::string archive = build("arch1.vxb", {{"Samples/Kick.wav", "kick bytes"}, {"Top.txt", "top"}});
  CmStr name;
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  EXPECT_STREQ(name.text(), "arch1");

  ArchiveUrl url;
  ASSERT_TRUE(files->parseUrl("archive://arch1/Samples/Kick.wav", url));
  ASSERT_NE(url.entry, nullptr);
  EXPECT_STREQ(url.innerPath.getName().text(), "Kick.wav");
  // The address is written with forward slashes, but the inner text comes out with backslashes,
  // the form the archive side uses here.
  EXPECT_STREQ(url.innerText.text(), "Samples\\Kick.wav");
  EXPECT_EQ(readThrough("archive://arch1/Samples/Kick.wav"), "kick bytes");
  EXPECT_EQ(readThrough("archive://arch1/Top.txt"), "top");

  // Four near misses: a mount with nothing after its slash, a mount with no slash, a scheme one
  // letter too long, and a plain path. All must fail in the parser itself, not just in the lookup.
  for (const char* notAnAddress : {"archive://arch1/", "archive://arch1", "archives://arch1/Top.txt", "/arch1/Top.txt"}) {
    ArchiveUrl none;
    EXPECT_FALSE(files->parseUrl(notAnAddress, none)) << notAnAddress;
    const VstPath path(notAnAddress);
    EXPECT_FALSE(files->exists(&path)) << notAnAddress;
  }
  // Components that could climb out, and inner paths that start with a separator, name nothing,
  // and never fall through to the native file system.
  for (const char* unsafe : {"archive://arch1/Samples/../Top.txt", "archive://arch1/./Top.txt",
                             "archive://arch1//Top.txt", "archive://arch1/Samples//Kick.wav", "archive://arch1/.."}) {
    const VstPath path(unsafe);
    EXPECT_FALSE(files->exists(&path)) << unsafe;
    // Existence alone would not show that a call stayed away from the native file system. Creating
    // a folder and opening a stream take other routes, so each is tried by itself.
    EXPECT_FALSE(files->createDirectory(&path)) << unsafe;
    EXPECT_EQ(files->getModificationTime(&path), 0) << unsafe;
    VstFileStream stream(&path);
    EXPECT_FALSE(stream.open(kVstOpenRead)) << unsafe;
  }
  // This address is well formed; it fails only because no archive is mounted under that name.
  const VstPath unknown("archive://nomount/Top.txt");
  EXPECT_FALSE(files->exists(&unknown));
  EXPECT_GT(files->getModificationTime(at("archive://arch1/Top.txt")), 0);
  EXPECT_TRUE(files->unmount("arch1"));
}

// Names come from the file's stem, and a clash must be resolved without running the stem through a
// printf-style format, where the percent sign in "100%" would be taken as the start of a
// conversion.
TEST_F(ContentFileSystemTest, MountNamesAreUniqueAndNeverReadAsFormats) {
  std::vector<std::string> paths;
  // Both folders get the same three file names, so the second folder's archives clash by name with
  // the first's while their paths differ.
  for (const char* sub : {"a", "b"}) {
    for (const char* file : {"Drums.vxb", ".vxb", "100%.vxb"}) {
      const std::string made = folder + "/" + sub;
      writeFile(made + "/placeholder", "");
      paths.push_back(build(std::string(sub) + "/" + file, {{"x.txt", "x"}}));
    }
  }
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    CmStr name;
    ASSERT_TRUE(files->mount(FNPath(path.c_str(), FPath::kFile), name, false)) << path;
    names.emplace_back(name.text());
  }
  // In mount order: Drums and 100% are free at first and are kept as they are, while ".vxb" has no
  // stem and gets arch1. In the second folder Drums and 100% are taken and become Drums(1) and
  // 100%(1), and the empty stem moves on to arch2.
  EXPECT_EQ(names, (std::vector<std::string>{"Drums", "arch1", "100%", "Drums(1)", "arch2", "100%(1)"}));

  // The same file again: the first name and no second entry; creating it while mounted fails.
  CmStr again;
  // Identity goes by path: this mount reports success and hands back the existing name, and the
  // count stays at the six archives of the loop.
  ASSERT_TRUE(files->mount(FNPath(paths[0].c_str(), FPath::kFile), again, false));
  EXPECT_STREQ(again.text(), "Drums");
  EXPECT_EQ(files->countEntries(), 6);
  CmStr create("new");
  EXPECT_FALSE(files->mount(FNPath(paths[0].c_str(), FPath::kFile), create, true));
  // Drums was mounted twice but goes with one unmount, so the repeated mount did not add a hold of
  // its own.
  for (const std::string& name : names) EXPECT_TRUE(files->unmount(name.c_str()));
}

// Follows one archive through mount, refused unmount, real unmount, second mount and the deletion
// of the whole file system, counting messages at each stage.
TEST_F(ContentFileSystemTest, ListenersHearMountsUnmountsAndTheEndFirst) {
  const std::string archive = build("Kit.vxb", {{"a.txt", "a"}});
  RecordingListener listener;
  files->addListener(&listener);
  // Takes the listener off again when an ASSERT leaves the test early; otherwise the file system
  // would keep a pointer to a dead stack object. It is declared after the listener, so it runs
  // before the listener is destroyed. It holds a reference to the pointer, not a copy, and so
  // notices when the test sets it to null.
  struct Leave {
    VstArchiveFileSystem*& files;
    CmObject* listener;
    ~Leave() {
      if (files) files->removeListener(listener);
    }
  } leave{files, &listener};
  CmStr name;
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  {
    // An open stream keeps the archive mounted.
    VstPath path("archive://Kit/a.txt");
    // The block ends the stream's life. Its destruction drops the use count from 1, which is what
    // lets the same unmount succeed just below.
    VstFileStream stream(&path);
    ASSERT_TRUE(stream.open(kVstOpenRead));
    EXPECT_EQ(files->getUseCount("Kit"), 1);
    EXPECT_FALSE(files->isUnused("Kit"));
    EXPECT_FALSE(files->unmount("Kit"));
  }
  EXPECT_TRUE(files->unmount("Kit"));
  // Two messages, one for the mount and one for the real unmount: the refused unmount inside the
  // block sent nothing.
  ASSERT_EQ(listener.log.size(), 2u);
  EXPECT_EQ(listener.log[0].id, "Vst File System Changed");
  EXPECT_EQ(listener.log[0].token, "Kit");
  EXPECT_EQ(listener.log[0].mounted, 1);
  EXPECT_EQ(listener.log[0].created, 0);
  EXPECT_FALSE(listener.log[0].failed);
  // A plain unmount reads as "mount failed": listeners take both the same way.
  EXPECT_EQ(listener.log[1].mounted, 0);
  EXPECT_EQ(listener.log[1].created, 0);
  EXPECT_TRUE(listener.log[1].failed);
  EXPECT_FALSE(listener.log[1].withInfo);

  // This mount is message three. Deleting the file system with the archive still mounted adds
  // exactly one more, the end itself, with no separate unmount message.
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  delete files;
  // Null tells the guard above that there is no file system left to unregister from.
  files = nullptr;
  ASSERT_EQ(listener.log.size(), 4u);
  EXPECT_EQ(listener.log[3].id, "Vst File System Killed");
}

// Tells two failures apart. An archive that opens but has no description marks its path as
// refused, while a path that could not be opened leaves no mark and may succeed later.
TEST_F(ContentFileSystemTest, InfolessArchivesAreRefusedOnceAndUnopenableOnesRetried) {
  // The description is demanded only with this option; the other tests mount archives without one.
  files->setOptions(VstArchiveFileSystem::kCheckInfo);
  const std::string infoless = build("Plain.vxb", {{"a.txt", "a"}});
  CmStr name;
  EXPECT_FALSE(files->mount(FNPath(infoless.c_str(), FPath::kFile), name, false));
  // Now it has a description, but a refused path is not tried again in this instance.
  const std::string described = build("Described.vxb", {{"a.txt", "a"}}, makeInfo("Plain").get());
  // The rename puts a described archive at the very path that was refused. The file is now good,
  // so only the remembered path can make the next mount fail.
  ASSERT_EQ(std::rename(described.c_str(), infoless.c_str()), 0);
  EXPECT_FALSE(files->mount(FNPath(infoless.c_str(), FPath::kFile), name, false));

  // Nothing exists at this path yet, so the first mount fails on opening. Once the archive is
  // built there, the same call succeeds.
  const std::string late = folder + "/Late.vxb";
  EXPECT_FALSE(files->mount(FNPath(late.c_str(), FPath::kFile), name, false));
  build("Late.vxb", {{"a.txt", "a"}}, makeInfo("Late").get());
  ASSERT_TRUE(files->mount(FNPath(late.c_str(), FPath::kFile), name, false));
  // With a description, the mount name is an identifier and not the file's stem. The readable name
  // is found through the description instead.
  EXPECT_STREQ(name.text(), "0C2F6B4E1D2A4B7C9E115A6B7C8D9E0F");
  CmRef<ArchiveInfo> info(files->findInfo(name.text()));
  ASSERT_TRUE(info);
  EXPECT_STREQ(info->shortName.text(), "Late");
  char display[VstPath::kBufferSize];
  files->getPathName(display, at("archive://0C2F6B4E1D2A4B7C9E115A6B7C8D9E0F/Sub/a.txt"));
  EXPECT_STREQ(display, "Late\\Sub\\a.txt");
  files->getPathName(display, at("archive://unknown/a.txt"));
  EXPECT_STREQ(display, "???\\a.txt");
  EXPECT_TRUE(files->unmount(name.text()));
}

// A file that is not a whole archive is not mounted, and the mount says why.
TEST_F(ContentFileSystemTest, AnArchiveThatCannotMountSaysWhy) {
  // The 4000 bytes of content make up nearly the whole file, so cutting it in half ends inside the
  // content: the beginning is intact and everything stored after the content is gone.
  const std::string good = build("Good.vxb", {{"a.txt", std::string(4000, 'a')}});
  const std::string bytes = testing_support::readFile(good);
  std::string noise(bytes.size(), '\0');
  uint32_t seed = 12345;
  // A fixed seed gives the same noise on each run. The arithmetic is unsigned and wraps at 32
  // bits, and the top byte is taken because the low bits of such a generator repeat after short
  // periods.
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const struct {
    const char* what;
    std::string data;
    const char* said;
  } cases[] = {
      {"cut short", bytes.substr(0, bytes.size() / 2), "cut short"},
      {"random bytes", noise, "does not begin as a content archive"},
      {"empty", "", "too short"},
  };
  for (const auto& c : cases) {
    // All three cases use one path. Each must report its own reason, so a failed mount here may
    // not block the path for the next case.
    const std::string file = folder + "/Case.vxb";
    testing_support::writeFile(file, c.data);
    CmStr name;
    std::string problem;
    EXPECT_FALSE(files->mount(FNPath(file.c_str(), FPath::kFile), name, false, &problem)) << c.what;
    EXPECT_NE(problem.find(c.said), std::string::npos) << c.what << ": " << problem;
  }
  CmStr name;
  // The old text must be cleared by a successful mount; an empty string is how the caller sees
  // that there was nothing to report.
  std::string problem = "stale";
  EXPECT_TRUE(files->mount(FNPath(good.c_str(), FPath::kFile), name, false, &problem));
  EXPECT_EQ(problem, "");
}

// Entries named to lead outside the archive ("../..", "/etc/...") are left out at the mount, with
// their names in the mount's message; the others are there.
TEST_F(ContentFileSystemTest, EntriesNamedToLeadOutsideAreRefusedAtTheMount) {
  // The archive is put together by hand because its directory needs names that lead outside. Order
  // in the file: header line, the six content bytes, the directory records, then the closing
  // numbers and tag.
  std::string file = FResourceArchive::kHeaderLine;
  file += "onetwo";
  std::string directory;
  // Appends a number with its lowest byte first, whatever the machine's own order: 25 becomes the
  // bytes 19 00 00 00 in hex.
  auto int32 = [](std::string& to, int32_t value) {
    for (int i = 0; i < 4; ++i) to += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  };
  // Offsets count from the start of the file: the header line takes 25 bytes, so "one" is at 25
  // and "two" at 28. A folder record opens a folder for the records after it and the folder record
  // ".." closes it, so kept.txt belongs to Sub and fine.txt to the top.
  const struct {
    int32_t type;
    int32_t offset;
    const char* name;
  } records[] = {{FResourceEntry::kFile, 25, "../../x"}, {FResourceEntry::kFile, 28, "/etc/y"},
                 {FResourceEntry::kFolder, 0, "Sub"},    {FResourceEntry::kFile, 25, "..\\z"},
                 {FResourceEntry::kFile, 28, "kept.txt"}, {FResourceEntry::kFolder, 0, ".."},
                 {FResourceEntry::kFile, 25, "fine.txt"}};
  for (const auto& r : records) {
    int32(directory, r.type);
    int32(directory, r.offset);
    int32(directory, r.type == FResourceEntry::kFile ? 3 : 0);
    directory += r.name;
    // The name has no length field; the zero byte ends it and the next record follows directly.
    directory += '\0';
  }
  file += directory;
  int32(file, static_cast<int32_t>(directory.size()));
  // The count covers all seven records, including the refused ones and the one that closes Sub.
  int32(file, static_cast<int32_t>(std::size(records)));
  int32(file, 16);
  file += "QRFF";
  const std::string path = folder + "/Hostile.vxb";
  testing_support::writeFile(path, file);
  CmStr name;
  std::string problem;
  ASSERT_TRUE(files->mount(FNPath(path.c_str(), FPath::kFile), name, false, &problem));
  // A successful mount can still carry a message, so the return value and the text must be read
  // separately. The names appear in directory order, and the ".." that closes a folder is not
  // among them.
  EXPECT_EQ(problem, "refused entries whose names lead outside the archive: \"../../x\", \"/etc/y\", \"..\\z\"");
  CmRef<FResourceArchive> archive(files->findArchive(name.text()));
  ASSERT_TRUE(archive && archive->getRoot());
  std::vector<std::string> left;
  // A std::function is used because the lambda has to call itself by name. It carries the path so
  // far: at Sub it records "Sub", then descends with "Sub/" and records "Sub/kept.txt".
  std::function<void(FFileArchiveNode&, const std::string&)> walk = [&](FFileArchiveNode& node, const std::string& at) {
    for (CmILink* link = node.getChildren().getFirst(); link; link = link->getNext()) {
      auto* child = static_cast<FFileArchiveNode*>(link);
      CmStr leaf;
      child->getName(leaf);
      left.push_back(at + leaf.text());
      if (child->isFolder()) walk(*child, at + leaf.text() + "/");
    }
  };
  walk(*archive->getRoot(), "");
  // Sorting frees the check from the order of the child list; capital S sorts before small f.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Sub", "Sub/kept.txt", "fine.txt"}));
  // Reading "two" shows that leaving out the records before it did not shift this entry's offset.
  EXPECT_EQ(readThrough(("archive://" + std::string(name.text()) + "/Sub/kept.txt").c_str()), "two");
}

TEST_F(ContentFileSystemTest, AnExportWithMissingFilesLogsEachAndAlertsOnce) {
  const std::string target = folder + "/Export.vxb";
  CmStr name("export");
  ASSERT_TRUE(files->mount(FNPath(target.c_str(), FPath::kFile), name, true));
  EXPECT_STREQ(name.text(), "export");
  // A copy by reference notes only where the source lies. The data is fetched when the archive is
  // written at the unmount, so deleting two sources in between makes them absent from the export.
  for (const char* leaf : {"gone1.wav", "gone2.wav", "kept.wav"}) {
    const std::string source = folder + "/" + leaf;
    writeFile(source, std::string("data of ") + leaf);
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, "export", leaf);
    EXPECT_TRUE(files->copyFile(at(source.c_str()), at(address.text()), kVstCopyByReference, nullptr));
  }
  std::remove((folder + "/gone1.wav").c_str());
  std::remove((folder + "/gone2.wav").c_str());
  alerts.script({});
  // The unmount reports success although two files could not be stored; the loss shows only in the
  // alert and the log.
  ASSERT_TRUE(files->unmount("export"));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Archive Export incomplete! A LOG File was created.");
  // The log lies beside the archive with the same stem. Each lost file takes two lines ended by CR
  // and LF: its inner path, then the full path where it was expected.
  const std::string log = readFile(folder + "/Export.log");
  EXPECT_EQ(log, "File missing: /gone1.wav\r\n- should be at " + folder + "/gone1.wav\r\n" +
                     "File missing: /gone2.wav\r\n- should be at " + folder + "/gone2.wav\r\n");
  // The creating mount took the given name "export"; a reading mount takes the file's stem, so the
  // address now begins with a capital E.
  CmStr mounted;
  ASSERT_TRUE(files->mount(FNPath(target.c_str(), FPath::kFile), mounted, false));
  EXPECT_EQ(readThrough("archive://Export/kept.wav"), "data of kept.wav");
  EXPECT_FALSE(files->exists(at("archive://Export/gone1.wav")));
}

TEST_F(ContentFileSystemTest, ACompleteExportSaysSo) {
  // The alert comes out of the build call itself, which writes an archive, so the script has to be
  // set before it.
  alerts.script({});
  build("Fine.vxb", {{"a.txt", "a"}});
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], "Archive Export successfully!");
}

// Puts the same source in twice, once as data and once as a reference, and expects identical bytes
// from both after the archive has been written and mounted again.
TEST_F(ContentFileSystemTest, CopiesIntoArchivesGoByReferenceOrInBlocks) {
  const std::string target = folder + "/Copy.vxb";
  CmStr name("copy");
  ASSERT_TRUE(files->mount(FNPath(target.c_str(), FPath::kFile), name, true));
  const std::string big(40000, 'q');
  writeFile(folder + "/big.bin", big);
  const VstPath source((folder + "/big.bin").c_str());
  CountingProgress progress;
  ASSERT_TRUE(files->copyFile(&source, at("archive://copy/big.bin"), 0, &progress));
  // 40000 bytes go in blocks of 16384: two full blocks reach 32768 and a last one of 7232 reaches
  // 40000.
  EXPECT_EQ(progress.totals, (std::vector<int64_t>{16384, 32768, 40000}));
  ASSERT_TRUE(files->copyFile(&source, at("archive://copy/ref.bin"), kVstCopyByReference, nullptr));
  CmRef<FResourceArchive> archive(files->findArchive("copy"));
  ASSERT_TRUE(archive);
  FFileArchiveNode* node = archive->findNode(FPath("ref.bin", FPath::kFile));
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->getAttachedPath(), nullptr);
  // The node made by reference holds the source's native path, so the source must stay in place
  // until the unmount.
  EXPECT_STREQ(node->getAttachedPath()->fullText().text(), (folder + "/big.bin").c_str());
  // Out of an archive nothing is copied.
  EXPECT_FALSE(files->copyFile(at("archive://copy/big.bin"), at((folder + "/out.bin").c_str()), 0, nullptr));
  // The test still holds the archive object here, and the unmount succeeds all the same: such a
  // reference does not count as a use the way an open stream does.
  ASSERT_TRUE(files->unmount("copy"));
  CmStr mounted;
  ASSERT_TRUE(files->mount(FNPath(target.c_str(), FPath::kFile), mounted, false));
  EXPECT_EQ(readThrough("archive://Copy/big.bin"), big);
  EXPECT_EQ(readThrough("archive://Copy/ref.bin"), big);
}

TEST_F(ContentFileSystemTest, NativePathsInsideTheArchiveFolderBecomeAddresses) {
  const std::string archive = build("Set.vxb", {{"a.txt", "a"}});
  CmStr name;
  ASSERT_TRUE(files->mount(FNPath(archive.c_str(), FPath::kFile), name, false));
  // The folder is put in capitals to show that it is compared without regard to case. The cast to
  // unsigned char is needed because toupper is undefined for negative values.
  std::string upper = folder;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  VstPath path((upper + "/Samples/Kick.wav").c_str());
  // The folder part is replaced by the mount's address and the rest is kept as written. The
  // archive contains only a.txt, so the path need not name an existing entry.
  ASSERT_TRUE(files->makeArchiveUrl(path, "Set"));
  EXPECT_STREQ(path.textPointer(), "archive://Set/Samples/Kick.wav");
  VstPath outside("/elsewhere/Kick.wav");
  EXPECT_FALSE(files->makeArchiveUrl(outside, "Set"));
  EXPECT_FALSE(files->makeArchiveUrl(outside, "NoSuchMount"));
}

}  // namespace

namespace {
using content_test::ContentFileSystemTest;

// Adds nothing to the fixture; the separate name makes the threaded test a suite of its own that a
// test filter can pick.
class ConcurrentContentFileSystem : public ContentFileSystemTest {};

// Streaming workers read one archive while the user-interface thread mounts and unmounts others
// and listeners come and go; every read sees the file's bytes.
TEST_F(ConcurrentContentFileSystem, StreamsReadWhileOtherArchivesMountAndUnmount) {
  const std::string payload(50000, 'z');
  const std::string steady = build("Steady.vxb", {{"data.bin", payload}});
  const std::string churn = build("Churn.vxb", {{"x.txt", "x"}});
  CmStr name;
  ASSERT_TRUE(files->mount(FNPath(steady.c_str(), FPath::kFile), name, false));
  // The workers capture these and the payload by reference, so they must be joined before the
  // test's locals go out of scope.
  std::atomic<bool> stop{false};
  std::atomic<int32_t> good{0};
  std::atomic<int32_t> bad{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        // Path and stream are made anew on each pass, so the workers keep looking up the mount and
        // changing its use count while the main thread alters the set of mounts.
        VstPath path("archive://Steady/data.bin");
        VstFileStream stream(&path);
        if (!stream.open(kVstOpenRead)) {
          ++bad;
          continue;
        }
        std::string read(static_cast<size_t>(stream.size()), '\0');
        const bool whole = stream.readFully(read.data(), static_cast<int64_t>(read.size()));
        (whole && read == payload ? good : bad)++;
      }
    });
  }
  RecordingListener listener;
  // Runs at least 40 rounds and then goes on until 20 good reads are in, so slow workers still
  // overlap with the mounts. The cap on rounds ends the loop if reads do not succeed.
  for (int round = 0; round < 40 || good.load() < 20; ++round) {
    files->addListener(&listener);
    CmStr other;
    ASSERT_TRUE(files->mount(FNPath(churn.c_str(), FPath::kFile), other, false));
    // The listener leaves before the unmount, so its registration changes twice a round and it is
    // registered for the mount only.
    files->removeListener(&listener);
    EXPECT_TRUE(files->unmount(other.text()));
    if (round > 100000) break;
  }
  // The flag must be set before the joins, since the workers loop until they see it.
  stop.store(true);
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GE(good.load(), 20);
  // Only meaningful after the joins: by then the workers' streams are destroyed and have given
  // back their uses.
  EXPECT_TRUE(files->isUnused("Steady"));
  EXPECT_TRUE(files->unmount("Steady"));
}

}  // namespace
