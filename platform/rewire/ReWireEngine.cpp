/*
 * Carries messages between a ReWire device and its panel over a Unix stream socket, and keeps the
 * list of installed devices in the registry. The device side creates a channel that listens on a
 * socket file named after its signature; the panel side claims that signature and connects. From
 * then on both ends share the same code: check accepts or notices a lost peer, pump turns received
 * bytes into queued messages, and read takes them out. A separate lock file in the same folder
 * tells whether a mixer is running. Nothing here locks a channel, so calls on one handle must not
 * overlap.
 */
#include "platform/rewire/ReWireEngine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/rewire/ReWireRecords.h"
#include "platform/system/MakeFolder.h"
#include "platform/system/StateFolder.h"

namespace plat::rewire {

// One end of a connection, and what a ComHandle points to. A device's end has a listener and gains
// a peer once check accepts one; a panel's end starts with a peer and a claim and never has a
// listener. Every descriptor is -1 while unused, and destroy relies on that to know what to close.
struct ComChannel {
  int listener = -1;
  int peer = -1;
  // A panel's claim on its device: a device serves one panel, and one shared set of bridge
  // objects cannot serve two.
  int panelClaim = -1;
  // Set once the peer has gone or broken the framing, and not cleared again: check then keeps
  // answering kResultConnectionLost, even on a device whose listener is still open. A new
  // connection needs a new channel.
  bool lost = false;
  std::vector<uint8_t> incoming;  // bytes of an incomplete frame
  // Complete messages without their headers, oldest first, one queue per pipe.
  std::deque<std::vector<uint8_t>> pipes[2];
};

namespace {
constexpr int32_t kPipeCount = 2;
constexpr size_t kFrameHeader = 4;  // pipe, 0, 16-bit size

// The folder with every missing one above it; `why`, when given, gets what stands in the way.
bool makePrivateFolder(const std::string& path, std::string* why = nullptr) {
  auto fail = [&](const std::string& text) {
    if (why) *why = "the folder " + path + " " + text;
    return false;
  };
  // Cleared first so that a failure which sets no errno is not reported with the text of some
  // earlier error.
  errno = 0;
  if (!plat::sys::makeFolder(path))
    return fail(std::string("cannot be made: ") + (errno ? std::strerror(errno) : "something else is in the way"));
  // lstat does not follow a symbolic link, so a link in this place counts as "not a folder". Type
  // and owner are checked before the mode is changed.
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return fail("is not a folder");
  if (info.st_uid != geteuid()) return fail("belongs to another user");
  if ((info.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0)
    return fail(std::string("cannot be made private: ") + std::strerror(errno));
  return true;
}

// Where the channels' sockets and the mixer's lock live; empty when there is nowhere.
std::string wantedChannelFolder() {
  // The first variable that is set and not empty wins; an empty one counts as unset. Only the
  // first is used exactly as given, the other choices get a subfolder of their own.
  if (const char* own = std::getenv("VARNIX_REWIRE_FOLDER"); own && *own) return own;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::string(runtime) + "/varnix-rewire";
  const std::string state = plat::sys::stateFolder();
  return state.empty() ? std::string() : state + "/rewire";
}

// The file in the channel folder that stands for the signature; empty when there is none.
std::string signatureFile(const char* signature, const char* extension) {
  const std::string folder = channelFolder();
  if (folder.empty() || !signature || !*signature) return {};
  // A slash would lead into another folder, so "a/b" becomes "a_b". Signatures that differ only in
  // this way share one file.
  std::string name(signature);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return folder + "/" + name + extension;
}

// Fails when the path does not fit with its terminator: where sun_path has 108 bytes, 107
// characters are the most. The cleared tail supplies that terminator, which the unlink calls
// depend on.
bool socketAddress(const char* signature, sockaddr_un* address) {
  const std::string path = signatureFile(signature, ".channel");
  if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

// Held until the panel disconnects or its connection is lost; the kernel lets go of a panel
// that died. -1 while another panel holds the device.
int claimDevice(const char* signature) {
  const std::string path = signatureFile(signature, ".panel");
  if (path.empty()) return -1;
  // The lock lasts as long as this open file, so the descriptor itself is the claim and closing it
  // gives the device up. Close-on-exec keeps a program started from here from holding on to it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Compares the user at the other end, as the kernel reports it, with our effective user. A query
// that fails counts as a different user.
bool peerIsOurUser(int fd) {
  ucred cred {};
  socklen_t length = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == geteuid();
}

// Closes the connection and gives up the panel's claim, so another panel can take the device.
// Messages not yet read are discarded too. The listener stays open for destroy to deal with.
void dropPeer(ComChannel* channel) {
  if (channel->peer >= 0) ::close(channel->peer);
  if (channel->panelClaim >= 0) ::close(channel->panelClaim);
  channel->peer = channel->panelClaim = -1;
  channel->incoming.clear();
  for (auto& pipe : channel->pipes) pipe.clear();
}

// Reads what the peer sent so far into the pipes' queues; false once the peer is gone or broke
// the framing.
bool pump(ComChannel* channel) {
  uint8_t chunk[4096];
  for (;;) {
    // Never waits, whatever mode the socket is in: the loop drains what has arrived and ends on
    // EAGAIN. Zero bytes means the peer closed its end.
    const ssize_t got = recv(channel->peer, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return false;
    }
    channel->incoming.insert(channel->incoming.end(), chunk, chunk + got);
  }
  size_t at = 0;
  // A stream keeps no message borders, so frames are cut out here by their header, size low byte
  // first. With 12 bytes waiting and a header of 1, 0, 5, 0, the first 9 bytes become a 5-byte
  // message on pipe 1; the other 3 are too short for a header and wait for the next call.
  while (channel->incoming.size() - at >= kFrameHeader) {
    const uint8_t* frame = channel->incoming.data() + at;
    const int32_t pipe = frame[0];
    const size_t size = frame[2] | (size_t(frame[3]) << 8);
    // Checked before waiting for the body. After a bad header there is no way to find the next
    // frame, so the whole connection is given up.
    if (pipe >= kPipeCount || size > size_t(kMaxMessageSize)) return false;
    if (channel->incoming.size() - at < kFrameHeader + size) break;
    channel->pipes[pipe].emplace_back(frame + kFrameHeader, frame + kFrameHeader + size);
    at += kFrameHeader + size;
  }
  channel->incoming.erase(channel->incoming.begin(), channel->incoming.begin() + static_cast<ptrdiff_t>(at));
  return true;
}

// Both sides must call this regularly: it is where a device accepts its panel, and it moves
// arrived bytes into the queues that available looks at.
int32_t check(ComChannel* channel) {
  if (!channel) return kResultNoHandle;
  if (channel->lost) return kResultConnectionLost;
  // The listener is non-blocking, so this returns at once when no panel is waiting. A peer of
  // another user is closed and the device goes on reporting kResultNotConnected.
  if (channel->peer < 0 && channel->listener >= 0) {
    const int fd = accept4(channel->listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      if (peerIsOurUser(fd)) {
        channel->peer = fd;
      } else {
        ::close(fd);
      }
    }
  }
  if (channel->peer < 0) return kResultNotConnected;
  if (!pump(channel)) {
    dropPeer(channel);
    channel->lost = true;
    return kResultConnectionLost;
  }
  return kResultConnected;
}

// Sends header and body as one frame. An empty message is allowed and may come with a null
// pointer.
int32_t send(ComChannel* channel, int32_t pipe, int32_t size, const void* message) {
  if (!channel) return kResultNoHandle;
  if (channel->peer < 0) return kResultNotConnected;
  if (pipe < 0 || pipe >= kPipeCount || size < 0 || size > kMaxMessageSize || (size && !message)) return kResultFailed;
  uint8_t frame[kFrameHeader + kMaxMessageSize];
  frame[0] = static_cast<uint8_t>(pipe);
  frame[1] = 0;
  frame[2] = static_cast<uint8_t>(size & 0xFF);
  frame[3] = static_cast<uint8_t>(size >> 8);
  if (size) std::memcpy(frame + kFrameHeader, message, static_cast<size_t>(size));
  size_t sent = 0;
  const size_t total = kFrameHeader + static_cast<size_t>(size);
  // The kernel may take only part of the frame, so the rest is sent until all is out; half a frame
  // would shift every later one. MSG_NOSIGNAL turns a vanished peer into an error instead of a
  // SIGPIPE that ends the process.
  while (sent < total) {
    const ssize_t n = ::send(channel->peer, frame + sent, total - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kResultFailed;
    sent += static_cast<size_t>(n);
  }
  return kResultOK;
}

// Takes the oldest message of the pipe, looking at the socket only when the queue is empty. The
// size is purely an output, so the buffer must have room for the whole message, at most
// kMaxMessageSize bytes. An empty queue gives kResultFailed.
int32_t read(ComChannel* channel, int32_t pipe, uint16_t* size, void* buffer) {
  if (!channel) return kResultNoHandle;
  if (pipe < 0 || pipe >= kPipeCount || !size || !buffer) return kResultFailed;
  if (channel->pipes[pipe].empty() && channel->peer >= 0 && !pump(channel)) {
    dropPeer(channel);
    channel->lost = true;
  }
  if (channel->pipes[pipe].empty()) return kResultFailed;
  const std::vector<uint8_t>& message = channel->pipes[pipe].front();
  std::memcpy(buffer, message.data(), message.size());
  *size = static_cast<uint16_t>(message.size());
  channel->pipes[pipe].pop_front();
  return kResultOK;
}

// Gives the size of the next message, not the sum of all queued ones, and does not touch the
// socket.
int32_t available(ComChannel* channel, int32_t pipe, uint16_t* count) {
  if (!channel) return kResultNoHandle;
  if (pipe < 0 || pipe >= kPipeCount || !count) return kResultFailed;
  *count = channel->pipes[pipe].empty() ? 0 : static_cast<uint16_t>(channel->pipes[pipe].front().size());
  // A waiting message of zero bytes is reported as 1, since 0 means that nothing is there; read
  // then gives its real size of 0.
  if (*count == 0 && !channel->pipes[pipe].empty()) *count = 1;
  return kResultOK;
}

void destroy(ComChannel* channel) {
  if (!channel) return;
  dropPeer(channel);
  if (channel->listener >= 0) {
    sockaddr_un address {};
    socklen_t length = sizeof address;
    // The socket remembers the path it was bound to, so the device removes its own file. A panel
    // has no listener and leaves the file alone.
    if (getsockname(channel->listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) unlink(address.sun_path);
    ::close(channel->listener);
  }
  delete channel;
}

bool mixerRunning() {
  const std::string folder = channelFolder();
  if (folder.empty()) return false;
  const int fd = ::open((folder + "/mixer.lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock is refused while a MixerLock holds the exclusive one, even one in this same
  // process, because flock belongs to each open of the file. If the lock is granted, the close
  // below drops it again.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}
}  // namespace

// Asking for the folder also creates it and makes it private.
std::string channelFolder() {
  const std::string folder = wantedChannelFolder();
  return !folder.empty() && makePrivateFolder(folder) ? folder : std::string();
}

int32_t RWDOpenImp(int32_t version) { return version >= 1000000 ? kResultOK : kResultFailed; }
int32_t RWDIsCloseOKImp() { return kResultOK; }
int32_t RWDCloseImp() { return kResultOK; }
int32_t RWIsReWireMixerAppRunningImp() { return mixerRunning() ? 1 : 0; }

int32_t RWDComCreateImp(const char* signature, int32_t pipeCount, const ComPipeInfo* pipes, ComHandle* handle) {
  if (!handle) return kResultFailed;
  *handle = nullptr;
  if (pipeCount != kPipeCount || !pipes) return kResultFailed;
  for (int32_t i = 0; i < pipeCount; ++i) {
    if (pipes[i].sendBytes > uint32_t(kMaxMessageSize) || pipes[i].receiveBytes > uint32_t(kMaxMessageSize)) {
      return kResultFailed;
    }
  }
  sockaddr_un address {};
  if (!socketAddress(signature, &address)) return kResultFailed;
  // Non-blocking for the sake of accept4 in check. It also makes the trial connect below report a
  // full queue as EAGAIN, which still means a living device.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return kResultFailed;
  // A channel file left by a device that died is taken over; a live one refuses the connect.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN) {
    ::close(fd);
    return kResultFailed;
  }
  // bind fails on a path that exists, so the old file has to go, but only after the trial connect
  // found nobody behind it.
  unlink(address.sun_path);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    ::close(fd);
    return kResultFailed;
  }
  auto* channel = new ComChannel;
  channel->listener = fd;
  *handle = channel;
  return kResultOK;
}

int32_t RWDComCheckConnectionImp(ComHandle handle) { return check(handle); }
void RWDComDestroyImp(ComHandle handle) { destroy(handle); }
// Compares with the fixed limits only; it does not ask whether there is a connection.
int32_t RWDComDoesMessageFitImp(ComHandle handle, int32_t pipe, int32_t size) {
  if (!handle) return kResultNoHandle;
  return pipe >= 0 && pipe < kPipeCount && size >= 0 && size <= kMaxMessageSize ? kResultOK : kResultFailed;
}
int32_t RWDComSendImp(ComHandle handle, int32_t pipe, int32_t size, const void* message) {
  return send(handle, pipe, size, message);
}
int32_t RWDComReadImp(ComHandle handle, int32_t pipe, uint16_t* size, void* buffer) {
  return read(handle, pipe, size, buffer);
}
int32_t RWDComBytesAvailableImp(ComHandle handle, int32_t pipe, uint16_t* count) {
  return available(handle, pipe, count);
}

int32_t RWPOpenImp(int32_t version) { return RWDOpenImp(version); }
int32_t RWPCloseImp() { return kResultOK; }
int32_t RWPIsReWireMixerAppRunningImp() { return mixerRunning() ? 1 : 0; }
int32_t RWPIsCloseOKImp(uint8_t* ok) {
  if (ok) *ok = 1;
  return kResultOK;
}
int32_t RWPRegisterDeviceImp(const char* path) {
  if (!path || path[0] != '/') return kResultDeviceError;
  std::string name = path;
  // "/opt/synths/Bass.so" is registered as "Bass". Only the last extension is cut, a name without
  // a dot stays whole, and a path ending in a slash gives an empty name, which registerDevice
  // refuses.
  name = name.substr(name.rfind('/') + 1);
  name = name.substr(0, name.rfind('.'));
  return registerDevice(name, path) ? kResultOK : kResultDeviceError;
}

int32_t RWPComConnectImp(const char* signature, ComHandle* handle) {
  if (!handle) return kResultFailed;
  *handle = nullptr;
  sockaddr_un address {};
  if (!socketAddress(signature, &address)) return kResultFailed;
  // Claimed before connecting, so a second panel is turned away without reaching the device. Every
  // failure after this must close the claim.
  const int claim = claimDevice(signature);
  if (claim < 0) return kResultFailed;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !peerIsOurUser(fd)) {
    if (fd >= 0) ::close(fd);
    ::close(claim);
    return kResultFailed;
  }
  auto* channel = new ComChannel;
  channel->peer = fd;
  channel->panelClaim = claim;
  *handle = channel;
  return kResultOK;
}

int32_t RWPComCheckConnectionImp(ComHandle handle) { return check(handle); }
int32_t RWPComSendImp(ComHandle handle, int32_t pipe, int32_t size, const void* message) {
  return send(handle, pipe, size, message);
}
int32_t RWPComReadImp(ComHandle handle, int32_t pipe, uint16_t* size, void* buffer) {
  return read(handle, pipe, size, buffer);
}
int32_t RWPComBytesAvailableImp(ComHandle handle, int32_t pipe, uint16_t* count) {
  return available(handle, pipe, count);
}
void RWPComDisconnectImp(ComHandle handle) { destroy(handle); }

// Calling it again while the lock is held succeeds without doing anything. On failure the reason
// is left in problem and fd is -1, so a later call can try again.
bool MixerLock::acquire() {
  if (fd >= 0) return true;
  problem.clear();
  // Takes the wanted folder and prepares it here, rather than through channelFolder, so that the
  // reason for a failure reaches problem.
  const std::string folder = wantedChannelFolder();
  if (folder.empty()) {
    problem = "there is no folder for the ReWire channels (no XDG_RUNTIME_DIR and no settings folder)";
    return false;
  }
  if (!makePrivateFolder(folder, &problem)) return false;
  const std::string file = folder + "/mixer.lock";
  fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = "the lock " + file + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    problem = errno == EWOULDBLOCK ? "another mixer is running (it holds " + file + ")"
                                   : "the lock " + file + " cannot be taken: " + std::strerror(errno);
    ::close(fd);
    fd = -1;
    return false;
  }
  return true;
}

// The lock file stays behind; what counts is the lock on it, not its presence.
void MixerLock::release() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

namespace reg = plat::registry;

std::string deviceKeyPath(const std::string& baseName) {
  return "Software\\Propellerhead Software\\ReWire\\" + baseName;
}

bool registerDevice(const std::string& baseName, const std::string& libraryPath) {
  // The registry skips empty path components, so an empty name would write the value onto the
  // ReWire key itself.
  if (baseName.empty()) return false;
  reg::HKEY key = nullptr;
  if (reg::createKey(reg::HKEY_LOCAL_MACHINE, deviceKeyPath(baseName).c_str(), &key) != reg::ERROR_SUCCESS) {
    return false;
  }
  // The stored size includes the terminator. Registering the same name again replaces the path.
  const bool written = reg::setValue(key, "Device Path", reg::REG_SZ,
                                     reinterpret_cast<const uint8_t*>(libraryPath.c_str()),
                                     static_cast<reg::DWORD>(libraryPath.size() + 1)) == reg::ERROR_SUCCESS;
  reg::closeKey(key);
  return written;
}

void unregisterDevice(const std::string& baseName) {
  if (!baseName.empty()) reg::deleteKey(reg::HKEY_LOCAL_MACHINE, deviceKeyPath(baseName).c_str());
}

// Goes through the devices in name order and returns the first path that is not empty. Devices
// that cannot be opened, or whose value is missing, too long or not REG_SZ, are passed over.
std::string firstRegisteredDevicePath() {
  reg::HKEY devices = nullptr;
  if (reg::openKey(reg::HKEY_LOCAL_MACHINE, "Software\\Propellerhead Software\\ReWire", &devices) !=
      reg::ERROR_SUCCESS) {
    return {};
  }
  std::string found;
  char name[reg::kMaxKeyNameLength + 1];
  for (reg::DWORD i = 0; found.empty(); ++i) {
    // Set anew each round, because enumKey replaces it with the length of the name it found.
    reg::DWORD nameSize = sizeof name;
    if (reg::enumKey(devices, i, name, &nameSize) != reg::ERROR_SUCCESS) break;
    reg::HKEY device = nullptr;
    if (reg::openKey(devices, name, &device) != reg::ERROR_SUCCESS) continue;
    char path[4096] = {};
    reg::DWORD type = 0;
    // The last byte is held back and stays zero, so the path ends properly even if the stored
    // value has no terminator.
    reg::DWORD size = sizeof path - 1;
    if (reg::queryValue(device, "Device Path", &type, reinterpret_cast<uint8_t*>(path), &size) == reg::ERROR_SUCCESS &&
        type == reg::REG_SZ) {
      found = path;
    }
    reg::closeKey(device);
  }
  reg::closeKey(devices);
  return found;
}

}  // namespace plat::rewire
