// URLs: parsing, printing, escaping, the path kept in step, and their archive and attribute forms.
#include "framework/runtime/FUrl.h"

#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrlHandler.h"
#include "platform/system/HexDigit.h"

// Version 1 archives carry user and password.
CM_DEFINE_CLASS_VERSION(FUrl, FPath, 1)

namespace {

// The result points at the IUrl part of the object, not at its FPath start, so a caller that asked
// for IID_IUrl can use it as one. Null when memory runs out.
IUnknown* createUrlInterface() {
  auto* url = new (std::nothrow) FUrl("");
  return url ? static_cast<IUrl*>(url) : nullptr;
}

void registerUrlCreator() { registerUidCreator(IID_IUrl, &createUrlInterface); }

// Nothing reads this flag; it exists so that its initializer queues the creator during static
// initialization.
[[maybe_unused]] const bool creatorQueued = addDeferredRegistration(&registerUrlCreator);

CmCharString trimmed(const char* text) {
  CmCharString out(text ? text : "");
  out.trim();
  return out;
}


bool isUnreserved(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminator of its list, so without the second test a zero byte would
  // count as unreserved.
  return std::strchr("-./&+=?_~", c) != nullptr && c != 0;
}

// Leading decimal digits as a port; a value no port can have counts as none given.
uint32_t portFromText(const char* text) {
  uint32_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint32_t>(*p - '0');
    // Tested after each digit, so the value never passes 655359 and cannot wrap. "8080abc" gives
    // 8080, "70000" gives 0, and so does a text with no leading digit.
    if (value > 65535) return 0;
  }
  return value;
}

// protocol "://" host [":" port]: how the text form and the folder text both begin.
void setOrigin(CmStr& out, const CmStr& protocol, const CmStr& host, uint32_t port) {
  out = protocol;
  out.append("://");
  out.appendString(host);
  if (port != 0) {
    CmStr number;
    number.printf(":%u", static_cast<unsigned>(static_cast<uint16_t>(port)));
    out.appendString(number);
  }
}

bool hasDrivePrefix(const char* text) {
  const char c = text[0];
  // An empty text fails the letter test, so text[1] is never read beyond the terminator.
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && text[1] == ':';
}

}  // namespace

// '%' is not unreserved, so escaping twice changes the text again: "a b" becomes "a%20b", and a
// second call makes it "a%2520b".
void urlEscape(CmStr& text) {
  static const char kDigits[] = "0123456789abcdef";
  CmStr out;
  for (const char* p = text.text(); *p; ++p) {
    // Unsigned, because a negative char would make `c >> 4` a negative index. Byte 0xE9 gives
    // digits 14 and 9, hence "%e9".
    const auto c = static_cast<unsigned char>(*p);
    if (isUnreserved(c)) {
      out.append(p, 1);
    } else {
      const char escaped[3] = {'%', kDigits[c >> 4], kDigits[c & 15]};
      out.append(escaped, 3);
    }
  }
  out.trim();
  text = out;
}

void urlUnescape(CmStr& text) {
  CmStr out;
  const char* p = text.text();
  while (*p) {
    if (p[0] == '%') {
      const int high = hexDigitValue(p[1]);
      // The second digit is read only after a valid first one, so a "%" at the end of the text
      // never leads past the terminator. "%41" gives 4 * 16 + 1 = 65, the letter A.
      const int low = high >= 0 ? hexDigitValue(p[2]) : -1;
      const char byte = static_cast<char>(high * 16 + low);
      if (low >= 0 && byte != 0) {
        out.append(&byte, 1);
        p += 3;
        continue;
      }
    }
    out.append(p, 1);
    ++p;
  }
  text = out;
}

FUrl::FUrl(const char* textForm) : FPath(kFolder) { parse(textForm); }

// Port 0 stays 0 here: no default is looked up, unlike in the constructor without a port. User and
// password are not trimmed.
FUrl::FUrl(const char* protocolText, const char* hostText, uint16_t portValue, const char* fileText,
           const char* userText, const char* passwordText)
    : FPath(kFolder),
      protocol(protocolText ? protocolText : ""),
      host(trimmed(hostText)),
      port(portValue),
      file(trimmed(fileText)),
      user(userText ? userText : ""),
      password(passwordText ? passwordText : "") {
  updatePath();
}

