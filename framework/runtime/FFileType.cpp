// File types: their names, the process-wide type table and the content sniffers.
#include "framework/runtime/FFileType.h"

#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

// Describes a file type by a Mac code, extensions and MIME types, and looks types up in a
// process-wide table. Extensions and MIME types are lower-cased as they are set, so matching can
// compare them directly. Start-up code registers types and sniffers; later findType turns its text
// into a probe type and compares it with the table, while sniffType hands the first bytes of a
// stream to the sniffers. Types also convert to a fixed-size record, an archive and attributes,
// none of which carry the MIME types.
CM_DEFINE_CLASS(FFileType, CmObject)

namespace {

void setLower(CmCharString& field, const char* text) {
  field = text ? text : "";
  field.makeLower();
}

// Empty fields never count as equal; otherwise two types that both lack a MIME type would match
// each other.
bool bothEqual(const CmCharString& a, const CmCharString& b) {
  return !a.isEmpty() && !b.isEmpty() && a.compareString(b) == 0;
}

// Plain growable pointer tables; filled at start-up, read afterwards.
template <class T>
struct Table {
  T* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  // Grows by ten slots at a time, so the first and the eleventh append allocate. If allocation
  // fails, the old entries stay intact and the new one is not added.
  bool append(T item) {
    if (count == capacity) {
      T* grown = new (std::nothrow) T[static_cast<size_t>(capacity) + 10];
      if (!grown) return false;
      for (int32_t i = 0; i < count; ++i) grown[i] = items[i];
      delete[] items;
      items = grown;
      capacity += 10;
    }
    items[count++] = item;
    return true;
  }
  // Frees only the pointer array. The types pointed to belong to their registrants.
  void reset() {
    delete[] items;
    items = nullptr;
    count = capacity = 0;
  }
  ~Table() { reset(); }
};

// A function-local static is built on first use, so registration works however early a start-up
// hook runs.
Table<const FFileType*>& types() {
  static Table<const FFileType*> table;
  return table;
}
Table<FFileType::Sniffer>& sniffers() {
  static Table<FFileType::Sniffer> table;
  return table;
}

// `size` must be at least 1, since `size - 1` would wrap at zero. With size 8, a ten-character
// text keeps its first seven characters and gets its terminator at index 7.
void copyBounded(char* out, size_t size, const char* text) {
  size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

// "WAVE" gives 0x57415645 and "VXC" gives 0x56584300. Null or empty text gives 0, which the class
// treats as no Mac type; characters after the fourth are ignored.
uint32_t FFileType::codeFromText(const char* text) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t c = (text && *text) ? static_cast<uint8_t>(*text++) : 0;
    code = (code << 8) | c;
    if (!c) text = nullptr;
  }
  return code;
}

FFileType::FFileType(const char* typeName, const char* macCode, const char* dos, const char* unix_,
                     const char* mime, const char* mime2)
    : macType(codeFromText(macCode)), name(typeName ? typeName : "") {
  setLower(dosExtension, dos);
  setLower(unixExtension, unix_);
  setLower(mimeType, mime);
  setLower(mimeType2, mime2);
}

FFileType::FFileType(const FileTypeRecord& record) { fromRecord(record); }

void FFileType::clear() {
  macType = 0;
  dosExtension = "";
  unixExtension = "";
  mimeType = "";
  mimeType2 = "";
  name = "";
}

void FFileType::setDosExtension(const char* text) { setLower(dosExtension, text); }
void FFileType::setUnixExtension(const char* text) { setLower(unixExtension, text); }
void FFileType::setMimeTypes(const char* first, const char* second) {
  setLower(mimeType, first);
  setLower(mimeType2, second);
}

// The display name and the second MIME type do not count: a type with only those is not valid.
bool FFileType::isValid() const {
  return !dosExtension.isEmpty() || !unixExtension.isEmpty() || !mimeType.isEmpty() || macType != 0;
}

// One shared name is enough, and the MIME types are also compared crosswise. The Mac code and
// display name take no part. Two types with the DOS extension "aif" match even when their Unix
// extensions differ.
bool FFileType::matches(const FFileType& o) const {
  return bothEqual(dosExtension, o.dosExtension) || bothEqual(unixExtension, o.unixExtension) ||
         bothEqual(mimeType, o.mimeType) || bothEqual(mimeType2, o.mimeType2) ||
         bothEqual(mimeType, o.mimeType2) || bothEqual(mimeType2, o.mimeType);
}

