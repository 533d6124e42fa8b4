// VSTPluginInfo: finding and reading "vstpluginfo.xml" and its attribute form.
#include "plugin/VSTPluginInfo.h"

#include <cstring>

#include "framework/core/ClassInfo.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/core/IXmlObject.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FNFileSystem.h"
#include "platform/vst/VstTypes.h"
#include "plugin/WebLink.h"

// Fills a plug-in description from an XML document found in a folder or one level beneath it, and
// writes the same description back to an attribute set. Loading runs in stages: the file is
// located, the archive parses it into a temporary attribute set, and only a complete parse is
// handed on to the members. Loading and storing use the same keys, so a key changed on one side
// must change on the other. Absent texts and lists come out empty, while absent numbers and ids
// keep the value the object already had.
CM_DEFINE_CLASS(VSTPluginInfo, CmObject)

namespace {

// A missing key clears the member, so a text from an earlier load does not survive.
void readText(FAttributes& attributes, const char* key, CmStr& text) {
  if (!attributes.queryString(key, text)) text.assign("");
}

// Only numbers count: a text under a number's key is the wrong type and leaves the member alone.
bool isNumber(const FAttributes& attributes, const char* key) {
  const FStringIDAttribute* entry = attributes.findAttribute(key);
  return entry && (entry->kind() == FAttributeValue::kInt64 || entry->kind() == FAttributeValue::kDouble);
}

// The member is passed by reference and stays untouched without a numeric entry, so whatever it
// held before the call acts as the default.
void readInt(const FAttributes& attributes, const char* key, int32_t& value) {
  if (isNumber(attributes, key)) attributes.queryInt32(key, value);
}

void readDouble(const FAttributes& attributes, const char* key, double& value) {
  if (isNumber(attributes, key)) attributes.queryDouble(key, value);
}

// Two spellings are tried, the plain form first and then the registry form. Parsing goes into a
// local, so text that fits neither leaves the id as it was.
void readId(FAttributes& attributes, const char* key, FUID& id) {
  CmStr text;
  if (!attributes.queryString(key, text)) return;
  FUID parsed;
  if (parsed.fromString(text.text()) || parsed.fromRegistryString(text.text())) id = parsed;
}

void writeId(FAttributes& attributes, const char* key, const FUID& id) {
  // Room for 32 characters and the terminator.
  char text[33];
  id.toString(text);
  attributes.setString(key, text);
}

// Empties the list, then takes every object under the key that is of the class; the rest stay
// with the set. An entry whose class this build does not know but that names the class by its
// short name (hand-written files) is made from its stored attributes.
void readObjects(FAttributes& attributes, const char* key, const char* className, CmArray& list,
                 const char* shortName = nullptr) {
  // Emptied before the lookup, so a missing key leaves an empty list rather than the previous
  // entries.
  list.removeAll();
  auto* entries = static_cast<FObjectList*>(attributes.getList(key, "FObjectList"));
  if (!entries) return;
  for (int32_t i = 0; i < entries->getCount(); ++i) {
    CmObject* entry = entries->at(i);
    IXmlObject* placeholder = IXmlObject::of(entry);
    CmObject* object = placeholder ? placeholder->getObject() : entry;
    if (object) {
      // The object now belongs to both the attribute set and the list, so the list needs a
      // reference of its own. It is taken only when add succeeds; otherwise nothing would release
      // it.
      if (object->isKindOf(className) && list.add(object)) object->addRef();
      continue;
    }
    const char* storedClass = placeholder ? placeholder->getInstanceClassName() : nullptr;
    FAttributes* stored = placeholder ? placeholder->getAttributes() : nullptr;
    if (!shortName || !storedClass || !stored || std::strcmp(storedClass, shortName) != 0) continue;
    CmObject* made = ClassRegistry::createByName(className);
    // The new object's own reference passes to the list, so there is no addRef here. If its
    // attributes do not load or the list refuses it, that reference is dropped at once.
    if (made && (!made->loadAttributes(*stored) || !list.add(made))) cmRelease(made);
  }
}

// Each element is cloned, so the attribute set never shares objects with this description. A copy
// that cannot be appended is still ours and is released. An empty list writes nothing, which
// readObjects turns back into an empty list.
void writeObjects(FAttributes& attributes, const char* key, const CmArray& list) {
  for (int32_t i = 0; i < list.count(); ++i) {
    const CmObject* element = list.at(i);
    CmObject* copy = element ? element->clone() : nullptr;
    if (copy && !attributes.appendObjectToList(key, copy, true)) copy->release();
  }
}

// The VST form of a four-character code: the first character in the highest byte.
void writeFourCC(FAttributes& attributes, const char* key, int32_t code) {
  char text[5];
  vstFourCCText(code, text);
  attributes.setString(key, text);
}

// Text shorter than four characters leaves the code alone, and anything past the fourth is
// ignored: "ABCDE" reads like "ABCD", giving 0x41424344.
void readFourCC(FAttributes& attributes, const char* key, int32_t& code) {
  CmStr text;
  if (!attributes.queryString(key, text) || text.length() <= 3) return;
  const char* chars = text.text();
  code = vstFourCC(chars[0], chars[1], chars[2], chars[3]);
}

// The path is written even when no such file exists, so callers may use it only after a true
// result.
bool holdsInfoFile(FNFileSystem& fileSystem, const FNPath& folder, FNPath& file) {
  file = FNPath(VSTPluginInfo::kFileName, folder, FPath::kFile);
  return fileSystem.exists(file);
}

// The folder itself wins over its subfolders. Those are tried in the iterator's order, the first
// hit ends the search, and nothing deeper than one level is looked at.
bool findInfoFile(FNFileSystem& fileSystem, const FNPath& folder, FNPath& file) {
  if (holdsInfoFile(fileSystem, folder, file)) return true;
  FNPath walked(folder);
  CmRef<FFileIterator> entries(fileSystem.newIterator(&walked, 0));
  if (!entries) return false;
  while (FPath* entry = entries->next()) {
    // The class check is what makes the downcast below valid; entries of another path class are
    // skipped.
    if (!entry->isFolder() || !entry->isKindOf("FNPath")) continue;
    if (holdsInfoFile(fileSystem, *static_cast<FNPath*>(entry), file)) return true;
  }
  return false;
}

}  // namespace

