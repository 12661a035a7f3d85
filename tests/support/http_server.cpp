/*
 * Serves HTTP on loopback from one background thread, one connection at a time: it reads a request
 * head, records it, answers from the reply set for its path, then closes the connection. replies_
 * and requests_ are shared with the test's thread under mutex_. Every wait polls with a short
 * timeout and rechecks stopping_, so the destructor's join returns soon after it sets the flag.
 */
#include "support/http_server.h"

#include <stdexcept>

namespace tovrik::testing {
namespace {

constexpr int kPollMilliseconds = 20;
// Bounds the head read; a head that reaches 64 KiB without its blank line is dropped unanswered.
constexpr size_t kMaxRequestHead = 64 * 1024;

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  // url builds its addresses from port_ after this call.
  listener_ = listenOnLoopback(port_);
  if (listener_ == kNoSocket) throw std::runtime_error("cannot listen on 127.0.0.1");
  // The thread starts last, once the listener exists.
  thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  // The flag is set and the thread joined before the listener closes, so serve never polls a
  // closed socket.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  closeSocket(listener_);
}

void LocalHttpServer::setReply(const std::string& path, HttpReply reply) {
  std::lock_guard lock(mutex_);
  // A later set for the same path replaces the earlier reply for the requests that follow.
  replies_[path] = std::move(reply);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LocalHttpServer::serve() {
  while (!stopping_) {
    const SocketId connection = acceptConnection(listener_, kPollMilliseconds);
    // A timeout without a connection loops back to recheck stopping_.
    if (connection == kNoSocket) continue;
    handle(connection);
    closeSocket(connection);
  }
}

void LocalHttpServer::handle(SocketId connection) {
  // The request head, up to its blank line.
  std::string head;
  while (!stopping_ && head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    const int ready = waitReadable(connection, kPollMilliseconds);
    // A wait error or a closed peer ends the connection without a reply.
    if (ready < 0) return;
    if (ready == 0) continue;
    char block[4096];
    const long count = receiveSome(connection, block, sizeof block);
    if (count <= 0) return;
    head.append(block, static_cast<size_t>(count));
  }
  const size_t end = head.find("\r\n\r\n");
  // A head without its blank line (cap reached or stopping) is neither recorded nor answered.
  if (end == std::string::npos) return;
  head.resize(end);
  // "GET /path HTTP/1.1"
  const size_t pathStart = head.find(' ');
  // "GET /a?b=1 HTTP/1.1" gives "/a?b=1", query included, so replies must be set with the query; a
  // line without two blanks gives an empty path.
  const size_t pathEnd = pathStart == std::string::npos ? std::string::npos : head.find(' ', pathStart + 1);
  const std::string path =
      pathEnd == std::string::npos ? std::string() : head.substr(pathStart + 1, pathEnd - pathStart - 1);

  HttpReply reply;
  {
    std::lock_guard lock(mutex_);
    // Stored without its blank line.
    requests_.push_back(head);
    const auto found = replies_.find(path);
    if (found != replies_.end()) {
      reply = found->second;
    } else {
      // A path with no reply set gets 404.
      reply.status = 404;
      reply.body = "not found\n";
    }
  }

  if (reply.neverAnswer) {
    // Hold the connection without a word until the client closes it or the server stops.
    while (!stopping_) {
      if (waitReadable(connection, kPollMilliseconds) <= 0) continue;
      char block[256];
      if (receiveSome(connection, block, sizeof block) <= 0) return;
    }
    return;
  }

  std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  response += "Content-Type: application/json\r\nConnection: close\r\n";
  // Without Content-Length the client can only read the body until the connection closes.
  if (reply.sendLength && !reply.endless) response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
  response += "\r\n";

  if (!sendAll(connection, response)) return;
  if (reply.endless && !reply.body.empty()) {
    // Repeats the body until a send fails or the server stops.
    while (sendAll(connection, reply.body)) {
    }
    return;
  }
  if (!sendAll(connection, reply.body)) return;
  // Half-closing marks the end of the body while the connection stays open for reading.
  shutdownSending(connection);
}

bool LocalHttpServer::sendAll(SocketId connection, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Checked before each chunk, so a client that stops reading cannot keep the thread past
    // stopping.
    if (stopping_) return false;
    const int ready = waitWritable(connection, kPollMilliseconds);
    if (ready < 0) return false;
    if (ready == 0) continue;
    const long count = sendSome(connection, bytes.data() + sent, bytes.size() - sent);
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace tovrik::testing
