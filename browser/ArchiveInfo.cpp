// Archive descriptions: "archive.xml", the cache form, pictures, the categories of an archive's
// programs and the process-wide cache with its registry import.
#include "browser/ArchiveInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "browser/ProgramCategories.h"
#include "browser/VstArchiveFileSystem.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FFileArchive.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/persistence/FXmlParser.h"
#include "framework/persistence/FXmlWriter.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "platform/registry/Registry.h"
#include "plugin/PluginEntry.h"
#include "support/VstPath.h"

// Holds what is known of each archive (identity, texts, pictures, program categories) and carries
// it between an XML file with PNGs inside the archive, a stored attribute form and one shared
// list. An info read from an archive has no path yet; it needs one before the shared list accepts
// it. The first request for the list restores it from disk, sorts out missing and duplicate
// entries, and can then add paths from the registry. Objects are reference counted: lookups return
// an added reference the caller must release, while bitmaps are only lent. Pictures and categories
// are worked out on first use.
CM_DEFINE_CLASS(ArchiveResource, CmObject)
CM_DEFINE_CLASS(ArchiveInfo, CmObject)
CM_DEFINE_CLASS(ManufacturerInfo, ArchiveInfo)

namespace {
constexpr const char* kInfoFile = "archive.xml";
// Each entry serves twice: as the resource name and, with ".png" appended, as the inner file name.
constexpr const char* kPictureNames[] = {"archive-image", "archive-icon"};
constexpr uint32_t kInfoNodeFlag = 4;
// The texts of "archive.xml", in the order they are written.
constexpr const char* kWrittenNames[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment",
                                         "Website",      "GUID",      "VstUniqueID"};

// Appends to out block by block until a read returns 0. If each read fills the block, 40000 bytes
// arrive as 16384, 16384 and 7232. A negative count is an error, and out then still holds the
// bytes read before it.
bool readAll(FStream& stream, std::vector<uint8_t>& out) {
  uint8_t block[16384];
  for (;;) {
    const int64_t got = stream.read(block, sizeof block);
    if (got < 0) return false;
    if (got == 0) return true;
    out.insert(out.end(), block, block + got);
  }
}

// Reads one inner file whole; false when it is not in the archive.
bool readInner(FFileArchive& archive, const char* name, std::vector<uint8_t>& out) {
  FPath inner = archiveInnerPath(name);
  if (!archive.exists(inner)) return false;
  FStream* stream = archive.openStream(inner, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  if (!stream) return false;
  const bool ok = readAll(*stream, out);
  archive.closeStream(stream);
  return ok;
}

// A short write counts as failure, and the stream is closed in either case.
bool writeInner(FFileArchive& archive, const char* name, const void* data, int64_t size) {
  FPath inner = archiveInnerPath(name);
  FStream* stream = archive.createStream(inner, FFileSystem::kWrite, nullptr);
  if (!stream) return false;
  const bool ok = stream->write(data, size) == size;
  archive.closeStream(stream);
  return ok;
}

// Fills the target through setAttribute while the parser runs. Elements are ignored until an
// "ArchiveInfo" start tag has been met; the flag is never cleared, so it also tells afterwards
// whether the root was seen.
class InfoReader : public FXmlParser {
 public:
  InfoReader(FStream* stream, ArchiveInfo& target) : FXmlParser(stream), info(target) {}
  bool onStartElement(const char* name, const FXmlAttributeList& attributes, bool, void*) override {
    if (!inside) {
      inside = std::strcmp(name, "ArchiveInfo") == 0;
      return true;
    }
    if (std::strcmp(name, "info") != 0) return true;
    const char* key = attributes.find("name");
    const char* value = attributes.find("value");
    // Pairs with an empty name or value are passed over, so the target keeps what it had for that
    // name.
    if (key && *key && value && *value) info.setAttribute(key, value);
    return true;
  }
  bool sawRoot() const { return inside; }

 private:
  ArchiveInfo& info;
  bool inside = false;
};
}  // namespace

// --- ArchiveResource ---------------------------------------------------------------------------

ArchiveResource::ArchiveResource(const char* resourceName, std::vector<uint8_t> picture)
    : name(resourceName), png(std::move(picture)) {}

// The copy shares the decoded bitmap instead of decoding again, so it needs a reference of its
// own: both destructors release one.
ArchiveResource::ArchiveResource(const ArchiveResource& other)
    : CmObject(other), name(other.name), png(other.png), bitmap(other.bitmap), decoded(other.decoded) {
  if (bitmap) bitmap->addRef();
}

ArchiveResource::~ArchiveResource() { cmRelease(bitmap); }

// Must follow every change of the PNG bytes; clearing the decoded flag makes the next getBitmap
// decode the new ones.
void ArchiveResource::forgetBitmap() {
  cmRelease(bitmap);
  bitmap = nullptr;
  decoded = false;
}

// Decodes on the first call and returns the kept bitmap afterwards. The caller gets no reference
// of its own: the pointer is good only while this resource keeps its bitmap.
UDIBitmap* ArchiveResource::getBitmap() const {
  if (decoded) return bitmap;
  UGraphicFileHandler* handler = imageHandlerFor(nullptr);
  // Without handlers nothing is known yet: a later ask decodes.
  if (!handler) return nullptr;
  // Set before the attempt, so an empty or undecodable picture is tried once and then answers null
  // until forgetBitmap.
  decoded = true;
  if (png.empty()) return nullptr;
  CmRef<FMemoryStream> bytes(new (std::nothrow) FMemoryStream);
  CmRef<UDIBitmap> picture(new (std::nothrow) UDIBitmap);
  if (!bytes || !picture) return nullptr;
  bytes->write(png.data(), static_cast<int64_t>(png.size()));
  // Writing leaves the stream's position at its end; the handler has to start reading at the first
  // byte.
  bytes->rewind();
  if (!handler->load(*picture, *bytes, 32, 0, nullptr)) return nullptr;
  picture->setConstantAlpha(255);
  bitmap = picture.detach();
  return bitmap;
}

// A resource without a picture stores its name alone; loadAttributes clears the bytes first, so it
// comes back empty too.
bool ArchiveResource::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("name", name);
  if (!png.empty()) {
    CmRef<FMemoryStream> memory(new (std::nothrow) FMemoryStream);
    if (!memory || memory->write(png.data(), static_cast<int64_t>(png.size())) != static_cast<int64_t>(png.size()))
      return false;
    attributes.setObject("object", memory.get(), FAttributes::kShared);
  }
  return true;
}