bool FFileType::isEqual(const CmObject* other) const {
  return other && other->isKindOf("FFileType") && matches(*static_cast<const FFileType*>(other));
}

void FFileType::toRecord(FileTypeRecord& record) const {
  // Clearing first leaves zeros behind short texts, so no stale bytes travel with the record.
  std::memset(&record, 0, sizeof(record));
  record.macType = macType;
  copyBounded(record.dosExtension, sizeof(record.dosExtension), dosExtension.text());
  copyBounded(record.name, sizeof(record.name), name.text());
}

void FFileType::fromRecord(const FileTypeRecord& record) {
  char dos[sizeof(record.dosExtension)];
  char text[sizeof(record.name)];
  // A foreign record need not be terminated; never read past its fields.
  std::memcpy(dos, record.dosExtension, sizeof(dos));
  dos[sizeof(dos) - 1] = 0;
  std::memcpy(text, record.name, sizeof(text));
  text[sizeof(text) - 1] = 0;
  macType = record.macType;
  setLower(dosExtension, dos);
  name = text;
  unixExtension = "";
  mimeType = "";
  mimeType2 = "";
}

// The field order is the format: loadFromArchive must read the same four values in the same
// sequence.
bool FFileType::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  if (!s) return false;
  return s->writeUInt32(macType) && s->writeString(dosExtension.text()) && s->writeString(unixExtension.text()) &&
         s->writeString(name.text());
}

// Fields are assigned as they are read, so a failure midway leaves the earlier ones changed. The
// MIME types keep their previous values.
bool FFileType::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  if (!s) return false;
  uint32_t code = 0;
  if (!s->readUInt32(code)) return false;
  macType = code;
  CmCharString* fields[] = {&dosExtension, &unixExtension, &name};
  for (CmCharString* field : fields) {
    char* text = s->readString(4096);
    if (!text) return false;
    *field = text;
    delete[] text;
  }
  dosExtension.makeLower();
  unixExtension.makeLower();
  return true;
}

// Duplicates are not filtered. The type must outlive its place in the table, because lookups
// dereference the stored pointer.
void FFileType::registerType(const FFileType* type) {
  if (type) types().append(type);
}

void FFileType::registerContentSniffer(Sniffer sniffer) {
  if (sniffer) sniffers().append(sniffer);
}

const FFileType* FFileType::findType(const char* extension) {
  // The text fills both extensions and the first MIME type, so "WAV" and "audio/x-wav" can both
  // find a wave type. Null or empty text matches nothing, and a leading dot is not stripped. The
  // earliest registered match wins.
  FFileType probe(nullptr, nullptr, extension, extension, extension, nullptr);
  auto& table = types();
  for (int32_t i = 0; i < table.count; ++i)
    if (table.items[i]->matches(probe)) return table.items[i];
  return nullptr;
}

const FFileType* FFileType::sniffType(FStream& stream) {
  uint8_t buffer[1024] = {};
  // One read may deliver fewer than 1024 bytes; sniffers get the actual count and must respect it.
  int64_t got = stream.read(buffer, sizeof(buffer));
  if (got <= 0) return nullptr;
  auto& list = sniffers();
  for (int32_t i = 0; i < list.count; ++i)
    if (const FFileType* hit = list.items[i](buffer, static_cast<int32_t>(got))) return hit;
  return nullptr;
}

void FFileType::resetRegistry() {
  types().reset();
  sniffers().reset();
}

bool FFileType::storeAttributes(FAttributes& attributes) const {
  // The 64-bit attribute keeps codes with the top bit set positive.
  if (macType != 0) attributes.setInt64("MacType", macType);
  if (!dosExtension.isEmpty()) attributes.setString("DosType", dosExtension.text());
  if (!unixExtension.isEmpty()) attributes.setString("UnixType", unixExtension.text());
  if (!name.isEmpty()) attributes.setString("Name", name.text());
  return true;
}

bool FFileType::loadAttributes(FAttributes& attributes) {
  uint32_t code = 0;
  if (attributes.queryUInt32("MacType", code)) macType = code;
  // The setters lower-case the loaded extensions again, which keeps them comparable whatever case
  // the attributes held.
  if (const char* text = attributes.getString("DosType")) setDosExtension(text);
  if (const char* text = attributes.getString("UnixType")) setUnixExtension(text);
  if (const char* text = attributes.getString("Name")) setName(text);
  return true;
}
