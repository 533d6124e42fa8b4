// VarnixContent: the content archives and the browser index from the command line. It starts the
// plug-in library as the plug-in does, so it works on the plug-in's own folders, archive cache
// and index, and runs the library's own operations.
//
//   VarnixContent mount FILE.vxb
//   VarnixContent list ADDRESS            (archive://NAME or archive://NAME/FOLDER)
//   VarnixContent cat ADDRESS             (the file's bytes to standard output)
//   VarnixContent build FOLDER OUT.vxb --name TEXT --short TEXT [--guid {...}] [--manufacturer TEXT]
//   VarnixContent scan PATH...            (native folders or archive addresses)
//   VarnixContent index                   (the index database's path)
//   VarnixContent import [--mode chroma|noteName|noteNumber|whiteKeys|blackKeys|stack|velocity]
//                        [--key N] [--keys-per-sample N] [--range LOW-HIGH] [--velocity LOW-HIGH]
//                        [--root-key|--no-root-key] FILE...
//                                         (into an empty program of a new instrument: its zones)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/ContentRootNodes.h"
#include "browser/ImportItems.h"
#include "browser/ProgramFileNodes.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoScan.h"
#include "browser/SqliteDatabase.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FAlertFromThread.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"

namespace {

// Without windows the tool's alerts are collected, answered with their first button, and printed
// once the command has run.
class ContentAlertLog final : public IAlertPresenter {
 public:
  // Installing the log hands back the presenter it displaces, so two logs must be destroyed in the
  // reverse order of their making, as nested scopes do.
  ContentAlertLog() : previous(FAlertFromThread::setPresenter(this)) {}
  // The earlier presenter goes back before the texts are printed, so the collected alerts appear
  // exactly where the enclosing scope ends.
  ~ContentAlertLog() {
    FAlertFromThread::setPresenter(previous);
    for (const std::string& text : texts) std::printf("%s\n", text.c_str());
  }
  // The lock is there because alerts can come from another thread than the one that made the log,
  // such as the scan's. A null message is kept as an empty line, and the returned 1 stands for the
  // first button.
  int32_t showAlert(int32_t, const char* message, const char*, const char*, const char*, uint8_t*) override {
    std::lock_guard<std::mutex> hold(lock);
    texts.emplace_back(message ? message : "");
    return 1;
  }
  // Returning at once keeps a modal dialog from holding up a command that nobody sits in front of.
  void runModal(CmObject*) override {}

 private:
  std::mutex lock;
  std::vector<std::string> texts;
  IAlertPresenter* previous;
};

}  // namespace

namespace {

// The 2 it returns sets a wrong command line apart from the 1 of a command that failed, so callers
// can simply return this call.
int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s mount FILE.vxb | list ADDRESS | cat ADDRESS | index | scan PATH...\n"
               "       %s build FOLDER OUT.vxb --name TEXT --short TEXT [--guid {...}] [--manufacturer TEXT]\n"
               "       %s import [--mode chroma|noteName|noteNumber|whiteKeys|blackKeys|stack|velocity] [--key N]\n"
               "              [--keys-per-sample N] [--range LOW-HIGH] [--velocity LOW-HIGH] [--root-key|--no-root-key]"
               " FILE...\n",
               program, program, program);
  return 2;
}

// The attribute names serve both as lookup keys and as printed labels; attributes with no text are
// left out.
void printInfo(const ArchiveInfo& info) {
  for (const char* field : {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "GUID", "VstUniqueID"}) {
    CmStr value;
    info.getAttribute(value, field);
    if (!value.isEmpty()) std::printf("%s: %s\n", field, value.text());
  }
}