bool ArchiveResource::loadAttributes(FAttributes& attributes) {
  attributes.queryString("name", name);
  png.clear();
  forgetBitmap();
  // The class name passed here is what the static_cast below relies on.
  CmRef<CmObject> object(attributes.getObject("object", "FMemoryStream"));
  if (object) {
    auto* memory = static_cast<FMemoryStream*>(object.get());
    png.assign(memory->getBuffer(), memory->getBuffer() + memory->getSize());
  }
  return true;
}

// --- ArchiveInfo -------------------------------------------------------------------------------

ArchiveInfo::ArchiveInfo(const ArchiveInfo& other)
    : CmObject(other),
      modificationTime(other.modificationTime),
      guid(other.guid),
      friendlyName(other.friendlyName),
      shortName(other.shortName),
      manufacturer(other.manufacturer),
      comment(other.comment),
      website(other.website),
      vstUniqueId(other.vstUniqueId) {
  // Path and resources are cloned, so the two infos can change independently. The categories are
  // not carried over.
  setPath(other.path);
  for (ArchiveResource* resource : other.resources)
    if (auto* copy = static_cast<ArchiveResource*>(resource->clone())) resources.push_back(copy);
}

ArchiveInfo::~ArchiveInfo() {
  cmRelease(path);
  for (ArchiveResource* resource : resources) resource->release();
}

// Takes a copy and leaves the argument with the caller; null clears the path. Cloning comes before
// the release because the argument may be this info's own path.
void ArchiveInfo::setPath(const FPath* newPath) {
  FPath* copy = newPath ? static_cast<FPath*>(newPath->clone()) : nullptr;
  cmRelease(path);
  path = copy;
}

// Manufacturer, comment, website and unique ID may be missing; GUID and both names may not.
bool ArchiveInfo::isValid() const { return guid.isValid() && !friendlyName.isEmpty() && !shortName.isEmpty(); }

