// BSD-socket implementation of the Winsock-shaped socket layer.
#include "platform/net/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace plat::net {

namespace {

// Shared by the whole process; atomic because startup and cleanup may run on different threads.
std::atomic<int32_t> starts{0};

// The address is already in network byte order and is copied as it is; only the port is converted.
sockaddr_in makeAddress(uint32_t address, uint16_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  out.sin_addr.s_addr = address;
  return out;
}

// Leaves errno alone, so lastError still reports why the wrapped call failed.
int32_t result(int value) { return value < 0 ? SOCKET_ERROR : 0; }

// Shared body of localAddress and peerAddress, which differ only in the system call they pass. On
// failure the port becomes 0 and the address keeps its old value.
int32_t addressOf(int (*query)(int, sockaddr*, socklen_t*), SOCKET socket, uint32_t& address, uint16_t& port) {
  sockaddr_in in{};
  socklen_t length = sizeof(in);
  if (query(socket, reinterpret_cast<sockaddr*>(&in), &length) != 0 || in.sin_family != AF_INET) {
    port = 0;
    return SOCKET_ERROR;
  }
  address = in.sin_addr.s_addr;
  port = ntohs(in.sin_port);
  return 0;
}

}  // namespace

int32_t startup(uint16_t version) {
  // The major version is the low byte, the minor the high one: 0x0101 reads as 1.1 and is
  // accepted, 0x0001 reads as 1.0 and is refused without being counted.
  const uint8_t major = static_cast<uint8_t>(version & 0xFF);
  const uint8_t minor = static_cast<uint8_t>(version >> 8);
  if (major < 1 || (major == 1 && minor < 1)) return SOCKET_ERROR;
  starts.fetch_add(1);
  return 0;
}

int32_t cleanup() {
  int32_t now = starts.load();
  // A failed exchange reloads the count, so zero is tested again before each try. A plain
  // decrement could take the count below zero when two threads clean up at once.
  while (now > 0)
    if (starts.compare_exchange_weak(now, now - 1)) return 0;
  return SOCKET_ERROR;
}

int32_t startCount() { return starts.load(); }

int32_t lastError() { return errno; }
// An expired SO_RCVTIMEO or SO_SNDTIMEO shows up as EAGAIN, just as a non-blocking socket with
// nothing to do does, so the two cases look alike here. ETIMEDOUT also comes from connectTo. Ask
// before another call changes errno.
bool lastErrorWasTimeout() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT; }

SOCKET openSocket(int32_t family, int32_t type, int32_t protocol) {
  // Setting close-on-exec in the same call leaves no moment in which another thread could fork and
  // exec with the descriptor still inheritable.
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? INVALID_SOCKET : fd;
}

int32_t closeSocket(SOCKET socket) { return result(::close(socket)); }

int32_t shutdownBoth(SOCKET socket) { return result(::shutdown(socket, SHUT_RDWR)); }

int32_t setNonBlocking(SOCKET socket, bool nonBlocking) {
  // The current flags are read first so that only O_NONBLOCK changes.
  const int flags = ::fcntl(socket, F_GETFL, 0);
  if (flags < 0) return SOCKET_ERROR;
  return result(::fcntl(socket, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)));
}

int32_t setBroadcast(SOCKET socket, bool enabled) {
  const int value = enabled ? 1 : 0;
  return result(::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)));
}

int32_t setReuseAddress(SOCKET socket, bool enabled) {
  const int value = enabled ? 1 : 0;
  return result(::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)));
}

int32_t setTimeouts(SOCKET socket, int32_t milliseconds) {
  // A zero timeval means no limit, so a negative argument also waits forever.
  timeval tv{};
  if (milliseconds > 0) {
    tv.tv_sec = milliseconds / 1000;
    // The remainder goes in as microseconds: 1500 ms becomes 1 s and 500000 us.
    tv.tv_usec = (milliseconds % 1000) * 1000;
  }
  if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0) return SOCKET_ERROR;
  return result(::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)));
}

int32_t bindTo(SOCKET socket, uint32_t address, uint16_t port) {
  const sockaddr_in in = makeAddress(address, port);
  return result(::bind(socket, reinterpret_cast<const sockaddr*>(&in), sizeof(in)));
}

int32_t listenOn(SOCKET socket, int32_t backlog) { return result(::listen(socket, backlog)); }

SOCKET acceptFrom(SOCKET socket, uint32_t* address, uint16_t* port) {
  sockaddr_in in{};
  socklen_t length = sizeof(in);
  int fd;
  do {
    fd = ::accept4(socket, reinterpret_cast<sockaddr*>(&in), &length, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return INVALID_SOCKET;
  if (address) *address = in.sin_addr.s_addr;
  if (port) *port = ntohs(in.sin_port);
  return fd;
}

int32_t connectTo(SOCKET socket, uint32_t address, uint16_t port, int32_t timeoutMilliseconds) {
  const sockaddr_in in = makeAddress(address, port);
  // Without a positive time-out the connect follows the socket's own blocking mode.
  if (timeoutMilliseconds <= 0) return result(::connect(socket, reinterpret_cast<const sockaddr*>(&in), sizeof(in)));
  // Kept to restore the caller's blocking mode once the attempt is over.
  const int flags = ::fcntl(socket, F_GETFL, 0);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return SOCKET_ERROR;
  int32_t outcome = 0;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&in), sizeof(in)) != 0) {
    if (errno != EINPROGRESS) {
      outcome = SOCKET_ERROR;
    } else if (waitReady(socket, kWritable, timeoutMilliseconds) != 1) {
      // A poll that runs out of time sets no errno, so it is set here for lastErrorWasTimeout to
      // recognise.
      errno = ETIMEDOUT;
      outcome = SOCKET_ERROR;
    } else {
      // Writable only means that the attempt has ended. SO_ERROR tells whether it succeeded, and
      // its value is copied to errno because getsockopt itself returns 0 even when it delivers a
      // connect error.
      int error = 0;
      socklen_t length = sizeof(error);
      if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        if (error != 0) errno = error;
        outcome = SOCKET_ERROR;
      }
    }
  }
  // Restoring the flags may overwrite errno, which must still describe the connect.
  const int saved = errno;
  ::fcntl(socket, F_SETFL, flags);
  errno = saved;
  return outcome;
}