// The lists must own their elements because readObjects hands each one a reference that only the
// list can give back.
VSTPluginInfo::VSTPluginInfo() {
  links.setOwnership(kCmOwned);
  monoOutputNames.setOwnership(kCmOwned);
  stereoOutputNames.setOwnership(kCmOwned);
  surroundOutputNames.setOwnership(kCmOwned);
}

// Succeeds whatever keys are present. Since absent numbers and ids keep their values, loading into
// an object already in use can mix old and new data.
bool VSTPluginInfo::loadAttributes(FAttributes& attributes) {
  readFourCC(attributes, "uniqueID", uniqueID);
  readText(attributes, "effectName", effectName);
  readText(attributes, "effectAppName", effectAppName);
  readText(attributes, "skinDefine", skinDefine);
  readText(attributes, "helpFileName", helpFileName);
  readId(attributes, "CLSID", classId);
  readId(attributes, "CLSID_Editor", editorClassId);
  links.removeAll();
  readText(attributes, "menuTitle", menuTitle);
  readObjects(attributes, "links", WebLink::kRegisteredName, links, WebLink::kShortName);
  readInt(attributes, "numMonoOutputs", numMonoOutputs);
  readInt(attributes, "numStereoOutputs", numStereoOutputs);
  readInt(attributes, "num51Outputs", num51Outputs);
  readObjects(attributes, "monoOutputNames", "CmString", monoOutputNames);
  readObjects(attributes, "stereoOutputNames", "CmString", stereoOutputNames);
  readObjects(attributes, "surroundOutputNames", "CmString", surroundOutputNames);
  readDouble(attributes, "masterTuneCenterHz", masterTuneCenterHz);
  readInt(attributes, "defaultCategory", defaultCategory);
  readInt(attributes, "receiveMidiCC", receiveMidiCC);
  return true;
}

// Integers go out as 64-bit values, one of the two kinds isNumber accepts when they are read back.
bool VSTPluginInfo::storeAttributes(FAttributes& attributes) const {
  writeFourCC(attributes, "uniqueID", uniqueID);
  attributes.setString("effectName", effectName.text());
  attributes.setString("effectAppName", effectAppName.text());
  attributes.setString("skinDefine", skinDefine.text());
  attributes.setString("helpFileName", helpFileName.text());
  writeId(attributes, "CLSID", classId);
  writeId(attributes, "CLSID_Editor", editorClassId);
  attributes.setString("menuTitle", menuTitle.text());
  writeObjects(attributes, "links", links);
  attributes.setInt64("numMonoOutputs", numMonoOutputs);
  attributes.setInt64("numStereoOutputs", numStereoOutputs);
  attributes.setInt64("num51Outputs", num51Outputs);
  writeObjects(attributes, "monoOutputNames", monoOutputNames);
  writeObjects(attributes, "stereoOutputNames", stereoOutputNames);
  writeObjects(attributes, "surroundOutputNames", surroundOutputNames);
  attributes.setDouble("masterTuneCenterHz", masterTuneCenterHz);
  attributes.setInt64("defaultCategory", defaultCategory);
  attributes.setInt64("receiveMidiCC", receiveMidiCC);
  return true;
}

bool VSTPluginInfo::loadPluginInfo(const FNPath& folder) {
  FNFileSystem* fileSystem = FNFileSystem::instance();
  FNPath file;
  if (!fileSystem || !findInfoFile(*fileSystem, folder, file)) return false;
  FStream* stream = fileSystem->openStream(file, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  if (!stream) return false;
  // A failed allocation yields null instead of throwing, so control still reaches closeStream and
  // the function answers false.
  CmRef<FAttributes> read(new (std::nothrow) FAttributes);
  bool parsed = false;
  if (read) {
    // The inner block ends the archive's life before the stream it reads from is closed.
    FXmlArchive archive(stream, FXmlArchive::kReading);
    parsed = archive.readDocument(getClassName(), *read);
  }
  fileSystem->closeStream(stream);
  // A document that did not parse whole is not half taken.
  return parsed && loadAttributes(*read);
}

// The match is exact, including case, and the first of several equal titles is returned. The link
// stays owned by the list without an added reference, so the next load, which empties the list,
// can invalidate the pointer.
WebLink* VSTPluginInfo::findLink(const char* title) const {
  if (!title) return nullptr;
  for (int32_t i = 0; i < links.count(); ++i) {
    auto* link = static_cast<WebLink*>(links.at(i));
    if (link && std::strcmp(link->getTitle(), title) == 0) return link;
  }
  return nullptr;
}