// Names are matched case-sensitively and unknown ones are ignored. A null value clears a text
// field. "Path" can be read through getAttribute but not set here.
void ArchiveInfo::setAttribute(const char* name, const char* value) {
  if (!name) return;
  const char* text = value ? value : "";
  CmStr* field = nullptr;
  if (std::strcmp(name, "FriendlyName") == 0) field = &friendlyName;
  else if (std::strcmp(name, "ShortName") == 0) field = &shortName;
  else if (std::strcmp(name, "Manufacturer") == 0) field = &manufacturer;
  else if (std::strcmp(name, "Comment") == 0) field = &comment;
  else if (std::strcmp(name, "Website") == 0) field = &website;
  else if (std::strcmp(name, "VstUniqueID") == 0) field = &vstUniqueId;
  if (field) {
    *field = text;
    return;
  }
  if (std::strcmp(name, "GUID") != 0) return;
  FUID parsed;
  // 38 characters are the braced form: 32 hex digits, 4 hyphens and 2 braces. Parsing into a
  // temporary keeps the old GUID when the text is malformed.
  if (std::strlen(text) == 38 && parsed.fromRegistryString(text)) guid = parsed;
}

// Unknown names and an unset path give an empty text, so the caller cannot tell them from an empty
// field.
void ArchiveInfo::getAttribute(CmStr& out, const char* name) const {
  out = "";
  if (!name) return;
  if (std::strcmp(name, "FriendlyName") == 0) out = friendlyName;
  else if (std::strcmp(name, "ShortName") == 0) out = shortName;
  else if (std::strcmp(name, "Manufacturer") == 0) out = manufacturer;
  else if (std::strcmp(name, "Comment") == 0) out = comment;
  else if (std::strcmp(name, "Website") == 0) out = website;
  else if (std::strcmp(name, "VstUniqueID") == 0) out = vstUniqueId;
  else if (std::strcmp(name, "GUID") == 0) getGuidText(out, true);
  else if (std::strcmp(name, "Path") == 0 && path) out = path->fullText().text();
}

// The braced form is the one setAttribute accepts; the other serves as the archive's mount name in
// buildCategories and lookupByMountName. The buffer holds 38 characters and the terminator.
void ArchiveInfo::getGuidText(CmStr& out, bool braced) const {
  char text[39];
  if (braced) guid.toRegistryString(text);
  else guid.toString(text);
  out = text;
}

bool ArchiveInfo::writeXml(FStream& stream) const {
  CmRef<FXmlWriter> writer(new (std::nothrow) FXmlWriter(&stream, FXmlWriter::kEscapeValues));
  if (!writer || !writer->startElement("ArchiveInfo", nullptr, false)) return false;
  for (const char* name : kWrittenNames) {
    CmStr value;
    getAttribute(value, name);
    // getGuidText formats the GUID without checking it, so an invalid one has to be left out here
    // and not by the test for empty text.
    if (std::strcmp(name, "GUID") == 0 && !guid.isValid()) continue;
    if (value.isEmpty()) continue;
    const char* names[] = {"name", "value"};
    const char* values[] = {name, value.text()};
    if (writer->xwStartElement("info", 2, names, values, 1) != S_OK) return false;
  }
  return writer->endElement("ArchiveInfo");
}

// Success means only that the root element was seen. The parser's own result is not used, so
// values read ahead of a syntax error stay; callers check isValid for completeness.
bool ArchiveInfo::readXml(FStream& stream) {
  InfoReader reader(&stream, *this);
  reader.parseSilently();
  return reader.sawRoot();
}

// Returns a new reference, or null when the description is absent or lacks a required field. The
// path is not filled in: the caller has to call setPath before ArchiveInfoCache::add will take the
// info.
ArchiveInfo* ArchiveInfo::readArchiveInfo(FFileArchive& archive) {
  std::vector<uint8_t> text;
  if (!readInner(archive, kInfoFile, text)) return nullptr;
  CmRef<ArchiveInfo> info(new (std::nothrow) ArchiveInfo);
  if (!info) return nullptr;
  {
    CmRef<FMemoryStream> memory(new (std::nothrow) FMemoryStream(text.data(), static_cast<int64_t>(text.size())));
    if (!memory) return nullptr;
    info->readXml(*memory);
  }
  if (!info->isValid()) return nullptr;
  FPath inner = archiveInnerPath(kInfoFile);
  archive.getFileTimes(inner, &info->modificationTime, nullptr);
  for (const char* picture : kPictureNames) {
    std::string file = std::string(picture) + ".png";
    std::vector<uint8_t> bytes;
    // Pictures are optional: an absent, unreadable or empty one is skipped and the description
    // still counts.
    if (!readInner(archive, file.c_str(), bytes) || bytes.empty()) continue;
    if (auto* resource = new (std::nothrow) ArchiveResource(picture, std::move(bytes))) info->setResource(resource, true);
  }
  return info.detach();
}

