// Path texts: normalising, name parts, derived paths, URL parts and the stored form.
#include "support/VstPath.h"

#include <cstdio>
#include <cstring>

#include "framework/runtime/FNPath.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"

namespace {
// Holds one path or URL as a single heap text and edits it in place or through a local buffer that
// is stored afterwards. A text enters through storeText, which keeps it as it is, or through
// setPath, which asks classify first and collapses repeated slashes in texts that start with one.
// The derived operations build on these two and on lastSeparator, while questions about the disk
// go to the file system object. Stream reading accepts a file-location record or a plain
// terminated text.
constexpr int32_t kFileSpecNameLength = 6;
// The name's length byte sits at offset 6 and its characters start at 7, so at most 63 of them fit
// before the full path at 70.
constexpr int32_t kFileSpecText = 70;

bool isSeparator(char c) { return c == '/' || c == '\\'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The scan stops at 1024, so a text with no terminator in that range yields 1024, which the checks
// against kMaxLength refuse.
size_t boundedLength(const char* text) { return strnlen(text, VstPath::kBufferSize); }
}  // namespace

// Virtual calls made from here reach VstPath's own versions, even while a derived class is being
// constructed.
VstPath::VstPath(const char* initial) { setPath(initial); }
// The copy gets a buffer of its own; the tag is not taken over and starts at 0.
VstPath::VstPath(const VstPath& other) : VstPlugObject(other) { setPath(other.text); }
VstPath& VstPath::operator=(const VstPath& other) {
  if (this != &other) assign(other);
  return *this;
}
VstPath::~VstPath() { delete[] text; }

// An existing buffer is cleared as well, so callers may copy characters without a terminator and
// nothing of a longer former text stays behind.
bool VstPath::ensureBuffer() {
  if (!text) text = new (std::nothrow) char[kBufferSize];
  if (!text) return false;
  std::memset(text, 0, kBufferSize);
  return true;
}

bool VstPath::storeText(const char* newText) {
  if (!newText) {
    delete[] text;
    text = nullptr;
    return true;
  }
  const size_t length = boundedLength(newText);
  if (length > static_cast<size_t>(kMaxLength)) return false;
  if (newText >= text && text && newText < text + kBufferSize) {
    // Storing a part of our own buffer: copy it out before the buffer is cleared.
    char copy[kBufferSize];
    std::memcpy(copy, newText, length + 1);
    // This second pass cannot end up here again, because copy lies outside the object's buffer.
    return storeText(copy);
  }
  // The length has been checked by now, so a text that is too long leaves the stored one
  // untouched.
  if (!ensureBuffer()) return false;
  std::memcpy(text, newText, length);
  return true;
}

void VstPath::getTextOrEmpty(char* buffer) const {
  if (!buffer) return;
  if (!text) {
    buffer[0] = 0;
    return;
  }
  std::memcpy(buffer, text, boundedLength(text) + 1);
}

// The first matching test decides, so their order matters: a text starting with '/' is kPosix even
// if "://" follows later in it.
int32_t VstPath::classify(const char* candidate) const {
  if (!candidate) return kFileSpec;
  const size_t n = boundedLength(candidate);
  if (n >= 2 && candidate[0] == '\\' && candidate[1] == '\\') return kNative;
  if (n >= 2 && candidate[1] == ':' && isLetter(candidate[0])) return kNative;
  if (n >= 1 && candidate[0] == '/') return kPosix;
  if (n >= 3 && std::strstr(candidate, "://")) return kNative;
  // Looks for a dot before a three-character ending: "Kick.wav" has 8 characters and a dot at
  // index 4, so it is kNative, while "Kick.aiff" has 'a' at index 5 and is kFileSpec.
  if (n < 4 || n > 35 || candidate[n - 4] != '.') return kFileSpec;
  return kNative;
}

bool VstPath::setPath(const char* newText) {
  if (!newText) return storeText(nullptr);
  if (classify(newText) != kPosix) return storeText(newText);
  // Native text: runs of separators collapse to one, as the system itself reads them.
  char result[kBufferSize];
  size_t out = 0;
  const size_t n = boundedLength(newText);
  // Measured before collapsing, which can only shorten the text, so result has room for every
  // character and the terminator.
  if (n > static_cast<size_t>(kMaxLength)) return false;
  for (size_t i = 0; i < n; ++i) {
    // Compares with the last character kept, not the last one read, so "//a///b" becomes "/a/b".
    if (newText[i] == '/' && out > 0 && result[out - 1] == '/') continue;
    result[out++] = newText[i];
  }
  result[out] = 0;
  return setText(result);
}

bool VstPath::looksLikeFileSpec(const uint8_t* bytes, int32_t size) {
  if (!bytes || size <= kFileSpecText) return false;
  // A volume reference is never 0, and its 6-byte id ends the text early.
  if (bytes[0] == 0 || memchr(bytes, 0, kFileSpecNameLength) == nullptr) return false;
  const uint8_t nameLength = bytes[kFileSpecNameLength];
  if (nameLength > 63) return false;
  // The terminator has to lie inside the given bytes; this is what lets setFromFileSpec treat the
  // path as a C string.
  const void* end = memchr(bytes + kFileSpecText, 0, static_cast<size_t>(size - kFileSpecText));
  if (!end) return false;
  const size_t textLength = static_cast<const uint8_t*>(end) - (bytes + kFileSpecText);
  if (textLength == 0) return true;
  if (nameLength > textLength) return false;
  // The short name must be the tail of the full path: with "Disk/Kick.wav" (13 characters) and a
  // name of 8, the comparison starts at 70 + 13 - 8 = 75.
  return std::memcmp(bytes + kFileSpecText + textLength - nameLength, bytes + kFileSpecNameLength + 1, nameLength) == 0;
}

// A full path without a leading slash gets one, so "Disk/Kick.wav" is stored as "/Disk/Kick.wav".
bool VstPath::setFromFileSpec(const uint8_t* record, int32_t size) {
  if (!looksLikeFileSpec(record, size)) return false;
  const char* full = reinterpret_cast<const char*>(record + kFileSpecText);
  if (full[0] == '/') return setPath(full);
  char result[kBufferSize];
  const int written = std::snprintf(result, sizeof result, "/%s", full);
  if (written < 0 || written >= kBufferSize) return false;
  return setPath(result);
}

bool VstPath::equalsText(const char* other) const {
  if (!text || !other) return false;
  return std::strcmp(text, other) == 0;
}

// The answer -1 covers a missing text as well as one without separators, so a caller that has
// ruled it out may use text without a null check.
int32_t VstPath::lastSeparator() const {
  if (!text) return -1;
  for (int32_t i = static_cast<int32_t>(boundedLength(text)) - 1; i >= 0; --i)
    if (isSeparator(text[i])) return i;
  return -1;
}

void VstPath::getFileName(char* buffer) const {
  if (!buffer || !text) return;
  const int32_t at = lastSeparator();
  if (at < 0) {
    buffer[0] = 0;
    return;
  }
  std::memcpy(buffer, text + at + 1, boundedLength(text + at + 1) + 1);
}

bool VstPath::setFileName(const char* name) {
  const int32_t at = lastSeparator();
  if (at < 0 || !name) return false;
  const size_t nameLength = std::strlen(name);
  if (at + 1 + nameLength > static_cast<size_t>(kMaxLength)) return false;
  std::memcpy(text + at + 1, name, nameLength);
  // Clears the rest of the buffer, which both terminates the new name and removes the end of a
  // longer old one.
  std::memset(text + at + 1 + nameLength, 0, kBufferSize - (at + 1 + nameLength));
  return true;
}

bool VstPath::appendName(const char* name) {
  if (!name) return false;
  char result[kBufferSize];
  getTextOrEmpty(result);
  size_t length = std::strlen(result);
  const size_t nameLength = std::strlen(name);
  // An empty path counts as lacking a separator too, so appending "Kit" to it gives "/Kit".
  const bool needsSeparator = !(length > 0 && isSeparator(result[length - 1]));
  if (length + (needsSeparator ? 1 : 0) + nameLength > static_cast<size_t>(kMaxLength)) return false;
  if (needsSeparator) result[length++] = separator();
  std::memcpy(result + length, name, nameLength + 1);
  return setText(result);
}

// Drops the last folder and keeps the separator before it: "/a/b/" becomes "/a/". A file name at
// the end is cut first, so "/a/b/c.wav" also becomes "/a/".
void VstPath::toParentFolder() {
  if (!text) return;
  size_t length = boundedLength(text);
  if (length < 3) return;
  char kept = separator();
  if (isSeparator(text[length - 1])) {
    kept = text[length - 1];
    text[--length] = 0;
  } else {
    const int32_t at = lastSeparator();
    if (at < 0) return;
    kept = text[at];
    std::memset(text + at, 0, kBufferSize - at);
  }
  // Searched again because the step above removed a trailing separator or a file name, and with it
  // the former last position.
  const int32_t at = lastSeparator();
  if (at < 0) return;
  kept = text[at];
  std::memset(text + at, 0, kBufferSize - at);
  text[at] = kept;
}

bool VstPath::prependFolder(const char* folder) {
  if (!folder) return false;
  if (isEmpty()) return setPath(folder);
  char result[kBufferSize];
  const size_t folderLength = std::strlen(folder);
  const bool needsSeparator = !(folderLength > 0 && isSeparator(folder[folderLength - 1]));
  const int written =
      std::snprintf(result, sizeof result, "%s%s%s", folder, needsSeparator ? "/" : "", text);
  if (written < 0 || written > kMaxLength) return false;
  // Goes through setPath so that a text with its own leading slash does not leave a double one:
  // "/a" before "/b" is built as "/a//b" and stored as "/a/b".
  return setPath(result);
}

bool VstPath::createSubFolder(const char* name) {
  if (!appendName(name)) return false;
  const size_t length = boundedLength(text);
  if (length == 0 || !isSeparator(text[length - 1])) {
    if (length + 1 > static_cast<size_t>(kMaxLength)) return false;
    // The byte after this one is still zero from the last store, so the text stays terminated.
    text[length] = separator();
  }
  // The path already names the new folder at this point and keeps doing so if the directory cannot
  // be created.
  return getVstFileSystem()->createDirectory(this);
}

bool VstPath::exists() const { return getVstFileSystem()->exists(this); }

bool VstPath::makeUniqueName() {
  if (!exists()) return true;
  char name[kBufferSize];
  getFileName(name);
  char base[kBufferSize];
  std::strcpy(base, name);
  const char* dot = std::strrchr(name, '.');
  const char* extension = dot ? dot : "";
  if (dot) base[dot - name] = 0;
  char candidate[kBufferSize];
  // Bounded so a file system that answers "exists" for everything cannot hang us.
  for (int32_t n = 1; n < 1000000; ++n) {
    // Each number is put between the original base and extension, not added to the previous
    // candidate: "Kick.wav" leads to "Kick1.wav", then "Kick2.wav".
    const int written = std::snprintf(candidate, sizeof candidate, "%s%d%s", base, n, extension);
    if (written < 0 || written >= kBufferSize || !setFileName(candidate)) return true;
    if (!exists()) return true;
  }
  return true;
}

// Counts the terminator; without a text the answer is the full buffer size.
int32_t VstPath::textSize() const { return text ? static_cast<int32_t>(boundedLength(text)) + 1 : kBufferSize; }

int64_t VstPath::modificationTime() const {
  if (isEmpty()) return 0;
  return getVstFileSystem()->getModificationTime(this);
}

bool VstPath::isNewerThan(const VstPath* other) const {
  if (isEmpty() || !other || other->isEmpty()) return false;
  return modificationTime() > other->modificationTime();
}

bool VstPath::writeTo(VstFileStream* stream) {
  // Makes sure there is a buffer to write from, and that textSize measures a text instead of
  // answering 1024 for a null one.
  if (!text && !storeText("")) return false;
  stream->writeItems(text, 1, textSize());
  return true;
}

bool VstPath::readFrom(VstFileStream* stream) {
  const int64_t start = stream->tell();
  // The extra zero byte ends the data even when all 1024 bytes are filled, so the string functions
  // below stop inside the buffer.
  uint8_t buffer[kBufferSize + 1] = {};
  const int64_t got = stream->readItems(buffer, 1, kBufferSize);
  const int32_t size = got > 0 ? static_cast<int32_t>(got) : 0;
  const char* asText = reinterpret_cast<const char*>(buffer);
  int64_t storedLength = 0;
  bool stored = false;
  // Both tests are needed, since a short plain text such as "Piano" is also classified as
  // kFileSpec and must fall through to the branch for plain texts.
  if (classify(asText) == kFileSpec && looksLikeFileSpec(buffer, size)) {
    stored = setFromFileSpec(buffer, size);
    storedLength = kFileSpecText + static_cast<int64_t>(std::strlen(asText + kFileSpecText)) + 1;
  } else if (memchr(buffer, 0, static_cast<size_t>(size)) != nullptr) {
    stored = setPath(asText);
    storedLength = static_cast<int64_t>(std::strlen(asText)) + 1;
  }
  // The read usually takes in bytes that belong to whatever follows, so the position is set just
  // behind the terminator used, or back to the start when nothing was stored.
  stream->seek(stored ? start + storedLength : start, 0);
  return true;
}

// Unlike readFrom, this leaves the stream wherever the read ended, and takes the text up to the
// first zero byte.
bool VstPath::readText(VstFileStream* stream) {
  char buffer[kBufferSize + 1] = {};
  stream->readItems(buffer, 1, kBufferSize);
  return setPath(buffer);
}

bool VstPath::isUrl() const { return text && std::strstr(text, "://") != nullptr; }

bool VstPath::getScheme(char* buffer) const {
  buffer[0] = 0;
  if (!text) return false;
  const char* mark = std::strstr(text, "://");
  if (!mark) return false;
  const size_t length = mark - text;
  std::memcpy(buffer, text, length);
  buffer[length] = 0;
  return length > 0;
}

bool VstPath::getHost(char* buffer) const {
  buffer[0] = 0;
  if (!text) return false;
  const char* mark = std::strstr(text, "://");
  if (!mark) return false;
  const char* host = mark + 3;
  const char* slash = std::strchr(host, '/');
  // The host needs a slash behind it; a URL that ends with its host gives false.
  if (!slash) return false;
  std::memcpy(buffer, host, slash - host);
  buffer[slash - host] = 0;
  return slash > host;
}

bool VstPath::getUrlPath(char* buffer) const {
  buffer[0] = 0;
  if (!text) return false;
  const char* mark = std::strstr(text, "://");
  if (!mark) return false;
  const char* slash = std::strchr(mark + 3, '/');
  if (!slash) return false;
  // The slash itself is left out, which is why replaceHost puts one back between host and path.
  std::strcpy(buffer, slash + 1);
  return buffer[0] != 0;
}

bool VstPath::replaceHost(const char* host) {
  char scheme[kBufferSize];
  char urlPath[kBufferSize];
  if (!host || !getScheme(scheme) || !getUrlPath(urlPath)) return false;
  char result[kBufferSize];
  const int written = std::snprintf(result, sizeof result, "%s://%s/%s", scheme, host, urlPath);
  if (written < 0 || written > kMaxLength) return false;
  return setText(result);
}

// A path without a text equals nothing, not even another such path, so differsFrom is true for
// that pair.
bool VstPath::equalsPath(const VstPath* other) const {
  if (!other || !other->text || !text) return false;
  return equalsText(other->text);
}

// The base constructor would run VstPath's setPath and not the override, so it gets null and the
// URL is stored unchanged here.
VstUrlPath::VstUrlPath(const char* url) : VstPath(nullptr) { storeText(url); }

bool makeLegalFileName(char* name) {
  if (!name || !name[0]) return false;
  bool replaced = false;
  char* c = name;
  for (; *c == ' '; ++c) {
    *c = '_';
    replaced = true;
  }
  for (; *c; ++c) {
    // Without the unsigned type, bytes from 0x80 up could be negative and would be taken for
    // control characters.
    const unsigned char u = static_cast<unsigned char>(*c);
    // Blanks after the leading ones are kept and the length does not change: " a/b c" becomes
    // "_a_b c".
    if (u < 0x20 || std::strchr("/\\:*?\"<>|'", *c)) {
      *c = '_';
      replaced = true;
    }
  }
  return replaced;
}

bool VstPath::assignFromObject(const CmObject* object) {
  if (object && object->isKindOf("FNPath")) {
    char native[FNPath::kMaxPath + 1] = {};
    return setText(static_cast<const FNPath*>(object)->getNativePath(native, sizeof native) ? native : "");
  }
  // This local hides the member of the same name until the function ends.
  CmStr text;
  if (object && object->isKindOf("FPath")) static_cast<const FPath*>(object)->getPath(text);
  return setText(text.text() ? text.text() : "");
}
