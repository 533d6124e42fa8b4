// FPath: a path kept as folder text and leaf name, with a kind, a hidden flag
// and a file type; the base of native paths and URLs.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FFileType.h"


// Text results go to caller buffers of kPathBufferSize characters; a longer
// text is refused (result 1) rather than cut, so no caller works on a
// truncated path.
struct IPath : public IUnknown {
  // queryInterface answers both ids with the same IPath pointer.
  static constexpr GUID kInterfaceId{0xa1c994fe, 0x749e, 0x4bfd, {0xae, 0x8f, 0x5a, 0x05, 0x5a, 0xfe, 0x8b, 0x5e}};
  static constexpr GUID kInterfaceId2{0x6a5b5808, 0x6df2, 0x4d23, {0x9b, 0xe7, 0xb8, 0x6e, 0x05, 0x40, 0xd4, 0xbc}};
  static constexpr int32_t kPathBufferSize = 260;
  // Callers that got the interface by id rely on the order of these methods, so inserting or
  // moving one breaks them.
  virtual HRESULT ipGetPath(char* buffer) = 0;
  // Kinds 1, 2 and 3 are kept; any other value means a file.
  virtual HRESULT ipSetPath(const char* text, int32_t kind) = 0;
  virtual HRESULT ipSetName(const char* text) = 0;
  virtual HRESULT ipGetName(char* buffer) = 0;
  virtual HRESULT ipGetFolder(char* buffer) = 0;
  virtual HRESULT ipGetKind(int32_t* kind) = 0;
  virtual HRESULT ipDescend(const char* name, int32_t kind) = 0;
  virtual HRESULT ipAscend() = 0;
  virtual HRESULT ipGetFileType(FileTypeRecord* record) = 0;
  virtual HRESULT ipSetFileType(const FileTypeRecord* record) = 0;
  virtual HRESULT ipMakeUnique() = 0;
  // The caller owns the returned reference and must release it.
  virtual HRESULT ipClone(IPath** out) = 0;
  virtual HRESULT ipAppendTypeExtension(int32_t replace) = 0;
  virtual HRESULT ipGetExtension(char* buffer) = 0;
  virtual HRESULT ipGetNameWithoutExtension(char* buffer) = 0;

 protected:
  // Protected and not virtual, so nobody can delete through an IPath pointer; lifetime is governed
  // by release.
  ~IPath() = default;
};

// A reference-counted object that serves both framework code and IPath callers. Subclasses adapt
// it through the virtual methods, chiefly isRootText, isCaseSensitive, getPath and
// determineFileType, which the shared code calls back.
class FPath : public CmObject, public IPath {
 public:
  CM_DECLARE_CLASS(FPath, CmObject)

  enum Kind : uint16_t { kFile = 0, kFolder = 1, kShortcut = 2, kKind3 = 3 };
  static constexpr uint16_t kHidden = 1;
  static constexpr char kSeparator = '/';

  explicit FPath(uint16_t kind = kFile);
  FPath(const char* text, uint16_t kind);
  FPath(const char* name, const char* folder, uint16_t kind);
  FPath(const char* name, const FPath& parent, uint16_t kind);
  FPath(const FPath& other);
  FPath& operator=(const FPath& other);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  // Both bases declare addRef and release. These overrides send either route to CmObject, so there
  // is one count whichever pointer is held.
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  bool isEqual(const CmObject* other) const override;
  uint32_t hash(uint32_t buckets) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;

  virtual void setName(const char* text);
  virtual const CmCharString& getName() const { return name; }
  virtual bool getExtension(CmStr& out) const;
  virtual bool getNameWithoutExtension(CmStr& out, bool checkType) const;
  // The base has no storage to check for an existing name, so it reports false and leaves the name
  // alone.
  virtual bool makeUnique() { return false; }
  virtual void setFileType(const FFileType& type) { fileType = type; }
  virtual void appendTypeExtension(bool replace) { (void)replace; }
  virtual void determineFileType(bool sniff);
  virtual bool isFile() const { return kind == kFile; }
  virtual bool isFolder() const { return kind == kFolder; }
  virtual bool isShortcut() const { return kind == kShortcut; }
  virtual bool isKind3() const { return kind == kKind3; }
  virtual bool isVisible() const { return (flags & kHidden) == 0; }
  virtual void descend(const char* childName, uint16_t childKind);
  // Also turns the kind into kFolder, since what remains is the parent.
  virtual bool ascend();
  virtual bool isRoot() const;
  virtual bool isAbsolute() const;
  virtual bool isInside(const FPath& folderPath) const;
  virtual bool getFolder(CmStr& out) const;
  virtual const CmCharString& folderText() const { return folder; }
  virtual void setFolder(const char* text);
  virtual bool getPath(CmStr& out) const;
  virtual void setPath(const char* text, uint16_t newKind);
  // isInside compares by this setting and reports false when the two paths disagree on it.
  virtual bool isCaseSensitive() const { return true; }
  // setPath, ascend and isRoot all ask this, so an override changes where splitting and climbing
  // stop.
  virtual bool isRootText(const char* text) const;

  bool hasSameText(const FPath& other) const;
  // May run detection and fill in the stored type, hence not const; fileTypeField returns the
  // field untouched.
  const FFileType& getFileType();
  const FFileType& fileTypeField() const { return fileType; }
  uint16_t getKind() const { return kind; }
  // Changes the kind only; name and folder are not split again.
  void setKind(uint16_t value) { kind = value; }
  uint16_t getFlags() const { return flags; }
  void setFlags(uint16_t value) { flags = value; }
  // Touches only the hidden bit, so flags 5 become 4 when shown, whereas setFlags replaces them
  // all.
  void setHidden(bool hidden) { flags = hidden ? (flags | kHidden) : (flags & ~kHidden); }
  // The full text as one string.
  CmCharString fullText() const;

  // Position of the first character after the extension's dot, or -1.
  int32_t extensionPosition(bool checkType) const;

  // IPath.
  HRESULT ipGetPath(char* buffer) override;
  HRESULT ipSetPath(const char* text, int32_t kind) override;
  HRESULT ipSetName(const char* text) override;
  HRESULT ipGetName(char* buffer) override;
  HRESULT ipGetFolder(char* buffer) override;
  HRESULT ipGetKind(int32_t* out) override;
  HRESULT ipDescend(const char* childName, int32_t childKind) override;
  HRESULT ipAscend() override;
  HRESULT ipGetFileType(FileTypeRecord* record) override;
  HRESULT ipSetFileType(const FileTypeRecord* record) override;
  HRESULT ipMakeUnique() override;
  HRESULT ipClone(IPath** out) override;
  HRESULT ipAppendTypeExtension(int32_t replace) override;
  HRESULT ipGetExtension(char* buffer) override;
  HRESULT ipGetNameWithoutExtension(char* buffer) override;

  // Turns every backslash of stored or typed text into the native separator.
  static void normalizeSeparators(CmStr& text);
  // Accepts both forms because setFolder and the constructors taking a folder store text without
  // normalizing it.
  static bool isSeparator(char c) { return c == '/' || c == '\\'; }

 protected:
  CmCharString name;
  // May stay unset until getFileType is called.
  FFileType fileType;
  uint16_t flags = 0;
  uint16_t kind = kFile;
  // Needs its trailing separator whenever a name follows, because getPath puts nothing between
  // them.
  CmCharString folder;
};