bool ArchiveInfo::writeArchiveInfo(FFileArchive& archive) const {
  CmRef<FMemoryStream> memory(new (std::nothrow) FMemoryStream);
  // The XML is built in memory first, so a failure while writing it leaves the archive untouched.
  if (!memory || !writeXml(*memory)) return false;
  if (!writeInner(archive, kInfoFile, memory->getBuffer(), memory->getSize())) return false;
  if (FFileArchiveNode* node = archive.findNode(archiveInnerPath(kInfoFile)))
    node->setNodeFlags(node->getNodeFlags() | kInfoNodeFlag);
  for (const ArchiveResource* resource : resources) {
    if (!resource->hasPicture()) continue;
    std::string file = std::string(resource->name.text()) + ".png";
    const std::vector<uint8_t>& png = resource->getPng();
    // The result is not checked: the description is already stored, and a picture that fails does
    // not turn the call into a failure. Only the names in kPictureNames are looked for again by
    // readArchiveInfo.
    writeInner(archive, file.c_str(), png.data(), static_cast<int64_t>(png.size()));
  }
  return true;
}

ArchiveResource* ArchiveInfo::findResource(const char* resourceName) const {
  for (ArchiveResource* resource : resources)
    if (resourceName && resource->name.compare(resourceName, kCmCaseSensitive) == 0) return resource;
  return nullptr;
}

UDIBitmap* ArchiveInfo::getResourceBitmap(const char* resourceName) const {
  const ArchiveResource* resource = findResource(resourceName);
  return resource ? resource->getBitmap() : nullptr;
}

// Takes over the caller's reference, with no addRef. With replace, earlier resources of the same
// name are released and removed; without it they stay, and findResource keeps returning the
// oldest.
void ArchiveInfo::setResource(ArchiveResource* resource, bool replace) {
  if (!resource) return;
  if (replace) {
    auto same = [resource](ArchiveResource* r) {
      if (r->name.compareString(resource->name, kCmCaseSensitive) != 0) return false;
      // Releasing inside the predicate works because remove_if asks exactly once per element, and
      // the leftover tail is erased without being used.
      r->release();
      return true;
    };
    resources.erase(std::remove_if(resources.begin(), resources.end(), same), resources.end());
  }
  resources.push_back(resource);
}

bool ArchiveInfo::storeAttributes(FAttributes& attributes) const {
  CmRef<CmTime> time(new (std::nothrow) CmTime(modificationTime));
  if (time) attributes.setObject("modifiedTime", time.get(), FAttributes::kShared);
  for (const char* name : {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "VstUniqueID"}) {
    CmStr value;
    getAttribute(value, name);
    attributes.setCmString(name, value);
  }
  CmStr braced;
  getGuidText(braced, true);
  attributes.setCmString("GUID", braced);
  if (path) attributes.setObject("Path", path, FAttributes::kShared);
  for (const ProgramCategoryRef& pair : categories) attributes.appendIntToList("categories", codeOfCategory(pair));
  for (const ArchiveResource* resource : resources) attributes.appendStoredObjectToList("resources", *resource);
  return true;
}

// A text absent from the attributes leaves its field alone. Categories are appended to those
// already held, so this is meant for a fresh info.
bool ArchiveInfo::loadAttributes(FAttributes& attributes) {
  if (CmRef<CmObject> time{attributes.getObject("modifiedTime", "CmTime")})
    modificationTime = *static_cast<CmTime*>(time.get());
  for (const char* name : {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "VstUniqueID"}) {
    CmStr value;
    if (attributes.queryString(name, value)) setAttribute(name, value.text());
  }
  CmStr braced;
  if (attributes.queryString("GUID", braced)) setAttribute("GUID", braced.text());
  if (CmRef<CmObject> stored{attributes.getObject("Path")}) {
    if (stored->isKindOf("FPath")) setPath(static_cast<FPath*>(stored.get()));
  }
  int64_t code = 0;
  bool anyCategory = false;
  while (attributes.nextIntFromList("categories", code)) {
    categories.push_back(categoryOfCode(code));
    anyCategory = true;
  }
  // Stored categories spare the scan of the archive. With none stored the flag stays as it was,
  // and hasCategory can still build them.
  if (anyCategory) categoriesBuilt = true;
  for (;;) {
    // Each round offers an empty resource to be filled; the one left over when the list ends is
    // freed by its CmRef.
    CmRef<ArchiveResource> resource(new (std::nothrow) ArchiveResource);
    if (!resource || !attributes.restoreObjectFromList("resources", *resource)) break;
    setResource(resource.detach(), true);
  }
  return true;
}