FUrl::FUrl(const char* protocolText, const char* hostText, const char* fileText)
    : FPath(kFolder), protocol(protocolText ? protocolText : ""), host(trimmed(hostText)), file(trimmed(fileText)) {
  setDefaultPort();
  updatePath();
}

FUrl::FUrl(const FUrl& other)
    : FPath(other),
      IUrl(),
      protocol(other.protocol),
      host(other.host),
      port(other.port),
      file(other.file),
      user(other.user),
      password(other.password) {
  // The handler is not shared, since it points back to the URL it was made for without counting
  // it. The new one is not opened, and stays null if none can be made.
  if (other.handler) getHandler();
}

FUrl& FUrl::operator=(const FUrl& other) {
  // Without this test a self-assignment would drop the handler and then find none to replace it
  // with.
  if (this == &other) return *this;
  folder = other.folder;
  name = other.name;
  kind = other.kind;
  protocol = other.protocol;
  host = other.host;
  port = other.port;
  file = other.file;
  user = other.user;
  password = other.password;
  // The old handler was made for the old URL.
  dropHandler();
  if (other.handler) getHandler();
  return *this;
}

FUrl::~FUrl() { dropHandler(); }

// getHandler makes a handler only while the pointer is null, so whatever invalidates the old one
// has to come through here first.
void FUrl::dropHandler() { cmRelease(handler); }

// The reference is added before the pointer goes out, as COM requires. Other interfaces, and a
// null `object`, are left to FPath.
HRESULT FUrl::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IUrl)) {
    addRef();
    *object = static_cast<IUrl*>(this);
    return S_OK;
  }
  return FPath::queryInterface(iid, object);
}

// Folder text, name and kind are not compared, since updatePath derives them from the parts. URLs
// with the same text but different users are unequal, because the text form shows no user.
bool FUrl::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("FUrl")) return false;
  const auto& o = *static_cast<const FUrl*>(other);
  return protocol.compareString(o.protocol) == 0 && host.compareString(o.host) == 0 &&
         file.compareString(o.file) == 0 && user.compareString(o.user) == 0 &&
         password.compareString(o.password) == 0 && getPort() == o.getPort();
}

// The port is left alone, so a URL with port 80 keeps it under the new protocol. The comparison is
// case-sensitive: going from "http" to "HTTP" drops the handler too.
void FUrl::setProtocol(const char* text) {
  CmCharString next(text ? text : "");
  if (next.compareString(protocol, kCmCaseSensitive) != 0) dropHandler();
  protocol = next;
  updatePath();
}

// The handler survives a new host; the HTTP handler depends on this when it redirects its own URL.
void FUrl::setHost(const char* text) {
  host = trimmed(text);
  updatePath();
}

void FUrl::setPort(uint16_t value) {
  port = value;
  updatePath();
}

void FUrl::setFile(const char* text, bool escape) {
  file = text ? text : "";
  if (escape) urlEscape(file);
  updatePath();
}

// Only the number changes here. The folder text still shows the old port until updatePath runs,
// which both callers in this file do next.
bool FUrl::setDefaultPort() {
  uint16_t found = 0;
  if (!FUrlHandler::findDefaultPort(protocol.text(), found)) return false;
  port = found;
  return true;
}

bool FUrl::getText(CmStr& out) const {
  setOrigin(out, protocol, host, port);
  if (!file.isEmpty()) {
    out.append("/");
    out.appendString(file);
  } else if (!host.isEmpty()) {
    out.append("/");
  }
  return !out.isEmpty();
}

CmCharString FUrl::text() const {
  CmCharString out;
  getText(out);
  return out;
}

