/*
 * A TCP front on the loopback address that passes bytes between each client and a backend, and
 * spoils chosen connections on the way. The accept thread asks the plan for one fault per
 * connection, picks the backend by it and starts a thread that runs serve(). It handles no TLS
 * itself: a wrong certificate comes from connecting to another backend, a broken handshake from
 * cutting the server's bytes short. The connection list and stopping_ are shared under mutex_;
 * stop() ends the threads before it closes any socket they use.
 */
#include "FaultFront.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

namespace holmvik::sim {
namespace {

// Where a truncated handshake is cut: past the TLS record header, inside the
// server hello, so the client has started reading the handshake.
constexpr std::size_t kTruncatedHandshakeBytes = 60;

// The front passes on whatever it reads at once: waiting to fill a segment
// would only add the peer's delayed acknowledgement to every answer.
void sendAtOnce(int fd) {
  const int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  sendAtOnce(fd);
  return fd;
}

// send() may take only part of the data, so this goes on until all is sent. MSG_NOSIGNAL turns a
// closed peer into an error return; otherwise SIGPIPE could end the process.
bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

// With port 0 the system picks a free port, and getsockname() reads back which one. The thread
// starts last, as it uses the listening socket and the pipe at once. After a failure the
// descriptors stay in the members, where stop() closes them.
bool FaultFront::start(int port) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return false;
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t size = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return false;
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

// The order matters: stopping_ keeps new connections off the list, the shutdowns unblock the
// splices, and the accept thread is joined before reap(true), so the list can't grow any more. The
// sockets are shut down but not closed here, as their threads still use them.
void FaultFront::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    // Ends every splice: each side reads end-of-file.
    for (const auto& connection : connections_) {
      ::shutdown(connection->client, SHUT_RDWR);
      if (connection->backend >= 0) ::shutdown(connection->backend, SHUT_RDWR);
    }
  }
  // The accept thread waits in poll() without a timeout; a byte in the pipe wakes it.
  if (wake_[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const auto ignored = ::write(wake_[1], &byte, 1);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  reap(true);
  for (int* fd : {&listenFd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void FaultFront::acceptLoop() {
  for (;;) {
    std::array<pollfd, 2> watch{pollfd{listenFd_, POLLIN, 0}, pollfd{wake_[0], POLLIN, 0}};
    if (::poll(watch.data(), watch.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watch[1].revents != 0) return;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    sendAtOnce(client);
    // Cleans up after connections that have ended, so their threads and sockets don't pile up
    // until stop().
    reap(false);

    const Fault fault = plan_.forConnection();
    std::lock_guard lock(mutex_);
    // stop() may have run since the accept. This client is not on the list yet, so nobody else
    // would close it.
    if (stopping_) {
      ::close(client);
      return;
    }
    auto connection = std::make_unique<Connection>();
    connection->client = client;
    connection->backend = connectLoopback(fault == Fault::wrongHostCertificate ? targets_.otherHost
                                                                               : targets_.service);
    // The list holds pointers, so the reference stays valid while the list changes, until reap()
    // has joined the thread. The lock is still held while the thread is stored, so reap() can't
    // see an entry that is done but has no thread yet.
    Connection& ref = *connection;
    connections_.push_back(std::move(connection));
    ref.thread = std::thread([this, &ref, fault] {
      serve(ref, fault);
      ref.done = true;
    });
  }
}

void FaultFront::serve(Connection& connection, Fault fault) {
  if (connection.backend < 0) return;
  // Bytes the server may still send to the client; past them the connection ends.
  std::size_t allowance =
      fault == Fault::truncatedHandshake ? kTruncatedHandshakeBytes : static_cast<std::size_t>(-1);
  std::array<char, std::size_t{16} * 1024> buffer{};
  for (;;) {
    std::array<pollfd, 2> watch{pollfd{connection.client, POLLIN, 0},
                                pollfd{connection.backend, POLLIN, 0}};
    if (::poll(watch.data(), watch.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bool open = true;
    for (std::size_t side = 0; side < watch.size() && open; ++side) {
      if (watch[side].revents == 0) continue;
      const ssize_t got = ::recv(watch[side].fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) {
        open = false;
        break;
      }
      std::size_t size = static_cast<std::size_t>(got);
      const bool toClient = side == 1;
      // With 60 bytes allowed, a first read of 1400 sends 60 and ends the connection. A first read
      // of 40 passes whole and leaves 20 for the next. Without a fault the allowance is the
      // largest size_t, far beyond any real connection.
      if (toClient && size >= allowance) {
        sendAll(connection.client, buffer.data(), allowance);
        open = false;
        break;
      }
      if (toClient) allowance -= size;
      open = sendAll(toClient ? connection.client : connection.backend, buffer.data(), size);
    }
    if (!open) break;
  }
  ::shutdown(connection.client, SHUT_RDWR);
  ::shutdown(connection.backend, SHUT_RDWR);
}

// Entries leave the list under the lock but are joined outside it, so waiting for a thread doesn't
// block the others. With `all` the sockets must be shut down beforehand, or join() could wait for
// as long as the peers keep talking.
void FaultFront::reap(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& connection : finished) {
    // Joins before closing: a descriptor closed too early could be given to a new connection while
    // the old thread still reads from it.
    if (connection->thread.joinable()) connection->thread.join();
    ::close(connection->client);
    if (connection->backend >= 0) ::close(connection->backend);
  }
}

}  // namespace holmvik::sim