// Finds the mounted archive by the unbraced GUID and reads the category of each file directly
// under its root. Runs under categoryLock, which hasCategory takes.
void ArchiveInfo::buildCategories() {
  categoriesBuilt = true;
  CmStr mount;
  getGuidText(mount, false);
  VstArchiveFileSystem* files = getArchiveFileSystem();
  if (!files) return;
  CmRef<FResourceArchive> archive(files->findArchive(mount.text()));
  if (!archive || !archive->getRoot()) return;
  std::vector<std::string> names;
  for (CmILink* link = archive->getRoot()->getChildren().getFirst(); link; link = link->getNext()) {
    auto* node = static_cast<FFileArchiveNode*>(link);
    // Folders are not descended into, and deleted nodes remain in the child list until skipped
    // here.
    if (node->isFolder() || node->isDeleted()) continue;
    CmStr name;
    node->getName(name);
    names.emplace_back(name.text());
  }
  // The names were copied out first, so the walk over the node list is over before any program is
  // read.
  for (const std::string& name : names) {
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, mount.text(), name.c_str());
    ProgramCategoryRef pair;
    if (!readProgramCategory(VstPath(address.text()), pair)) continue;
    // Many programs share a category; each distinct pair is kept once.
    if (std::find(categories.begin(), categories.end(), pair) == categories.end()) categories.push_back(pair);
  }
}

// A negative subcategory in the question matches any: {3, -1} finds a member {3, 2}, while {3, 1}
// does not.
bool ArchiveInfo::hasCategory(const ProgramCategoryRef& pair) {
  FScopedLock held(categoryLock);
  if (!categoriesBuilt) buildCategories();
  for (const ProgramCategoryRef& member : categories)
    if (member.category == pair.category && (pair.subCategory < 0 || member.subCategory == pair.subCategory))
      return true;
  return false;
}

// --- ArchiveInfoCache --------------------------------------------------------------------------

namespace {
constexpr const char* kCacheFile = "archives";
constexpr const char* kCacheRoot = "ArchiveList";

FLock& cacheInstanceLock() {
  static FLock lock;
  return lock;
}
// Returns the pointer by reference so that callers can replace it; they must hold
// cacheInstanceLock.
ArchiveInfoCache*& cacheInstance() {
  static ArchiveInfoCache* instance = nullptr;
  return instance;
}

bool fileExists(const FPath& path) {
  FNPath file = path.isKindOf("FNPath") ? static_cast<const FNPath&>(path) : FNPath(path.fullText().text(), FPath::kFile);
  return FNFileSystem::instance()->exists(file);
}

// Brings both kinds of path to the same FNPath text. This string decides whether two infos mean
// the same archive, so every path comparison in the cache goes through it.
std::string pathKey(const FPath& path) {
  const FNPath file =
      path.isKindOf("FNPath") ? static_cast<const FNPath&>(path) : FNPath(path.fullText().text(), FPath::kFile);
  return file.fullText().text();
}
}  // namespace

// Saving has to come first, while the infos are still alive.
ArchiveInfoCache::~ArchiveInfoCache() {
  save();
  for (ArchiveInfo* info : infos) info->release();
  for (ArchiveInfo* info : missing) info->release();
}

// The static pointer keeps the creation reference and each caller gets another to release.
// importRegistry matters only on the call that creates the cache; later calls ignore it.
ArchiveInfoCache* ArchiveInfoCache::getArchiveInfoCache(bool importRegistry) {
  FScopedLock held(cacheInstanceLock());
  ArchiveInfoCache*& instance = cacheInstance();
  if (!instance) {
    instance = new (std::nothrow) ArchiveInfoCache;
    if (!instance) return nullptr;
    instance->load(importRegistry);
  }
  instance->addRef();
  return instance;
}

// The pointer is cleared under the lock but released outside it, so the save in the destructor
// does not hold up other callers. Remaining holders keep the old cache alive, and the next request
// creates a new one from the file.
void releaseArchiveInfoCache() {
  ArchiveInfoCache* instance;
  {
    FScopedLock held(cacheInstanceLock());
    instance = cacheInstance();
    cacheInstance() = nullptr;
  }
  cmRelease(instance);
}