// The file system chooses the mount name and returns it through name, which is then the key for
// finding the archive's info.
int mountCommand(VstArchiveFileSystem& files, const char* file) {
  CmStr name;
  const std::string absolute = std::filesystem::absolute(file).string();
  std::string problem;
  if (!files.mount(FNPath(absolute.c_str(), FPath::kFile), name, false, &problem)) {
    std::fprintf(stderr, "cannot mount %s: %s\n", file, problem.empty() ? "not a content archive" : problem.c_str());
    return 1;
  }
  // A mount can succeed and still leave a text in problem. It is then passed on as a remark and
  // the command goes on to succeed.
  if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", file, problem.c_str());
  std::printf("mounted %s\n", name.text());
  if (CmRef<ArchiveInfo> info{files.findInfo(name.text())}) printInfo(*info);
  if (CmRef<ArchiveInfoCache> cache{ArchiveInfoCache::getArchiveInfoCache(true)}) cache->save();
  return 0;
}

// "archive://NAME[/FOLDER]": the mount name and the folder inside.
bool splitAddress(const std::string& address, std::string& mount, std::string& inner) {
  const std::string scheme = "archive://";
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  if (address.rfind(scheme, 0) != 0) return false;
  const std::string rest = address.substr(scheme.size());
  const size_t slash = rest.find('/');
  mount = rest.substr(0, slash);
  inner = slash == std::string::npos ? "" : rest.substr(slash + 1);
  return !mount.empty();
}

int listCommand(VstArchiveFileSystem& files, const std::string& address) {
  std::string mount, inner;
  if (!splitAddress(address, mount, inner)) {
    std::fprintf(stderr, "not an archive address: %s\n", address.c_str());
    return 1;
  }
  // The lookup below goes by mount name among mounted archives, so the mounting has to come first.
  files.mountAll();
  CmRef<FResourceArchive> archive(files.findArchive(mount.c_str()));
  if (!archive || !archive->getRoot()) {
    std::fprintf(stderr, "no archive mounted as %s\n", mount.c_str());
    return 1;
  }
  FFileArchiveNode* folder = archive->getRoot();
  if (!inner.empty()) {
    FPath path = archiveInnerPath(inner.c_str());
    // The text of the address does not say that its last part is a folder, so the kind is set
    // before the lookup.
    path.setKind(FPath::kFolder);
    folder = archive->findNode(path);
  }
  // An address that names a file ends here as well as one that names nothing.
  if (!folder || !folder->isFolder()) {
    std::fprintf(stderr, "no folder %s\n", address.c_str());
    return 1;
  }
  // The children are themselves the links of the list, so the cast needs every entry of a folder
  // to be an FFileArchiveNode.
  for (CmILink* link = folder->getChildren().getFirst(); link; link = link->getNext()) {
    auto* node = static_cast<FFileArchiveNode*>(link);
    // Deleted entries stay linked in the folder and carry a mark, so they have to be passed over
    // here.
    if (node->isDeleted()) continue;
    CmStr name;
    node->getName(name);
    if (node->isFolder()) std::printf("%s/\n", name.text());
    else std::printf("%s\t%lld\n", name.text(), static_cast<long long>(node->getSize()));
  }
  return 0;
}

// Messages go to standard error, so that redirected standard output holds nothing but the file's
// bytes.
int catCommand(const char* address) {
  VstPath path(address);
  VstFileStream stream(&path);
  if (!stream.open(kVstOpenRead)) {
    std::fprintf(stderr, "cannot open %s\n", address);
    return 1;
  }
  char block[16384];
  // Only the bytes actually read are written: a file of 40000 bytes read in full blocks goes out
  // as 16384, 16384 and 7232.
  for (int64_t got; (got = stream.read(block, sizeof block)) > 0;)
    std::fwrite(block, 1, static_cast<size_t>(got), stdout);
  return 0;
}

