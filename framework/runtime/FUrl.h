// FUrl: a URL that is also a path (protocol, host, port, file, user and password kept in
// step with the inherited folder text and leaf name), its COM-style face IUrl, and the
// escaping helpers of file parts.
//
// Sections: IUrl; FUrl (construction, parts, text form, path operations, handler,
// persistence); free helpers.
//
// Not thread-safe: a URL is used by one thread at a time. The handler registry it asks is.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FPath.h"

class FUrlHandler;
class FNPath;
class IByteStream;

// Results: 0 done, 1 not done, E_INVALIDARG for a missing argument.
struct IUrl : public IUnknown {
  // Buffers handed to getText hold at least this many characters, terminator included.
  static constexpr int32_t kTextBufferSize = 1024;

  // Parses the text (null is the empty text); always 0.
  virtual HRESULT setText(const char* text) = 0;
  // The text form; a text that does not fit kTextBufferSize is refused (1, empty buffer)
  // rather than cut, so no caller goes on with a different URL.
  virtual HRESULT getText(char* buffer) = 0;
  // Becomes the URL of these four parts, without user and password; always 0.
  virtual HRESULT setParts(const char* protocol, const char* host, int32_t port, const char* file) = 0;
  // Opens the URL through its handler. On 0 the caller owns one reference to the stream, which
  // may be null when the handler has none.
  virtual HRESULT openStream(IByteStream** stream) = 0;

 protected:
  ~IUrl() = default;
};

class FUrl : public FPath, public IUrl {
 public:
  CM_DECLARE_CLASS(FUrl, FPath)

  FUrl() : FUrl(static_cast<const char*>(nullptr)) {}
  explicit FUrl(const char* text);
  // Null texts give empty parts; host and file are trimmed of surrounding white space.
  FUrl(const char* protocol, const char* host, uint16_t port, const char* file, const char* user,
       const char* password);
  // The port is the protocol's registered default (0 for an unregistered protocol).
  FUrl(const char* protocol, const char* host, const char* file);
  // The copy gets its own handler when the source has one.
  FUrl(const FUrl& other);
  FUrl& operator=(const FUrl& other);
  ~FUrl() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  // Protocol, host, file, user and password under the default compare mode, and the port.
  bool isEqual(const CmObject* other) const override;

  // The password is never written: an empty text stands in its place.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  // "Protocol", "Host", "Port", and "File" and "User" when not empty; never "Password".
  bool storeAttributes(FAttributes& attributes) const override;
  // Missing texts read as empty; a missing "Port" leaves the port alone. Always true.
  bool loadAttributes(FAttributes& attributes) override;

  // --- Parts; each change rebuilds the path part ---------------------------
  const CmCharString& getProtocol() const { return protocol; }
  const CmCharString& getHost() const { return host; }
  uint16_t getPort() const { return static_cast<uint16_t>(port); }
  const CmCharString& getFile() const { return file; }
  const CmCharString& getUser() const { return user; }
  // Kept in memory only.
  const CmCharString& getPassword() const { return password; }

  // A changed protocol drops the handler: it was made for the old one.
  void setProtocol(const char* text);
  void setHost(const char* text);
  void setPort(uint16_t value);
  // With `escape` the text is escaped first (urlEscape).
  void setFile(const char* text, bool escape);
  void setUser(const char* text) { user = text ? text : ""; }
  void setPassword(const char* text) { password = text ? text : ""; }
  // The registered default port of the protocol; false (port unchanged) when unregistered.
  bool setDefaultPort();

  // --- Text form -----------------------------------------------------------
  // protocol "://" host [":" port] then "/" file, or "/" alone when only the host is there.
  // User and password never appear. True when the text is not empty.
  bool getText(CmStr& out) const;
  CmCharString text() const;
  // Replaces every part but the protocol, which stays when the text has no "://".
  void parse(const char* text);

  // --- Path operations -------------------------------------------------------
  void descend(const char* childName, uint16_t childKind) override;
  bool ascend() override;
  bool isRoot() const override;
  bool getPath(CmStr& out) const override;
  // The path interface's buffers are path-sized; a longer URL is refused there.
  HRESULT ipGetPath(char* buffer) override;

  // --- Handler ---------------------------------------------------------------
  // Finds (once) the handler of the first registry entry for the protocol.
  bool getHandler();
  FUrlHandler* handlerObject() const { return handler; }
  // The native path a "file" URL names (file part unescaped; a Windows drive prefix is kept as
  // text), with one reference for the caller; null for other protocols or an empty file part.
  FNPath* createNativePath() const;
  // The "file" URL of a native path (backslashes become '/'; only '%' is escaped, so
  // createNativePath gives the same path back), with one reference for the caller.
  static FUrl* createFromNativePath(const FPath& path);

  // IUrl.
  HRESULT setText(const char* text) override;
  HRESULT getText(char* buffer) override;
  HRESULT setParts(const char* protocol, const char* host, int32_t port, const char* file) override;
  HRESULT openStream(IByteStream** stream) override;

 protected:
  // Folder text, leaf name and kind from protocol, host, port and file.
  void updatePath();

 private:
  void dropHandler();

  FUrlHandler* handler = nullptr;
  CmCharString protocol;
  CmCharString host;
  uint32_t port = 0;  // a 16-bit value; 0 = none given
  CmCharString file;
  CmCharString user;
  CmCharString password;
};

// In place. Every byte but ASCII letters, digits and - . / & + = ? _ ~ becomes "%" and two
// lower-case hex digits; then surrounding white space is trimmed.
void urlEscape(CmStr& text);
// In place, one left-to-right pass: "%" and two hex digits become their byte, and a "%" so
// produced is not read again. A "%" without two hex digits, and "%00" (which would cut the
// text short), stay as they are.
void urlUnescape(CmStr& text);