// Returns an added reference, or null. Infos without a path never match.
ArchiveInfo* ArchiveInfoCache::lookupByPath(const FPath& archivePath) {
  FScopedLock held(lock);
  const std::string key = pathKey(archivePath);
  for (ArchiveInfo* info : infos) {
    if (!info->getPath() || pathKey(*info->getPath()) != key) continue;
    info->addRef();
    return info;
  }
  return nullptr;
}

ArchiveInfo* ArchiveInfoCache::lookupByMountName(const char* text) {
  if (!text) return nullptr;
  FScopedLock held(lock);
  for (ArchiveInfo* info : infos) {
    CmStr guid;
    info->getGuidText(guid, false);
    if (guid.compare(text) != 0) continue;
    info->addRef();
    return info;
  }
  return nullptr;
}

// Keeps at most one info per path: others with the same path are released and the new one wins.
// The cache adds its own reference and the caller keeps his. An info without a path is ignored.
void ArchiveInfoCache::add(ArchiveInfo* info) {
  if (!info || !info->getPath()) return;
  FScopedLock held(lock);
  const std::string key = pathKey(*info->getPath());
  auto same = [&](ArchiveInfo* other) {
    // The test for info itself comes first, so adding one already listed does not release it; the
    // find below then prevents a second entry.
    if (other == info || !other->getPath() || pathKey(*other->getPath()) != key) return false;
    other->release();
    return true;
  };
  infos.erase(std::remove_if(infos.begin(), infos.end(), same), infos.end());
  if (std::find(infos.begin(), infos.end(), info) != infos.end()) return;
  info->addRef();
  infos.push_back(info);
}

bool ArchiveInfoCache::removeByPath(const FPath& archivePath) {
  FScopedLock held(lock);
  const std::string key = pathKey(archivePath);
  for (auto at = infos.begin(); at != infos.end(); ++at) {
    if (!(*at)->getPath() || pathKey(*(*at)->getPath()) != key) continue;
    (*at)->release();
    infos.erase(at);
    return true;
  }
  return false;
}

// The paths are clones that the caller has to release.
int32_t ArchiveInfoCache::collectPaths(std::vector<FPath*>& list) {
  FScopedLock held(lock);
  for (ArchiveInfo* info : infos)
    if (info->getPath())
      if (auto* copy = static_cast<FPath*>(info->getPath()->clone())) list.push_back(copy);
  return static_cast<int32_t>(list.size());
}

int32_t ArchiveInfoCache::collectMissing(std::vector<ArchiveInfo*>& list) {
  FScopedLock held(lock);
  for (ArchiveInfo* info : missing) {
    info->addRef();
    list.push_back(info);
  }
  return static_cast<int32_t>(missing.size());
}

// Only the present archives are stored; those in the missing list drop out of the file at the next
// save. Takes no lock itself, save holds it.
bool ArchiveInfoCache::storeAttributes(FAttributes& attributes) const {
  for (const ArchiveInfo* info : infos) attributes.appendStoredObjectToList("ArchiveInfo", *info);
  return true;
}

bool ArchiveInfoCache::loadAttributes(FAttributes& attributes) {
  for (;;) {
    CmRef<ArchiveInfo> info(new (std::nothrow) ArchiveInfo);
    if (!info || !attributes.restoreObjectFromList("ArchiveInfo", *info)) break;
    infos.push_back(info.detach());
  }
  return true;
}

bool ArchiveInfoCache::save() {
  FScopedLock held(lock);
  return FXmlArchive::storeObjectToXmlFile(kCacheFile, kCacheRoot, *this, false);
}

void ArchiveInfoCache::load(bool importRegistry) {
  // The registry import follows the restored list, because it skips the paths that are already
  // known.
  if (FXmlArchive::restoreObjectFromXmlFile(kCacheFile, kCacheRoot, *this)) sortOut();
  if (importRegistry) importFromRegistry();
}

