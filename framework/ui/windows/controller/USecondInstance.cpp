#include "framework/ui/windows/controller/USecondInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/Window.h"

namespace {

// How long a later start may take to say what it has to say, and to get through at all.
constexpr int kReadDeadlineMs = 1000;

std::mutex textLock;
std::map<uint16_t, std::string> texts;
uint16_t lastNumber = 0;

// Numbers run 1..65535 like the low word of a message parameter; 0 stays "none".
uint16_t storeText(std::string text) {
  std::lock_guard<std::mutex> lock(textLock);
  if (texts.size() >= 0xFFFF) return 0;
  do {
    ++lastNumber;
  } while (lastNumber == 0 || texts.count(lastNumber));
  texts.emplace(lastNumber, std::move(text));
  return lastNumber;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int newSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// True when a start listens there; it got the command line unless its queue stayed full (a start
// that takes no more is still there, and this one must not wait for it for long).
bool handTo(const sockaddr_un& address, const std::string& commandLine, int& connectError) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    connectError = errno;
    return false;
  }
  // A full queue clears as the first start takes connections; give it a second.
  int result = -1;
  for (int waited = 0; (result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
                       errno == EAGAIN && waited < kReadDeadlineMs;
       waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (result != 0) {
    connectError = errno;
    ::close(fd);
    return connectError == EAGAIN;
  }
  // An empty command line says nothing: the connection alone tells the first start is there.
  // One byte past the limit tells the first start the text is too long; more is never read.
  if (!commandLine.empty()) writeAll(fd, commandLine.substr(0, USecondInstance::kMaxText + 1));
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
  return true;
}

bool peerIsThisUser(int connection) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::geteuid();
}

size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string USecondInstance::socketPath(const char* applicationName, const std::string& stateFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && runtime[0] == '/' ? runtime : stateFolder;
  if (folder.empty()) return {};
  std::string name = applicationName && applicationName[0] ? applicationName : "Application";
  if (name.size() > 64) name.resize(64);
  for (char& c : name) {
    if (std::strchr("\\*?/:<>|\" ", c) || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string path = folder + "/" + name + ".instance";
  sockaddr_un probe{};
  return path.size() < sizeof probe.sun_path ? path : std::string();
}

USecondInstance::Claim USecondInstance::claim(const std::string& path, const std::string& commandLine) {
  sockaddr_un address{};
  if (listenFd >= 0 || !fillAddress(path, address)) return Claim::kUnavailable;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int connectError = 0;
    if (handTo(address, commandLine, connectError)) return Claim::kHandedOver;
    // Nobody answers: a socket file left behind by a start that ended without removing it.
    struct stat info{};
    if (connectError == ECONNREFUSED && ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      ::unlink(path.c_str());
    } else if (connectError != ENOENT && connectError != ECONNREFUSED) {
      return Claim::kUnavailable;
    }
    const int fd = newSocket();
    if (fd < 0) return Claim::kUnavailable;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // Only this user may talk to us; the peer is checked on every connection as well.
      if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return Claim::kUnavailable;
      }
      listenFd = fd;
      boundPath = path;
      return Claim::kFirst;
    }
    const int bindError = errno;
    ::close(fd);
    // Another start bound the path meanwhile: try handing over to it once more.
    if (bindError != EADDRINUSE) return Claim::kUnavailable;
  }
  return Claim::kUnavailable;
}

bool USecondInstance::start(plat::ui::Hwnd frame) {
  if (listenFd < 0 || listener.joinable()) return false;
  wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) return false;
  listener = std::thread([this, frame] { listenLoop(frame); });
  return true;
}

void USecondInstance::stop() {
  if (listener.joinable()) {
    const uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof one);
    listener.join();
  }
  if (wakeFd >= 0) ::close(wakeFd);
  wakeFd = -1;
  if (listenFd >= 0) {
    ::close(listenFd);
    ::unlink(boundPath.c_str());
  }
  listenFd = -1;
  boundPath.clear();
}

void USecondInstance::listenLoop(plat::ui::Hwnd frame) {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serve(connection, frame);
    ::close(connection);
    handled.fetch_add(1);
  }
}

void USecondInstance::serve(int connection, plat::ui::Hwnd frame) {
  if (!peerIsThisUser(connection)) return;
  // One byte past the limit is enough to know the text is too long.
  char buffer[kMaxText + 1];
  size_t size = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadDeadlineMs);
  while (size < sizeof buffer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fds[2] = {{connection, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (left.count() <= 0 || ::poll(fds, 2, static_cast<int>(left.count())) <= 0 || fds[1].revents) return;
    const ssize_t n = ::recv(connection, buffer + size, sizeof buffer - size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  if (size == 0 || !isAcceptableText(buffer, size)) return;
  const uint16_t number = storeText(std::string(buffer, size));
  if (number && !plat::ui::postMessage(frame, kHandOverMessage, number, 0)) takeText(number);
}

std::string USecondInstance::takeText(uintptr_t number) {
  std::lock_guard<std::mutex> lock(textLock);
  const auto it = texts.find(static_cast<uint16_t>(number & 0xFFFF));
  if (it == texts.end()) return {};
  std::string text = std::move(it->second);
  texts.erase(it);
  return text;
}

bool USecondInstance::isAcceptableText(const char* bytes, size_t size) {
  if (size > kMaxText) return false;
  for (size_t i = 0; i < size;) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\t') || lead == 0x7F) return false;
      ++i;
      continue;
    }
    const size_t length = utf8Length(lead);
    if (length == 0 || i + length > size) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F)) {
      return false;
    }
    i += length;
  }
  return true;
}
