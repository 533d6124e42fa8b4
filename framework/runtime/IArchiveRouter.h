// IArchiveRouter: how the native file system reaches the archives mounted as
// volumes. The archive manager lives above the runtime layer, so it installs
// itself here when it is made and removes itself when it goes.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"

class CmContainer;
class FFileIterator;
class FFileSystem;
class FPath;

class IArchiveRouter {
 public:
  // The path's volume is mounted.
  virtual bool isArchivePath(const FPath& path) = 0;
  // The mounted file system of the path's volume (borrowed), or null.
  virtual FFileSystem* getFileSystemOf(const FPath& path) = 0;
  // A new path inside the archive for the caller, or null.
  virtual FPath* newArchivePath(const FPath& path) = 0;
  // A new iterator whose entries are again native archive paths, or null.
  virtual FFileIterator* newArchiveIterator(const FPath& path) = 0;
  // Appends a new folder path for every mounted volume root.
  virtual void listVolumes(CmContainer& list) = 0;
  // Name, the separator and the volume of an archive path.
  virtual bool getVolumePrefix(const FPath& path, CmStr& out) = 0;
  // The path inside the archive is the archive's root.
  virtual bool isVolumeRoot(const FPath& path) = 0;
  // Asked by the native file system as it goes away: the router lets go of
  // its process-wide instance.
  virtual void releaseRouter() = 0;

 protected:
  ~IArchiveRouter() = default;
};

// Null while no archive manager exists: every path is then a plain native path.
IArchiveRouter* getArchiveRouter();
void setArchiveRouter(IArchiveRouter* router);