// The attributes are checked before the target is touched, so a refused command line creates no
// archive. The files then go in through archive addresses, the archive's description follows, and
// the unmount comes last, its result deciding the exit code.
int buildCommand(VstArchiveFileSystem& files, int argc, char** argv) {
  if (argc < 4) return usage(argv[0]);
  const std::filesystem::path source = std::filesystem::absolute(argv[2]);
  const std::string target = std::filesystem::absolute(argv[3]).string();
  CmRef<ArchiveInfo> info(new ArchiveInfo);
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--name") info->setAttribute("FriendlyName", value);
    else if (option == "--short") info->setAttribute("ShortName", value);
    else if (option == "--guid") info->setAttribute("GUID", value);
    else if (option == "--manufacturer") info->setAttribute("Manufacturer", value);
    else return usage(argv[0]);
  }
  // Without a GUID the archive gets a new one. It is printed at the end, so a later build can be
  // given the same one with --guid.
  if (!info->guid.isValid()) info->guid.generate();
  if (!info->isValid()) {
    std::fprintf(stderr, "an archive needs --name, --short and a valid --guid\n");
    return 1;
  }
  // The name goes in by reference and mount may change it, so the steps below use its text and not
  // the literal.
  CmStr name("build");
  // The last argument asks for a new archive, where mountCommand passes false to open an existing
  // one.
  if (!files.mount(FNPath(target.c_str(), FPath::kFile), name, true)) {
    std::fprintf(stderr, "cannot create %s\n", target.c_str());
    return 1;
  }
  std::error_code error;
  for (const auto& item : std::filesystem::recursive_directory_iterator(source, error)) {
    if (!item.is_regular_file()) continue;
    // The path inside the archive is relative to the source folder and has forward slashes:
    // /work/Piano/Soft/A.wav from the source /work/Piano becomes Soft/A.wav.
    const std::string inner = std::filesystem::relative(item.path(), source).generic_string();
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, name.text(), inner.c_str());
    const VstPath from(item.path().c_str());
    const VstPath to(address.text());
    if (!files.copyFile(&from, &to, 0, nullptr)) std::fprintf(stderr, "not copied: %s\n", inner.c_str());
  }
  CmRef<FResourceArchive> archive(files.findArchive(name.text()));
  if (!archive || !info->writeArchiveInfo(*archive)) std::fprintf(stderr, "archive.xml not written\n");
  // Our reference is dropped first, so that this function does not hold the archive while it is
  // being unmounted.
  archive = CmRef<FResourceArchive>();
  bool built = false;
  {
    // The log lives just for the unmount, so its alerts are printed before the GUID line.
    ContentAlertLog alerts;
    built = files.unmount(name.text());
  }
  CmStr guid;
  info->getGuidText(guid, false);
  std::printf("GUID %s\n", guid.text());
  return built ? 0 : 1;
}

// The path is printed whether or not the database is open; scanCommand is the one that needs it
// open.
int indexCommand() {
  ZudeVivizoDB* index = getZudeVivizoDB();
  if (!index) return 1;
  std::printf("%s\n", index->getPath().c_str());
  return 0;
}

// The scan of the auto-browse dialog with its answers given: the folders named, on the scan's own
// thread, each folder it enters printed.
int scanCommand(const std::vector<std::string>& paths) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  if (!index || !index->isOpen()) {
    std::fprintf(stderr, "no index database\n");
    return 1;
  }
  if (VstArchiveFileSystem* files = getArchiveFileSystem()) files->mountAll();
  ZudeVivizoScan scan(*index);
  // Archive addresses pass unchanged, because making one absolute would put the working folder in
  // front and normalising would fold its double slash. A native "../Kits" seen from /work/a
  // becomes /work/Kits.
  for (const std::string& path : paths)
    scan.addFolder(path.rfind("archive://", 0) == 0 ? path : std::filesystem::absolute(path).lexically_normal().string());
  scan.setReporter([](const char* value, const std::string& text) {
    if (value && std::strcmp(value, "fileInfo") != 0) std::printf("%s\n", text.c_str());
  });
  bool finished = false;
  {
    // The log must outlive the scan's thread, so the wait is inside its scope and only the result
    // is carried out.
    ContentAlertLog alerts;
    scan.start();
    finished = scan.wait();
  }
  // The count is read through a connection of its own and covers the whole table, including rows
  // from earlier scans. If the database cannot be opened for it, 0 is printed.
  SqliteDatabase reader;
  int64_t rows = 0;
  if (reader.open(index->getPath().c_str())) {
    SqliteStatement count(reader, "select count(*) from files");
    if (count.stepRow()) rows = count.columnInt64(0);
  }
  std::printf("%lld rows\n", static_cast<long long>(rows));
  return finished ? 0 : 1;
}