void FUrl::parse(const char* textForm) {
  CmCharString work(textForm ? textForm : "");
  work.trim();

  const int32_t scheme = work.find("://", -1, kCmCaseSensitive);
  if (scheme >= 0) {
    CmCharString next(work.text(), scheme);
    if (next.compareString(protocol, kCmCaseSensitive) != 0) dropHandler();
    protocol = next;
    work.remove(0, scheme + 3);
  }

  // Parts an earlier text set must not survive into this one.
  file = "";
  user = "";
  password = "";
  port = 0;

  // The file part goes first, so an '@' or ':' inside it is not taken for user data or a port:
  // "h/a@b:1" has host "h" and file "a@b:1".
  const int32_t slash = work.findChar('/', kCmCaseSensitive);
  if (slash >= 0 && slash < work.length()) {
    file = work.text() + slash + 1;
    work.remove(slash);
  }

  const int32_t at = work.findChar('@', kCmCaseSensitive);
  if (at >= 0 && at < work.length()) {
    CmCharString userInfo(work.text(), at);
    work.remove(0, at + 1);
    const int32_t colon = userInfo.findChar(':', kCmCaseSensitive);
    if (colon >= 0 && colon < userInfo.length()) {
      user = CmCharString(userInfo.text(), colon);
      password = userInfo.text() + colon + 1;
    }
  }

  bool portGiven = false;
  const int32_t colon = work.findChar(':', kCmCaseSensitive);
  if (colon >= 0 && colon < work.length()) {
    port = portFromText(work.text() + colon + 1);
    work.remove(colon);
    portGiven = true;
  }

  host = work;
  if (!portGiven) setDefaultPort();
  updatePath();
}

void FUrl::updatePath() {
  setOrigin(folder, protocol, host, port);
  kind = kFolder;
  if (file.isEmpty()) {
    name = "";
    return;
  }
  // The trailing '/' is removed from a copy only: in `file` it is the sole mark of a folder, and
  // later calls need it.
  CmCharString leaf(file);
  if (lastCharOf(leaf) == '/') {
    leaf.remove(leaf.length() - 1);
  } else {
    kind = kFile;
  }
  const int32_t cut = leaf.findLastChar('/', kCmCaseSensitive);
  if (cut >= 0 && cut < leaf.length()) {
    folder.append("/");
    folder.append(leaf.text(), cut);
    leaf.remove(0, cut + 1);
  }
  name = leaf;
}

// The closing '/' is what makes updatePath see a folder. From "a", the folder child "b" gives
// "a/b/"; from an empty file part no leading '/' is added.
void FUrl::descend(const char* childName, uint16_t childKind) {
  if (!file.isEmpty() && lastCharOf(file) != '/') file.append("/");
  file.append(childName ? childName : "");
  if (childKind == kFolder) file.append("/");
  updatePath();
}

// Each step leaves a folder: "a/b/c" becomes "a/b/", then "a/", then empty; the next call returns
// false.
bool FUrl::ascend() {
  kind = kFolder;
  if (file.isEmpty()) return false;
  // Without this the search below would find the closing '/' itself, and "a/b/" would never get
  // shorter.
  if (lastCharOf(file) == '/') file.remove(file.length() - 1);
  const int32_t cut = file.findLastChar('/', kCmCaseSensitive);
  if (cut >= 0 && cut < file.length()) {
    file.remove(cut + 1);
  } else {
    file = "";
  }
  updatePath();
  return true;
}

bool FUrl::isRoot() const { return file.isEmpty(); }

bool FUrl::getPath(CmStr& out) const { return getText(out); }

HRESULT FUrl::ipGetPath(char* buffer) {
  if (!buffer) return E_INVALIDARG;
  CmStr out;
  getText(out);
  // The length excludes the terminator, so a text of exactly kPathBufferSize characters is already
  // one too long.
  if (out.length() >= IPath::kPathBufferSize) {
    buffer[0] = 0;
    return S_FALSE;
  }
  std::memcpy(buffer, out.text(), static_cast<size_t>(out.length()) + 1);
  return S_OK;
}

// A failure is not remembered, so a later call can succeed once the protocol has been registered.
bool FUrl::getHandler() {
  if (handler) return true;
  handler = FUrlHandler::createFor(*this);
  return handler != nullptr;
}

FNPath* FUrl::createNativePath() const {
  if (protocol.compare("file") != 0 || file.isEmpty()) return nullptr;
  CmStr native(file);
  // Unescaping comes before the separators are normalized, so an escaped backslash "%5c" is
  // treated like a typed one. "home/a%20b" ends as "/home/a b", while "C:/a" gets no leading '/'.
  urlUnescape(native);
  // Stored and typed URLs come from Windows: the separators may be either kind. A file part
  // without a drive names a path from the root, whose leading '/' the text form took away.
  FPath::normalizeSeparators(native);
  if (!hasDrivePrefix(native.text()) && native.text()[0] != '/') native.insert(0, "/");
  return new (std::nothrow) FNPath(native.text(), kFile);
}

