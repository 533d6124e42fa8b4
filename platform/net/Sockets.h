// The socket layer in the shape the framework's socket classes expect of Windows Sockets: start-up
// counting, IPv4 stream and datagram sockets, readiness waits, name lookup and the error values
// the callers test, over BSD sockets.
//
// Every socket is made close-on-exec and every send passes MSG_NOSIGNAL, so a program that spawns
// children leaks no connection into them and a peer that hangs up never raises SIGPIPE. Addresses
// are IPv4 in network byte order; ports are in host byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::net {

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int32_t SOCKET_ERROR = -1;

// Winsock's values, which are also Linux's.
inline constexpr int32_t kInet = 2;      // AF_INET
inline constexpr int32_t kStream = 1;    // SOCK_STREAM
inline constexpr int32_t kDatagram = 2;  // SOCK_DGRAM
inline constexpr int32_t kTcp = 6;       // IPPROTO_TCP
inline constexpr uint32_t kAnyAddress = 0;                // INADDR_ANY
inline constexpr uint32_t kBroadcastAddress = 0xFFFFFFFF;  // INADDR_BROADCAST

// The version word of WSAStartup: 2.2.
inline constexpr uint16_t kVersion22 = 0x0202;

// 0 when the asked version is available (1.1 up to 2.2); every start needs its cleanup.
int32_t startup(uint16_t version);
// 0 after a matching start; SOCKET_ERROR when nothing was started.
int32_t cleanup();
// Starts not yet cleaned up.
int32_t startCount();

// The error of the calling thread's last failed call (errno values).
int32_t lastError();
bool lastErrorWasTimeout();

SOCKET openSocket(int32_t family, int32_t type, int32_t protocol);
int32_t closeSocket(SOCKET socket);
// Both directions. Unlike closing, this wakes a call blocked on the socket in another thread.
int32_t shutdownBoth(SOCKET socket);

int32_t setNonBlocking(SOCKET socket, bool nonBlocking);
int32_t setBroadcast(SOCKET socket, bool enabled);
int32_t setReuseAddress(SOCKET socket, bool enabled);
// Receive and send time-outs; 0 waits without limit.
int32_t setTimeouts(SOCKET socket, int32_t milliseconds);

int32_t bindTo(SOCKET socket, uint32_t address, uint16_t port);
int32_t listenOn(SOCKET socket, int32_t backlog);
// The new connection (close-on-exec, blocking) or INVALID_SOCKET; the outputs may be null.
SOCKET acceptFrom(SOCKET socket, uint32_t* address, uint16_t* port);
// 0 when connected. A positive time-out bounds the wait (the socket's blocking mode is kept).
int32_t connectTo(SOCKET socket, uint32_t address, uint16_t port, int32_t timeoutMilliseconds);

// Bytes moved, 0 at an orderly close (receive), SOCKET_ERROR on failure.
int32_t sendBytes(SOCKET socket, const void* data, int32_t length);
int32_t receiveBytes(SOCKET socket, void* buffer, int32_t size);
int32_t sendDatagram(SOCKET socket, const void* data, int32_t length, uint32_t address, uint16_t port);
int32_t receiveDatagram(SOCKET socket, void* buffer, int32_t size, uint32_t* address, uint16_t* port);

enum WaitKind : int32_t { kReadable = 0, kWritable = 1, kErrorState = 2 };
// 1 ready, 0 the time ran out, SOCKET_ERROR on failure. A negative time-out waits without limit,
// 0 only polls. A socket that was shut down counts as ready.
int32_t waitReady(SOCKET socket, int32_t kind, int32_t timeoutMilliseconds);

int32_t localAddress(SOCKET socket, uint32_t& address, uint16_t& port);
int32_t peerAddress(SOCKET socket, uint32_t& address, uint16_t& port);

// --- Names ---------------------------------------------------------------------------------
// gethostname into the buffer; 0 or SOCKET_ERROR.
int32_t hostName(char* buffer, int32_t size);
// The IPv4 addresses of a name, each once, in the resolver's order (gethostbyname's list).
bool resolveName(const char* name, std::vector<uint32_t>& addresses);
// The name of an address (gethostbyaddr); false when none is known.
bool reverseLookup(uint32_t address, std::string& name);
// A dotted address ("a.b.c.d", each part 0-255); false for anything else.
bool parseDotted(const char* text, uint32_t& address);
// "%u.%u.%u.%u" of the four octets.
std::string dotted(uint32_t address);

}  // namespace plat::net