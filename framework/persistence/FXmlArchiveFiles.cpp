// Attribute documents as files in the user's settings folder, replaced only by a complete write.
#include <cstring>
#include <functional>
#include <string>

#include "framework/core/FStream.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/persistence/FXmlArchive.h"

namespace {

// Stores attribute documents as files, going through a temporary file so that the target changes
// only after a complete write. Writing runs from openXmlFileForWriting through the caller's output
// to finishXmlFile, with PendingFile carrying both native paths between the two; writeFile wraps
// that sequence for the one-call forms. Reading looks in the settings folder and then in the
// program's folder, while deleting and the existence test look in the settings folder alone. This
// pointer is shared by the whole process, and null means that nobody is asked.
FXmlArchive::ReplaceQuestion replaceQuestion = nullptr;

// Setting bit 0x20 folds ASCII upper case to lower, so ".XML" and ".Xml" count as well.
bool endsWithXml(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 4) return false;
  const char* tail = name + length - 4;
  return tail[0] == '.' && (tail[1] | 0x20) == 'x' && (tail[2] | 0x20) == 'm' && (tail[3] | 0x20) == 'l';
}

// The suffix goes on before the extension test: "tools" with "_old" gives "tools_old.xml", but
// "tools.xml" with "_old" gives "tools.xml_old.xml". An empty name would come out as ".xml", which
// is why openXmlFileForWriting tests for one before it calls this. fileName must not be null.
std::string leafFor(const char* fileName, const char* suffix) {
  std::string leaf = fileName;
  leaf += suffix;
  if (!endsWithXml(leaf.c_str())) leaf += ".xml";
  return leaf;
}

// The document's path in a standard base folder; false when the name is empty or the folder
// cannot be found or made.
bool pathIn(int32_t baseFolder, const std::string& leaf, FNPath& path) {
  if (leaf.empty()) return false;
  // The last argument is true for the settings folder alone; the program's folder is looked up and
  // not made.
  FNPath made(leaf.c_str(), baseFolder, FPath::kFile, nullptr, baseFolder == FNPath::kUserData);
  if (made.folderText().isEmpty()) return false;
  made.setFileType(FXmlArchive::fileType());
  // The caller's path is assigned only on success.
  path = made;
  return true;
}

bool nativeText(const FNPath& path, CmStr& out) {
  char text[FNPath::kMaxPath];
  if (!path.getNativePath(text, sizeof text)) return false;
  out = text;
  return true;
}

FNPath pathOf(const CmStr& native) {
  FNPath path(FPath::kFile);
  path.setNativePath(native.text());
  return path;
}

}  // namespace

void FXmlArchive::setReplaceQuestion(ReplaceQuestion question) { replaceQuestion = question; }

bool FXmlArchive::xmlFilePath(const char* fileName, CmStr& nativePath) {
  FNPath path;
  return fileName && *fileName && pathIn(FNPath::kUserData, leafFor(fileName, ""), path) &&
         nativeText(path, nativePath);
}

FStream* FXmlArchive::openXmlFileForWriting(const char* fileName, bool ask, PendingFile& pending) {
  FNFileSystem* files = FNFileSystem::instance();
  FNPath target;
  if (!files || !fileName || !*fileName || !pathIn(FNPath::kUserData, leafFor(fileName, ""), target)) return nullptr;
  // The question comes before any file is touched, so declining leaves the folder as it was.
  if (ask && files->exists(target) && replaceQuestion) {
    const std::string question = std::string("Do you want to replace ") + fileName + "?";
    if (!replaceQuestion(question.c_str())) return nullptr;
  }
  FNPath temporary;
  if (!pathIn(FNPath::kUserData, leafFor(fileName, "") + ".tmp", temporary)) return nullptr;
  // Native texts are kept rather than path objects, because finishXmlFile rebuilds its paths from
  // them after the stream is closed.
  if (!nativeText(target, pending.target) || !nativeText(temporary, pending.temporary)) return nullptr;
  files->removeFile(temporary);  // left over from an interrupted write
  return files->createStream(temporary, FFileSystem::kWrite, nullptr);
}

