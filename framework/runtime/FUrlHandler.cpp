// The protocol registry, the handler base and the handler of "file" URLs.
#include "framework/runtime/FUrlHandler.h"

#include <atomic>
#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FLock.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/FUrlHttpHandler.h"
#include "framework/runtime/NUrlMsgHandler.h"

// Maps protocol names to handler creators and opens "file" URLs through the global file system.
// Start-up hooks append one entry each to a locked list; lookups walk it from the front and copy
// the match out, so a creator runs with the lock released. createFor hands the URL to the creator
// it finds. The file handler made that way turns its URL into a native path on open, and holds the
// stream until close or destruction.
CM_DEFINE_CLASS(UrlMetaHandler, CmObject)
CM_DEFINE_ABSTRACT_CLASS(FUrlHandler, CmObject)
CM_DEFINE_CLASS(FUrlFileHandler, FUrlHandler)

namespace {

// Built on first use, so a hook that runs during another library's start-up finds it.
struct ProtocolRegistry {
  FLock lock{"FLock"};
  CmLinkedList entries;
};

// The language builds a function-local static exactly once, even if several threads make the first
// call together.
ProtocolRegistry& registry() {
  static ProtocolRegistry instance;
  return instance;
}

// The first entry for the protocol, copied out under the lock so the caller never holds it
// while a creator runs.
bool findEntry(const char* protocol, UrlMetaHandler& out) {
  ProtocolRegistry& r = registry();
  FScopedLock hold(r.lock);
  // Declared after the lock holder and so destroyed before it: the iterator is gone by the time
  // another thread may change the list.
  CmAutoDelete<CmIterator> it(r.entries.newIterator());
  if (!it.get()) return false;
  while (!it->done()) {
    auto* entry = static_cast<UrlMetaHandler*>(it->next());
    if (entry && entry->protocol.compare(protocol) == 0) {
      out.protocol = entry->protocol;
      out.defaultPort = entry->defaultPort;
      out.creator = entry->creator;
      return true;
    }
  }
  return false;
}

bool registerOnce(std::atomic<bool>& done, const char* protocol, uint16_t port, FUrlHandlerCreator creator) {
  // The exchange lets exactly one caller see false, so two threads running the same hook add one
  // entry, not two.
  if (done.exchange(true)) return true;
  return FUrlHandler::registerProtocol(protocol, port, creator);
}

// These flags are constant-initialized, so they are ready before the hooks below, or a hook run
// from another file's start-up code, can touch them.
std::atomic<bool> fileRegistered{false};
std::atomic<bool> httpRegistered{false};
std::atomic<bool> httpsRegistered{false};
std::atomic<bool> stmpRegistered{false};

// Table order; none waits for another.
FInitializer fileHook(&FUrlHandler::registerFileProtocol, "FUrlFileHandler");
FInitializer httpHook(&FUrlHandler::registerHttpProtocol, "FUrlHttpHandler");
FInitializer httpsHook(&FUrlHandler::registerHttpsProtocol, "FUrlHttpsHandler");
FInitializer stmpHook(&FUrlHandler::registerStmpProtocol, "NUrlMsgHandler");

}  // namespace

// The added reference balances the release in the destructor. The error text is not copied.
FUrlHandler::FUrlHandler(const FUrlHandler& other) : CmObject(other), url(other.url), stream(other.stream) {
  if (stream) stream->addRef();
}

FUrlHandler::~FUrlHandler() { cmRelease(stream); }

bool FUrlHandler::registerProtocol(const char* protocol, uint16_t defaultPort, FUrlHandlerCreator creator) {
  ProtocolRegistry& r = registry();
  FScopedLock hold(r.lock);
  // Set before the first append, so the list gives back its entries' references. An entry it
  // failed to take still belongs to this function, which releases it.
  r.entries.setOwnership(kCmOwned);
  auto* entry = new (std::nothrow) UrlMetaHandler(protocol, defaultPort, creator);
  if (entry && !r.entries.append(entry)) entry->release();
  return true;
}

bool FUrlHandler::findDefaultPort(const char* protocol, uint16_t& port) {
  UrlMetaHandler entry;
  if (!findEntry(protocol, entry)) return false;
  port = entry.defaultPort;
  return true;
}

FUrlHandler* FUrlHandler::createFor(FUrl& forUrl) {
  UrlMetaHandler entry;
  // An entry may have a default port but no creator; such a protocol yields no handler.
  if (!findEntry(forUrl.getProtocol().text(), entry) || !entry.creator) return nullptr;
  return entry.creator(forUrl);
}

int32_t FUrlHandler::countProtocols() {
  ProtocolRegistry& r = registry();
  FScopedLock hold(r.lock);
  return r.entries.count();
}

bool FUrlHandler::registerFileProtocol() {
  return registerOnce(fileRegistered, "file", 0, &FUrlFileHandler::create);
}
bool FUrlHandler::registerHttpProtocol() {
  return registerOnce(httpRegistered, "http", 80, &FUrlHttpHandler::create);
}
bool FUrlHandler::registerHttpsProtocol() {
  return registerOnce(httpsRegistered, "https", 443, &FUrlHttpsHandler::create);
}
bool FUrlHandler::registerStmpProtocol() {
  return registerOnce(stmpRegistered, "stmp", 6991, &NUrlMsgHandler::create);
}

FUrlHandler* FUrlFileHandler::create(FUrl& forUrl) { return new (std::nothrow) FUrlFileHandler(&forUrl); }

bool FUrlFileHandler::open() {
  if (stream) return true;
  setErrorText(nullptr);
  FNFileSystem* fileSystem = FNFileSystem::instance();
  // Holds the reference createNativePath hands over, so every return below gives it back. The path
  // is null for another protocol or an empty file part.
  CmRef<FNPath> path(url ? url->createNativePath() : nullptr);
  if (!fileSystem || !path) {
    setErrorText("The URL names no local file.");
    return false;
  }
  int32_t error = 0;
  FStream* opened = fileSystem->openStream(*path, FFileSystem::kRead | FFileSystem::kShareRead, &error);
  if (!opened) {
    setErrorText("The file could not be opened.");
    return false;
  }
  stream = opened;
  // Read once; getSize keeps this number even if the file grows later.
  size = fileSystem->getStreamSize(opened);
  return true;
}

bool FUrlFileHandler::close() {
  if (!stream) return false;
  FNFileSystem* fileSystem = FNFileSystem::instance();
  // The file system gives back the handler's reference when it closes the stream.
  if (!fileSystem || !fileSystem->closeStream(stream)) return false;
  // Cleared without a release, since that reference is already gone; the destructor would
  // otherwise give it back twice.
  stream = nullptr;
  return true;
}