int32_t sendBytes(SOCKET socket, const void* data, int32_t length) {
  if (length <= 0) return 0;
  ssize_t n;
  do {
    // May accept fewer bytes than asked, so a caller that needs all of them sent must loop on the
    // returned count.
    n = ::send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? SOCKET_ERROR : static_cast<int32_t>(n);
}

int32_t receiveBytes(SOCKET socket, void* buffer, int32_t size) {
  // This 0 looks the same as an orderly close, so a caller should pass a positive size.
  if (size <= 0) return 0;
  ssize_t n;
  do {
    n = ::recv(socket, buffer, static_cast<size_t>(size), 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? SOCKET_ERROR : static_cast<int32_t>(n);
}

int32_t sendDatagram(SOCKET socket, const void* data, int32_t length, uint32_t address, uint16_t port) {
  const sockaddr_in in = makeAddress(address, port);
  ssize_t n;
  do {
    // A negative length would turn into a huge size_t, so it is clamped to 0. Unlike sendBytes, a
    // length of 0 still makes the call, since an empty datagram is valid.
    n = ::sendto(socket, data, static_cast<size_t>(std::max(length, 0)), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&in), sizeof(in));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? SOCKET_ERROR : static_cast<int32_t>(n);
}

int32_t receiveDatagram(SOCKET socket, void* buffer, int32_t size, uint32_t* address, uint16_t* port) {
  if (size <= 0) return 0;
  sockaddr_in in{};
  socklen_t length = sizeof(in);
  ssize_t n;
  do {
    n = ::recvfrom(socket, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&in), &length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return SOCKET_ERROR;
  if (address) *address = in.sin_addr.s_addr;
  if (port) *port = ntohs(in.sin_port);
  // 0 here can be an empty datagram; it does not mean that a peer closed.
  return static_cast<int32_t>(n);
}

int32_t waitReady(SOCKET socket, int32_t kind, int32_t timeoutMilliseconds) {
  pollfd entry{};
  entry.fd = socket;
  entry.events = kind == kReadable ? POLLIN : kind == kWritable ? POLLOUT : POLLPRI;
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so signals cannot stretch the wait: with 250 ms asked and an
  // interruption after 100, the next poll gets about 150.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMilliseconds, 0));
  for (;;) {
    int wait = timeoutMilliseconds < 0 ? -1 : 0;
    if (timeoutMilliseconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    entry.revents = 0;
    const int n = ::poll(&entry, 1, wait);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SOCKET_ERROR;
    if (n == 0) return 0;
    // A shut-down socket reports a hang-up: the waiting caller must look at it.
    if (entry.revents & POLLNVAL) return SOCKET_ERROR;
    // poll reports errors and hang-ups even when they were not requested, so they are tested here
    // beside POLLPRI.
    if (kind == kErrorState) return (entry.revents & (POLLPRI | POLLERR | POLLHUP)) ? 1 : 0;
    // An error or hang-up also counts as ready for reading or writing; the caller's next call on
    // the socket brings out the cause.
    return 1;
  }
}

int32_t localAddress(SOCKET socket, uint32_t& address, uint16_t& port) {
  return addressOf(&::getsockname, socket, address, port);
}

int32_t peerAddress(SOCKET socket, uint32_t& address, uint16_t& port) {
  return addressOf(&::getpeername, socket, address, port);
}

int32_t hostName(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return SOCKET_ERROR;
  if (::gethostname(buffer, static_cast<size_t>(size)) != 0) return SOCKET_ERROR;
  // gethostname may leave a truncated name without a terminator.
  buffer[size - 1] = 0;
  return 0;
}

bool resolveName(const char* name, std::vector<uint32_t>& addresses) {
  addresses.clear();
  if (!name || !*name) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    // The linear search drops duplicates while keeping the resolver's order.
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return !addresses.empty();
}

bool reverseLookup(uint32_t address, std::string& name) {
  const sockaddr_in in = makeAddress(address, 0);
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name fail instead of coming back as digits; the output
  // string is then untouched.
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof(in), host, sizeof(host), nullptr, 0,
                    NI_NAMEREQD) != 0)
    return false;
  name = host;
  return true;
}

bool parseDotted(const char* text, uint32_t& address) {
  if (!text) return false;
  in_addr parsed{};
  // inet_pton wants all four decimal parts, so a short form such as "10.1" is refused.
  if (::inet_pton(AF_INET, text, &parsed) != 1) return false;
  address = parsed.s_addr;
  return true;
}

std::string dotted(uint32_t address) {
  // In network byte order the first octet is first in memory, so reading bytes works on any host
  // endianness.
  const auto* octets = reinterpret_cast<const unsigned char*>(&address);
  char text[16];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
  return text;
}

}  // namespace plat::net
