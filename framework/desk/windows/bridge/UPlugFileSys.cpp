/*
 * Serves a skin's files out of the component's IPluginFileAccess, one whole file at a time.
 * openStream asks for the size, has a malloc'd buffer filled and wraps it in an FMemoryStream;
 * closeStream must take that stream back, because it frees the buffer.
 */
#include "framework/desk/windows/bridge/UPlugFileSys.h"

#include <cstdlib>

#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FPath.h"

UPlugFileSys::UPlugFileSys(IPluginFileAccess* access) : fileAccess(access) {}

UPlugFileSys::UPlugFileSys(const UPlugFileSys& other) : FFileSystem(other), fileAccess(other.fileAccess) {
  if (fileAccess) fileAccess->addRef();
}

UPlugFileSys::~UPlugFileSys() {
  if (fileAccess) fileAccess->release();
}

int64_t UPlugFileSys::reportedSize(const char* name) {
  int32_t size = 0;
  // With a null buffer readFile only reports the size; -1 keeps "no answer" apart from a reported
  // 0.
  if (!fileAccess || fileAccess->readFile(name, nullptr, &size) != S_OK) return -1;
  return size;
}

FStream* UPlugFileSys::openStream(FPath& path, int32_t flags, int32_t* error) {
  (void)error;
  if (!fileAccess || (flags & ~(kRead | kShareRead))) return nullptr;
  const CmCharString name = path.fullText();
  const int64_t size = reportedSize(name.text());
  if (size <= 0 || size > kMaximumFileSize) return nullptr;
  auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!buffer) return nullptr;
  // `filled` goes in as the buffer's size and comes back as the count written, which must match
  // exactly.
  int32_t filled = static_cast<int32_t>(size);
  if (fileAccess->readFile(name.text(), buffer, &filled) != S_OK || filled != size) {
    std::free(buffer);
    return nullptr;
  }
  return new FMemoryStream(buffer, size);
}

bool UPlugFileSys::closeStream(FStream* stream) {
  if (!fileAccess || !stream || !stream->isKindOf("FMemoryStream")) return false;
  // Fetched before the release, which may destroy the stream.
  uint8_t* buffer = static_cast<FMemoryStream*>(stream)->getBuffer();
  stream->release();
  std::free(buffer);
  return true;
}

bool UPlugFileSys::exists(FPath& path) {
  (void)path;
  return true;
}

int64_t UPlugFileSys::getStreamSize(FStream* stream) {
  return stream && stream->isKindOf("FMemoryStream") ? static_cast<FMemoryStream*>(stream)->getSize() : 0;
}

int64_t UPlugFileSys::getFileSize(FPath& path) {
  const int64_t size = reportedSize(path.fullText().text());
  return size < 0 ? 0 : size;
}
