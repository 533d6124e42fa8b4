// FXmlArchive: the XML attribute document, the text form of an attribute set, written to or read
// from a stream, and the file helpers that store settings documents with a backup.
//
// Document form: no declaration, CR LF line ends, three spaces of indentation per level, byte
// blocks as tab-indented lines of 64 upper-case hex digits. Objects met more than once are written
// once and referred to by an id; ids are small numbers counted per document (never addresses) and
// only tie the elements of one document together.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/core/FAttributes.h"

class CmObject;
class FStream;
class FNPath;
class FFileType;

class FXmlArchive {
 public:
  enum Mode : int32_t { kReading = 0, kWriting = 1 };
  // Object entries this deep (in indentation levels) are written after the main content.
  static constexpr int32_t kDeferDepth = 8;
  // Readers refuse lists longer than this, so a hostile document cannot grow one without bound.
  static constexpr int32_t kMaxListCount = 1 << 20;

  // The stream is borrowed and must outlive the archive.
  FXmlArchive(FStream* stream, int32_t mode);
  FXmlArchive(const FXmlArchive&) = delete;
  FXmlArchive& operator=(const FXmlArchive&) = delete;
  virtual ~FXmlArchive();

  // Borrowed entries for writeDocumentWithRoots: an object written by id only, and an object
  // written by its stored attributes.
  bool addRootObject(const char* name, CmObject* object);
  bool addRootAttributes(const char* name, CmObject* object);
  // After readDocumentWithRoots: name to an owned FXmlReference, and name to an owned FAttributes.
  FAttributes& getRootObjects() { return rootObjects; }
  FAttributes& getRootAttributes() { return rootAttributes; }

  // True when every entry and object could be written.
  bool writeDocument(const char* rootName, const FAttributes& attributes);
  bool writeDocumentWithRoots(const char* rootName);

  // Adds the document's entries to `attributes`; true when the whole document was read.
  bool readDocument(const char* rootName, FAttributes& attributes);
  bool readDocumentWithRoots(const char* rootName);
  // The object loads the set read under `name`; false without one.
  bool restoreRootAttributes(const char* name, CmObject& object);

  // "Quillmark XML File", type "TEXT", extension "xml"; registered at start-up.
  static const FFileType& fileType();

  FStream* getStream() const { return stream; }
  int32_t getMode() const { return mode; }

  // --- Files in the user's settings folder ("name" becomes "name.xml") ----------------------
  // What openXmlFileForWriting hands to finishXmlFile: the document is written to a temporary
  // file beside the target, and only a complete write replaces the target.
  struct PendingFile {
    CmCharString target;     // native path of the document
    CmCharString temporary;  // native path being written
  };
  // Answers true to replace an existing file. Without one, nobody can be asked and files are
  // replaced.
  using ReplaceQuestion = bool (*)(const char* question);
  static void setReplaceQuestion(ReplaceQuestion question);

  // A stream for the caller to write and then close, or null (also when the user declined).
  static FStream* openXmlFileForWriting(const char* fileName, bool ask, PendingFile& pending);
  // With ok, the finished file replaces the target: the old one is kept as "name_old.xml" while
  // the new one is renamed into place, and removed once that worked (restored when it did not).
  // Without ok the temporary file is removed and the target stays as it was. Answers whether the
  // target now holds the new document.
  static bool finishXmlFile(bool ok, PendingFile& pending, const char* fileName);
  // From the settings folder, else from the program's folder; null when neither has the file.
  static FStream* openXmlFileForReading(const char* fileName);
  static bool storeObjectToXmlFile(const char* fileName, const char* rootName, const CmObject& object, bool ask);
  static bool writeAttributesToXmlFile(const char* fileName, const char* rootName, const FAttributes& attributes,
                                       bool ask);
  static bool restoreObjectFromXmlFile(const char* fileName, const char* rootName, CmObject& object);
  static bool readAttributesFromXmlFile(const char* fileName, const char* rootName, FAttributes& attributes);
  static bool deleteXmlFile(const char* fileName);
  static bool xmlFileExists(const char* fileName);
  // The native path of the document "fileName" in the settings folder (the folder is made).
  static bool xmlFilePath(const char* fileName, CmStr& nativePath);

 private:
  class Writer;
  friend class FXmlAttributeReader;

  struct RootEntry {
    CmCharString name;
    CmObject* object;  // borrowed
  };
  std::vector<RootEntry> rootObjectsToWrite;
  std::vector<RootEntry> rootAttributesToWrite;
  FAttributes rootObjects;
  FAttributes rootAttributes;
  FStream* stream;
  int32_t mode;
};

// The one-call forms other subsystems use for their settings documents.
inline bool storeObjectToXmlFile(const char* fileName, const char* rootName, const CmObject& object, bool ask) {
  return FXmlArchive::storeObjectToXmlFile(fileName, rootName, object, ask);
}
inline bool restoreObjectFromXmlFile(const char* fileName, const char* rootName, CmObject& object) {
  return FXmlArchive::restoreObjectFromXmlFile(fileName, rootName, object);
}
