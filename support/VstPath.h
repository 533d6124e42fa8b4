// VstPath and VstUrlPath: the support library's file, archive and URL paths.
#pragma once

class CmObject;

#include <cstdint>

#include "support/VstPlugObject.h"

class VstFileStream;

// One text of at most 1023 characters. Paths keep the platform's native form;
// texts stored on other systems are read with either separator.
class VstPath : public VstPlugObject {
 public:
  static constexpr int32_t kBufferSize = 1024;
  static constexpr int32_t kMaxLength = kBufferSize - 1;
  // Path classes answered by classify.
  enum Kind : int32_t { kNative = 1, kFileSpec = 2, kPosix = 3 };

  explicit VstPath(const char* text = nullptr);
  VstPath(const VstPath& other);
  VstPath& operator=(const VstPath& other);
  ~VstPath() override;

  // Stores unchanged; null frees the text. False (path unchanged) for texts over 1023 characters.
  virtual bool storeText(const char* text);
  virtual void getTextOrEmpty(char* buffer) const;
  virtual const char* textPointer() const { return text; }
  // Normalising store; false (path unchanged) when the result would not fit.
  virtual bool setPath(const char* newText);
  virtual bool equalsText(const char* other) const;
  virtual bool isEmpty() const { return !text || !text[0]; }
  // Buffers given to the name operations hold kBufferSize bytes.
  virtual void getFileName(char* buffer) const;
  virtual bool setFileName(const char* name);
  virtual void getText(char* buffer) const { getTextOrEmpty(buffer); }
  virtual bool setText(const char* newText) { return storeText(newText); }
  virtual bool appendName(const char* name);
  virtual void toParentFolder();
  virtual bool prependFolder(const char* folder);
  virtual bool createSubFolder(const char* name);
  virtual bool exists() const;
  virtual bool makeUniqueName();
  virtual int32_t textSize() const;
  virtual int64_t modificationTime() const;
  virtual bool isNewerThan(const VstPath* other) const;
  virtual intptr_t getTag() const { return tag; }
  virtual void setTag(intptr_t value) { tag = value; }
  virtual bool writeTo(VstFileStream* stream);
  virtual bool readFrom(VstFileStream* stream);
  virtual bool readText(VstFileStream* stream);
  virtual int32_t classify(const char* candidate) const;
  virtual bool isUrl() const;
  virtual bool getScheme(char* buffer) const;
  virtual bool getHost(char* buffer) const;
  virtual bool replaceHost(const char* host);
  virtual bool getUrlPath(char* buffer) const;

  bool equalsPath(const VstPath* other) const;
  bool differsFrom(const VstPath* other) const { return !equalsPath(other); }
  bool assign(const VstPath& other) { return setPath(other.text); }
  // Takes the text of a framework path: a native path's native text, any other path's own text,
  // "" for an object that is no path.
  bool assignFromObject(const CmObject* object);
  char separator() const { return '/'; }

  // Stores the path held in a host's file-location record of `size` bytes.
  bool setFromFileSpec(const uint8_t* record, int32_t size);
  // True when the bytes hold a file-location record whose full-path text ends inside them.
  static bool looksLikeFileSpec(const uint8_t* bytes, int32_t size);

 protected:
  char* text = nullptr;
  intptr_t tag = 0;

 private:
  bool ensureBuffer();
  int32_t lastSeparator() const;
};

class VstUrlPath : public VstPath {
 public:
  explicit VstUrlPath(const char* url = nullptr);
  bool setPath(const char* newText) override { return storeText(newText); }
  bool isUrl() const override { return true; }
};

// Replaces leading blanks and every character a file name cannot hold by '_';
// true when something was replaced.
bool makeLegalFileName(char* text);
