#include "support/named_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace tovrik::testing {

void makeNamedPipe(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path.string() + " failed");
}

bool endsWithoutWaitingOn(const std::vector<std::filesystem::path>& pipes, const std::function<void()>& work,
                          int seconds) {
  std::future<void> done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
    done.get();
    return true;
  }
  // Opened for reading and writing, a pipe has both ends at once: every open waiting on it ends,
  // and once the ends are closed again a read waiting on it ends too. A writer let through then
  // meets a pipe without a reader: an error, not the end of this test program.
  ::signal(SIGPIPE, SIG_IGN);
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    for (const auto& pipe : pipes) {
      const int end = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
      if (end < 0) continue;
      char sink[4096];
      while (::read(end, sink, sizeof sink) > 0) {
      }
      ::close(end);
    }
  }
  done.get();
  return false;
}

}  // namespace tovrik::testing
