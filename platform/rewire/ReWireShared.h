// The bridge's named objects: shared-memory sections and auto-reset events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::rewire {

// Derived names are built in 200 bytes on the other side, so a base name holds at most 188
// characters; it may not hold '/', which would leave the shared-memory namespace.
bool isValidIpcName(const std::string& name);

// One named section, mapped whole.
class SharedSection {
 public:
  SharedSection() = default;
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;
  ~SharedSection() { close(); }

  // Made new with mode 0600; one that a dead run of this user left behind is made again.
  bool create(const std::string& name, size_t size);
  // Only a section of this user, mapped at the size it has.
  bool open(const std::string& name);
  void close();

  void* data() const { return view; }
  size_t size() const { return length; }

 private:
  void* view = nullptr;
  size_t length = 0;
  std::string owned;  // the name to unlink at close, when this side made it
};

// An auto-reset event over a named semaphore: set posts only while the count is 0.
class NamedEvent {
 public:
  NamedEvent() = default;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  ~NamedEvent() { close(); }

  bool create(const std::string& name);
  bool open(const std::string& name);
  void close();
  bool isOpen() const { return handle != nullptr; }

  enum class Result { kSet, kTimedOut, kFailed };

  void set();
  void reset();
  // A negative time waits without end.
  Result wait(int32_t milliseconds);

 private:
  void* handle = nullptr;
  std::string owned;
};

}  // namespace plat::rewire