FUrl* FUrl::createFromNativePath(const FPath& path) {
  CmStr native;
  path.getPath(native);
  FPath::normalizeSeparators(native);
  CmStr fileText;
  // The text form puts the '/' between host and file part itself.
  for (const char* p = native.text()[0] == '/' ? native.text() + 1 : native.text(); *p; ++p) {
    if (*p == '%') fileText.append("%25");
    else fileText.append(p, 1);
  }
  auto* url = new (std::nothrow) FUrl("file", "", 0, nullptr, nullptr, nullptr);
  // The constructor would trim the file part, and a native name may begin or end with a space. No
  // escaping here, or each "%25" would become "%2525".
  if (url) url->setFile(fileText.text(), false);
  return url;
}

bool FUrl::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  if (!s) return false;
  // loadFromArchive reads the fields in exactly this order. The empty text keeps the password's
  // place in the record.
  return protocol.writeTo(*s) && host.writeTo(*s) && s->writeUInt16(getPort()) && file.writeTo(*s) &&
         user.writeTo(*s) && CmCharString().writeTo(*s);
}

bool FUrl::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  if (!s) return false;
  dropHandler();
  uint16_t portValue = 0;
  protocol.readFrom(*s);
  host.readFrom(*s);
  s->readUInt16(portValue);
  port = portValue;
  bool result = file.readFrom(*s);
  // Version 0 records end after the file part, so both are cleared first; otherwise values from
  // before the load would remain.
  user = "";
  password = "";
  if (archive.getVersion() >= 1) {
    user.readFrom(*s);
    result = password.readFrom(*s);
  }
  updatePath();
  return result;
}

bool FUrl::storeAttributes(FAttributes& attributes) const {
  attributes.setString("Protocol", protocol.text());
  attributes.setString("Host", host.text());
  // Written even when 0, because loading leaves the port alone if the key is missing.
  attributes.setInt64("Port", getPort());
  if (!file.isEmpty()) attributes.setString("File", file.text());
  if (!user.isEmpty()) attributes.setString("User", user.text());
  return true;
}

bool FUrl::loadAttributes(FAttributes& attributes) {
  auto textOf = [&](const char* key) {
    const char* value = attributes.getString(key);
    return CmCharString(value ? value : "");
  };
  CmCharString nextProtocol = textOf("Protocol");
  // Compared before the assignment below, which would make both texts equal and keep a handler of
  // the old protocol.
  if (nextProtocol.compareString(protocol, kCmCaseSensitive) != 0) dropHandler();
  protocol = nextProtocol;
  host = textOf("Host");
  file = textOf("File");
  user = textOf("User");
  password = textOf("Password");
  uint16_t portValue = 0;
  if (attributes.queryUInt16("Port", portValue)) port = portValue;
  updatePath();
  return true;
}

HRESULT FUrl::setText(const char* textForm) {
  parse(textForm);
  return S_OK;
}

HRESULT FUrl::getText(char* buffer) {
  if (!buffer) return E_INVALIDARG;
  CmStr out;
  getText(out);
  // At most 1023 characters fit, since the terminator takes the last place.
  if (out.length() >= kTextBufferSize) {
    buffer[0] = 0;
    return S_FALSE;
  }
  std::memcpy(buffer, out.text(), static_cast<size_t>(out.length()) + 1);
  return S_OK;
}

// A port out of range counts as none given; a plain cast would turn 70000 into 4464. The
// assignment also drops the old handler, and as the temporary has none, no new one is made.
HRESULT FUrl::setParts(const char* protocolText, const char* hostText, int32_t portValue, const char* fileText) {
  const uint16_t validPort = portValue >= 0 && portValue <= 65535 ? static_cast<uint16_t>(portValue) : 0;
  *this = FUrl(protocolText, hostText, validPort, fileText, nullptr, nullptr);
  return S_OK;
}

// The result is cleared before anything can fail. S_FALSE means that no handler exists or that it
// could not open.
HRESULT FUrl::openStream(IByteStream** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!getHandler() || !handler->open()) return S_FALSE;
  if (FStream* s = handler->getStream()) {
    // This reference passes to the caller with the interface, so the stream outlives the handler
    // and the URL if need be.
    s->addRef();
    *out = s->asByteStream();
  }
  return S_OK;
}