// ---- import ------------------------------------------------------------------------------------

intptr_t importMaster(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetSampleRate:
      return 44100;
    case audioMasterGetBlockSize:
      return 512;
    default:
      return 0;
  }
}

// The whole text must be a decimal number within the inclusive limits: "12x" stops at the x and an
// empty text has no digits, so both fail. A number too large for long is clamped by strtol and
// then falls outside the limits. The output is written only on success.
bool parseNumber(const char* text, int32_t low, int32_t high, int32_t& out) {
  char* end = nullptr;
  const long value = text ? std::strtol(text, &end, 10) : 0;
  if (!text || end == text || *end || value < low || value > high) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// The text is split at its first dash, so "36-60" gives 36 and 60, while "-5-10" has nothing
// before the dash and fails. The low value may already be written when the high one fails, so
// callers must drop both on false.
bool parsePair(const char* text, int32_t& low, int32_t& high) {
  const char* dash = text ? std::strchr(text, '-') : nullptr;
  if (!dash) return false;
  const std::string first(text, static_cast<size_t>(dash - text));
  return parseNumber(first.c_str(), 0, 127, low) && parseNumber(dash + 1, 0, 127, high);
}

// The command line is read in full before an instrument is made. The files become browser nodes,
// the nodes are imported into the emptied program, and the zones found there afterwards are
// printed. Success means that at least one zone exists.
int importCommand(int argc, char** argv) {
  // The position in this table is the mapping mode itself, from chroma as 0 to velocity as 6, so
  // the order must match what the import expects and the loop below must cover all seven.
  static constexpr const char* kModes[] = {"chroma", "noteName", "noteNumber", "whiteKeys", "blackKeys", "stack",
                                           "velocity"};
  ImportOptions options;
  options.mappingMode = 0;
  options.noDialogs = true;
  bool keyGiven = false;
  bool rangeGiven = false;
  std::vector<std::string> files;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    // An option that needs a value but comes last finds null here, fails its own test and falls
    // through to the usage message.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (option == "--mode" && value) {
      // The mode counts as wrong until a name in the table matches.
      ok = false;
      for (int32_t m = 0; m < 7; ++m)
        if (std::strcmp(value, kModes[m]) == 0) options.mappingMode = m, ok = true;
      ++i;
    } else if (option == "--key" && value) {
      ok = parseNumber(value, 0, 127, options.keyRange.lowKey);
      keyGiven = true;
      ++i;
    } else if (option == "--keys-per-sample" && value) {
      ok = parseNumber(value, 1, 128, options.keysPerSample);
      ++i;
    } else if (option == "--range" && value) {
      ok = parsePair(value, options.keyRange.lowKey, options.keyRange.highKey);
      rangeGiven = true;
      ++i;
    } else if (option == "--velocity" && value) {
      ok = parsePair(value, options.keyRange.lowVelocity, options.keyRange.highVelocity);
      ++i;
    } else if (option == "--root-key" || option == "--no-root-key") {
      options.useRootKey = option == "--root-key";
    } else if (!option.empty() && option[0] != '-') {
      files.push_back(std::filesystem::absolute(option).string());
    } else {
      ok = false;
    }
    if (!ok) return usage(argv[0]);
  }
  if (files.empty()) return usage(argv[0]);
  // A lone --key sets just the low end, so the high end is copied from it: --key 60 means 60-60.
  // After --range the given high end stands, so --range 36-72 --key 48 gives 48-72.
  if (keyGiven && !rangeGiven) options.keyRange.highKey = options.keyRange.lowKey;

  // Files that do not import are reported after the zones.
  ContentAlertLog alerts;
  // The instrument with its editor, as a host makes and starts it.
  AEffect* effect = pluginEntry(&importMaster);
  // The object field is an untyped pointer to an AudioEffect, so it must be cast to that type
  // before the dynamic cast can check for the sampler.
  auto* instrument = effect ? dynamic_cast<SamplerInstrument*>(static_cast<AudioEffect*>(effect->object)) : nullptr;
  if (!instrument) {
    std::fprintf(stderr, "the instrument could not be made\n");
    return 1;
  }
  // The rate and block size are set while processing is still off, and effMainsChanged with 1 then
  // switches it on. The two calls at the end undo this in reverse order.
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  // The result stays 1 until zones are found, and both branches run on to the shutdown calls
  // below.
  int result = 1;
  ProgramNode* program = instrument->getCurrentProgram();
  if (!program || !instrument->getEditorInterface()) {
    std::fprintf(stderr, "the instrument has no program or no editor\n");
  } else {
    // Whatever the new instrument starts with is removed, so the zones listed later come from this
    // import alone.
    program->removeAllChildren(false);
    program->removeAllZones(false);
    options.instrument = instrument;
    options.targetProgram = program;
    InstrumentImportController controller(instrument);
    RootNode root("import", nullptr);
    root.setNamedObject("ImportController", &controller);
    CmRef<ImportItems> items(new ImportItems);
    for (const std::string& file : files) {
      FNPath path(file.c_str(), FPath::kFile);
      // The node arrives with a reference that belongs to us. The list takes its own in add, so
      // ours is released right after.
      if (BrowserNode* node = createNodeForPath(&root, path)) {
        items->getItems().add(node);
        node->release();
      } else {
        std::fprintf(stderr, "not a file the browser imports: %s\n", file.c_str());
      }
    }
    if (items->count() > 0) {
      items->importNow(options);
      for (int32_t i = 0; i < program->getZoneCount(); ++i) {
        const Zone* zone = program->zoneAt(i);
        // The buffer is cleared for each zone, so one without a sample path prints an empty name
        // and not the previous one.
        char name[VstPath::kBufferSize] = {};
        if (zone->samplePath) zone->samplePath->getFileName(name);
        std::printf("zone \"%s\" keys %d-%d velocity %d-%d root %d\n", name, zone->startKey, zone->endKey,
                    zone->startVelocity, zone->endVelocity, zone->rootKey);
      }
      result = program->getZoneCount() > 0 ? 0 : 1;
    }
    // The root gives up its pointer to the controller while both objects are still alive.
    root.setNamedObject("ImportController", nullptr);
  }
  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(argv[0]);
  const std::string command = argv[1];
  // The library must be started before its file system can be asked for. From here on the branches
  // only set result, so that terminateLibrary is reached after every command.
  initializeLibrary();
  VstArchiveFileSystem* files = getArchiveFileSystem();
  int result = 1;
  if (!files) {
    std::fprintf(stderr, "the content file system did not start\n");
  } else if (command == "mount" && argc == 3) {
    result = mountCommand(*files, argv[2]);
  } else if (command == "list" && argc == 3) {
    result = listCommand(*files, argv[2]);
  } else if (command == "cat" && argc == 3) {
    result = catCommand(argv[2]);
  } else if (command == "index" && argc == 2) {
    result = indexCommand();
  } else if (command == "scan" && argc >= 3) {
    result = scanCommand(std::vector<std::string>(argv + 2, argv + argc));
  } else if (command == "import") {
    // Import and build check their own argument counts, since both take a varying number of
    // options.
    result = importCommand(argc, argv);
  } else if (command == "build") {
    result = buildCommand(*files, argc, argv);
  } else {
    result = usage(argv[0]);
  }
  // The output is flushed before the library is taken down, so what the command printed does not
  // depend on how the shutdown goes.
  std::fflush(stdout);
  terminateLibrary();
  return result;
}
