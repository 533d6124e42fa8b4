// FUrlHandler: the object that opens a URL of one protocol; UrlMetaHandler, one entry of the
// process-wide protocol registry; FUrlFileHandler, the handler of "file" URLs.
//
// The registry is filled by start-up hooks and read from any thread; it has its own lock.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FUrl;
class FUrlHandler;
class FStream;

// Makes a new handler for the URL (one reference for the caller), or null.
using FUrlHandlerCreator = FUrlHandler* (*)(FUrl& url);

class UrlMetaHandler : public CmObject {
 public:
  CM_DECLARE_CLASS(UrlMetaHandler, CmObject)

  UrlMetaHandler() = default;
  UrlMetaHandler(const char* protocol, uint16_t defaultPort, FUrlHandlerCreator creator)
      : protocol(protocol ? protocol : ""), defaultPort(defaultPort), creator(creator) {}
  UrlMetaHandler(const UrlMetaHandler& other) = default;

  CmCharString protocol;
  uint16_t defaultPort = 0;
  FUrlHandlerCreator creator = nullptr;
};

class FUrlHandler : public CmObject {
 public:
  CM_DECLARE_ABSTRACT_CLASS(FUrlHandler, CmObject)

  // The URL owns the handler and outlives it; it is not counted.
  explicit FUrlHandler(FUrl* url) : url(url) {}
  // Shares the stream, with a reference of its own.
  FUrlHandler(const FUrlHandler& other);
  FUrlHandler& operator=(const FUrlHandler&) = delete;
  // Gives back the reference to the stream; the stream itself closes with its last holder.
  ~FUrlHandler() override;

  virtual bool open() = 0;
  virtual bool close() = 0;
  // Makes a blocked read on the stream return; nothing to do for most protocols.
  virtual void abort() {}
  virtual FStream* getStream() const { return stream; }
  virtual int64_t getSize() const { return 0; }
  // Why the last open failed, in words for a log or a message; empty after a success.
  virtual const char* getErrorText() const { return errorText.text(); }

  FUrl* getUrl() const { return url; }

  // Appends an entry; duplicates are allowed, and the first entry of a protocol wins every
  // lookup. Always true.
  static bool registerProtocol(const char* protocol, uint16_t defaultPort, FUrlHandlerCreator creator);
  // The first entry's default port; false when the protocol is not registered.
  static bool findDefaultPort(const char* protocol, uint16_t& port);
  // The first entry's creator called with the URL; null when none is registered or it makes none.
  static FUrlHandler* createFor(FUrl& url);
  static int32_t countProtocols();

  // The start-up hooks that fill the registry, in table order. Each registers once per process,
  // so a process that has no application object may run them itself.
  static bool registerFileProtocol();
  static bool registerHttpProtocol();
  static bool registerHttpsProtocol();
  static bool registerStmpProtocol();

 protected:
  void setErrorText(const char* text) { errorText = text ? text : ""; }

  FUrl* url;
  FStream* stream = nullptr;

 private:
  CmStr errorText;
};

class FUrlFileHandler : public FUrlHandler {
 public:
  CM_DECLARE_CLASS(FUrlFileHandler, FUrlHandler)

  explicit FUrlFileHandler(FUrl* url = nullptr) : FUrlHandler(url) {}
  FUrlFileHandler(const FUrlFileHandler& other) = default;

  // Opens the named file for reading, others may read it too. An open handler answers true
  // at once and keeps its stream, so earlier readers are not cut off.
  bool open() override;
  // Closes through the global file system; false when nothing is open.
  bool close() override;
  // The size found by open; 0 before.
  int64_t getSize() const override { return size; }

  static FUrlHandler* create(FUrl& url);

 private:
  int64_t size = 0;
};
