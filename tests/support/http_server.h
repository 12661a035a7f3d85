// A small HTTP server for tests: it listens on 127.0.0.1 only, on a port the system picks, serves
// canned replies by request path, and stops when the object is destroyed. One connection at a
// time; every request is answered with "Connection: close".
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/system.h"

namespace tovrik::testing {

struct HttpReply {
  int status = 200;
  std::string body;
  // Extra header lines, e.g. {"Location", "https://..."}.
  std::vector<std::pair<std::string, std::string>> headers;
  // Without a Content-Length the body simply ends when the connection closes.
  bool sendLength = true;
  // Reads the request and then never answers; the connection stays open until the client gives
  // up or the server stops.
  bool neverAnswer = false;
  // Sends the body again and again, without a Content-Length, until the client closes the
  // connection or the server stops: a reply that never ends.
  bool endless = false;
};

class LocalHttpServer {
 public:
  LocalHttpServer();  // throws std::runtime_error when it cannot listen
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // The reply for a path; paths without one get a 404.
  void setReply(const std::string& path, HttpReply reply);

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path) const;

  // The heads (request line and headers) of the requests received so far.
  std::vector<std::string> requests() const;

 private:
  void serve();
  void handle(SocketId connection);
  // Sends the bytes whole; false when the connection fails or closes, or the server stops.
  bool sendAll(SocketId connection, const std::string& bytes);

  SocketId listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, HttpReply> replies_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace tovrik::testing