bool FXmlArchive::finishXmlFile(bool ok, PendingFile& pending, const char* fileName) {
  FNFileSystem* files = FNFileSystem::instance();
  // An empty temporary path means that opening never got far enough to name a file, so there is
  // nothing to finish.
  if (!files || pending.temporary.isEmpty()) return false;
  FNPath temporary = pathOf(pending.temporary);
  FNPath target = pathOf(pending.target);
  if (!ok || !fileName) {
    files->removeFile(temporary);
    return false;
  }
  // The old document stays as the backup until the new one is in place.
  // Renaming changes the path object's name, so the leaf is kept apart.
  const std::string targetLeaf = target.getName().text();
  FNPath backup;
  const bool hadTarget = files->exists(target);
  if (hadTarget) {
    if (!pathIn(FNPath::kUserData, leafFor(fileName, "_old"), backup)) return false;
    // A backup left from an earlier run would occupy the name that the target is about to take.
    files->removeFile(backup);
    if (!files->rename(target, backup.getName().text())) {
      files->removeFile(temporary);
      return false;
    }
  }
  // A second path object is renamed here, so that temporary still names the file to remove if the
  // rename fails.
  FNPath renamed = pathOf(pending.temporary);
  if (!files->rename(renamed, targetLeaf.c_str())) {
    files->removeFile(temporary);
    if (hadTarget) files->rename(backup, targetLeaf.c_str());
    return false;
  }
  if (hadTarget) files->removeFile(backup);
  return true;
}

FStream* FXmlArchive::openXmlFileForReading(const char* fileName) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files || !fileName || !*fileName) return nullptr;
  const std::string leaf = leafFor(fileName, "");
  for (int32_t base : {static_cast<int32_t>(FNPath::kUserData), static_cast<int32_t>(FNPath::kModule)}) {
    FNPath path;
    if (!pathIn(base, leaf, path) || !files->exists(path)) continue;
    // A file that exists but cannot be opened does not end the search; the next folder is tried.
    // The caller closes the stream.
    if (FStream* stream = files->openStream(path, FFileSystem::kRead | FFileSystem::kShareRead, nullptr)) return stream;
  }
  return nullptr;
}

namespace {

// Writes, closes and finishes: the stream's own error state counts, so a full disk is a failure.
bool writeFile(const char* fileName, bool ask, const std::function<bool(FStream&)>& write) {
  FXmlArchive::PendingFile pending;
  FStream* stream = FXmlArchive::openXmlFileForWriting(fileName, ask, pending);
  if (!stream) return false;
  bool ok = write(*stream);
  // Flushing first lets errors from buffered output show up in isValid() before the result is
  // decided.
  stream->flush();
  ok = stream->isValid() && ok;
  // The file is closed before finishXmlFile renames or removes it, since some platforms refuse
  // either on an open file.
  FNFileSystem::instance()->closeStream(stream);
  return FXmlArchive::finishXmlFile(ok, pending, fileName);
}

}  // namespace

bool FXmlArchive::writeAttributesToXmlFile(const char* fileName, const char* rootName, const FAttributes& attributes,
                                           bool ask) {
  return writeFile(fileName, ask, [&](FStream& stream) {
    FXmlArchive archive(&stream, kWriting);
    return archive.writeDocument(rootName, attributes);
  });
}

bool FXmlArchive::storeObjectToXmlFile(const char* fileName, const char* rootName, const CmObject& object, bool ask) {
  return writeFile(fileName, ask, [&](FStream& stream) {
    CmRef<FAttributes> attributes(new (std::nothrow) FAttributes);
    // A failure here makes writeFile discard the temporary file, so the old document survives an
    // object that cannot be stored.
    if (!attributes || !object.storeAttributes(*attributes)) return false;
    FXmlArchive archive(&stream, kWriting);
    return archive.writeDocument(rootName, *attributes);
  });
}

bool FXmlArchive::readAttributesFromXmlFile(const char* fileName, const char* rootName, FAttributes& attributes) {
  FStream* stream = openXmlFileForReading(fileName);
  if (!stream) return false;
  bool ok;
  {
    FXmlArchive archive(stream, kReading);
    ok = archive.readDocument(rootName, attributes);
  }
  FNFileSystem::instance()->closeStream(stream);
  return ok;
}

bool FXmlArchive::restoreObjectFromXmlFile(const char* fileName, const char* rootName, CmObject& object) {
  // Reading into a fresh set means that the object is asked to load only after the whole document
  // was read.
  CmRef<FAttributes> attributes(new (std::nothrow) FAttributes);
  return attributes && readAttributesFromXmlFile(fileName, rootName, *attributes) && object.loadAttributes(*attributes);
}

// A copy in the program's folder is not touched, so openXmlFileForReading may still find a
// document afterwards.
bool FXmlArchive::deleteXmlFile(const char* fileName) {
  FNFileSystem* files = FNFileSystem::instance();
  FNPath path;
  return files && fileName && *fileName && pathIn(FNPath::kUserData, leafFor(fileName, ""), path) &&
         files->removeFile(path);
}

bool FXmlArchive::xmlFileExists(const char* fileName) {
  FNFileSystem* files = FNFileSystem::instance();
  FNPath path;
  return files && fileName && *fileName && pathIn(FNPath::kUserData, leafFor(fileName, ""), path) &&
         files->exists(path);
}
