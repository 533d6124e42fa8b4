// FDefaultsDocument: the hook through which the settings pool has its XML
// attribute document written and read. The runtime library does not know the
// document format; the persistence library installs the one implementation
// at load (registration only, no I/O).
#pragma once

#include <string>

class CmObject;
class FStream;

class FDefaultsDocument {
 public:
  // Writes `object` (its storeAttributes) as one whole attribute document with
  // the root element `rootName` to `stream`, starting at the stream's current
  // position. False when the object refused or the stream failed; the caller
  // then throws away whatever was written.
  virtual bool writeDocument(FStream& stream, const char* rootName, const CmObject& object) = 0;
  // Reads one attribute document with the root element `rootName` from
  // `stream` and hands the attributes to `object`'s loadAttributes. False when
  // the document cannot be read or the object refused it.
  virtual bool readDocument(FStream& stream, const char* rootName, CmObject& object) = 0;

 protected:
  ~FDefaultsDocument() = default;
};

// The installed document format, or null while none is installed (the pool
// then loads nothing and reports every save as failed). Not owned.
FDefaultsDocument* getDefaultsDocument();
void setDefaultsDocument(FDefaultsDocument* document);

// The settings documents: `fileName` names a document in the settings folder
// (the per-user state folder; ".xml" is appended unless present). Loading
// falls back to the module's folder, where factory documents ship. Saving
// writes the whole document to a temporary file first and renames it into
// place, so a failed save leaves the previous file as it was and reports
// false. With setAsideUnreadable, a document that is there but does not read is
// renamed aside (platform/system/SetAside.h): for the caller that saves over it.
bool loadSettingsDocument(const char* fileName, const char* rootName, CmObject& object,
                          bool setAsideUnreadable = false);
bool saveSettingsDocument(const char* fileName, const char* rootName, const CmObject& object);
// Where such a document lives; empty for an empty name.
std::string settingsDocumentPath(const char* fileName);
// Whether the settings folder holds the document (or the backup a cut-off save left of it); the
// module's factory copy does not count.
bool settingsDocumentExists(const char* fileName);