// Sorts the restored list in three steps: split off missing files and repeated paths while marking
// older infos of a repeated GUID, replace infos whose path was repeated, then rebuild the list
// without the marked ones. Every reference ends up in infos or missing, or is released.
void ArchiveInfoCache::sortOut() {
  std::set<std::string> seenPaths, duplicated, seenGuids;
  std::vector<ArchiveInfo*> kept;
  std::vector<ArchiveInfo*> dropped;
  for (ArchiveInfo* info : infos) {
    if (info->getPath() && !fileExists(*info->getPath())) {
      // The reference moves to the missing list, so there is no addRef and no release.
      missing.push_back(info);
      continue;
    }
    const std::string key = info->getPath() ? pathKey(*info->getPath()) : std::string();
    if (!key.empty() && seenPaths.count(key)) {
      // For the paths P, Q, P the first P stays and the second is released; P is noted, so the
      // surviving entry is replaced further down.
      duplicated.insert(key);
      info->release();
      continue;
    }
    CmStr guid;
    info->getGuidText(guid, false);
    if (info->guid.isValid() && seenGuids.count(guid.text())) {
      // Of several infos with one GUID the last stays: the first one not yet dropped goes.
      for (ArchiveInfo* earlier : kept) {
        if (!earlier->getPath() || !(earlier->guid == info->guid)) continue;
        // With A, B and C sharing a GUID, B marks A; C finds A already marked and marks B, so C
        // remains. Infos without a path are never marked.
        if (std::find(dropped.begin(), dropped.end(), earlier) != dropped.end()) continue;
        dropped.push_back(earlier);
        break;
      }
    } else {
      // Infos with an invalid GUID get here as well; that has no effect, since the set is
      // consulted only for valid ones.
      seenGuids.insert(guid.text());
    }
    if (!key.empty()) seenPaths.insert(key);
    kept.push_back(info);
  }
  // A path that appeared twice is read again from its archive at the next mount.
  for (ArchiveInfo*& info : kept) {
    if (!info->getPath() || !duplicated.count(pathKey(*info->getPath()))) continue;
    auto* fresh = new (std::nothrow) ArchiveInfo;
    if (!fresh) continue;
    fresh->setPath(info->getPath());
    // The old pointer must leave the marked list before it is released: a later allocation could
    // reuse its address and be dropped by mistake.
    dropped.erase(std::remove(dropped.begin(), dropped.end(), info), dropped.end());
    info->release();
    info = fresh;
  }
  infos.clear();
  for (ArchiveInfo* info : kept) {
    if (std::find(dropped.begin(), dropped.end(), info) != dropped.end()) {
      info->release();
      continue;
    }
    infos.push_back(info);
  }
}

void ArchiveInfoCache::registryKeyOf(CmStr& out, const char* contentSetName) {
  out.printf("Software\\Quillmark\\%s", contentSetName ? contentSetName : "");
}

// Each string value under the key holds the path of one archive. Known paths are skipped; new ones
// go to the list or, when the file is absent, to the missing list, carrying only their path.
void ArchiveInfoCache::importFromRegistry() {
  namespace reg = plat::registry;
  CmStr keyPath;
  registryKeyOf(keyPath, contentSetName());
  reg::HKEY key = nullptr;
  if (reg::openKey(reg::HKEY_LOCAL_MACHINE, keyPath.text(), &key) != reg::ERROR_SUCCESS) return;
  for (reg::DWORD index = 0;; ++index) {
    char name[256];
    reg::DWORD nameSize = sizeof name;
    reg::DWORD type = 0;
    uint8_t data[4096];
    // One byte is held back for the terminator, because a registry string need not be stored with
    // one.
    reg::DWORD dataSize = sizeof data - 1;
    const reg::LONG result = reg::enumValue(key, index, name, &nameSize, &type, data, &dataSize);
    // A name or value too long for the buffers is skipped and the enumeration goes on.
    if (result == reg::ERROR_MORE_DATA) continue;
    if (result != reg::ERROR_SUCCESS) break;
    if (type != reg::REG_SZ) continue;
    data[std::min<reg::DWORD>(dataSize, sizeof data - 1)] = 0;
    FNPath path(FPath::kFile);
    path.setNativePath(reinterpret_cast<const char*>(data));
    if (CmRef<ArchiveInfo> known{lookupByPath(path)}) continue;
    auto* info = new (std::nothrow) ArchiveInfo;
    if (!info) break;
    info->setPath(&path);
    if (!fileExists(path)) {
      FScopedLock held(lock);
      // The missing list takes over the creation reference, so nothing is released on this way
      // out.
      missing.push_back(info);
      continue;
    }
    add(info);
    // add took a reference of its own; this gives back the one from creation.
    info->release();
  }
  reg::closeKey(key);
}
