#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/file_size_limit.h"

namespace tovrik::testing {

struct FileSizeLimit::Before {
  rlimit limit{};
  struct sigaction signal {};
};

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) : before_(std::make_unique<Before>()) {
  if (::getrlimit(RLIMIT_FSIZE, &before_->limit) != 0)
    throw std::runtime_error(std::string("getrlimit: ") + std::strerror(errno));
  // A write past the limit raises SIGXFSZ, which ends the process unless it is ignored; ignored,
  // the write fails with EFBIG instead.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before_->signal);
  rlimit limited = before_->limit;
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
    ::sigaction(SIGXFSZ, &before_->signal, nullptr);
    throw std::runtime_error(std::string("setrlimit: ") + std::strerror(errno));
  }
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &before_->limit);
  ::sigaction(SIGXFSZ, &before_->signal, nullptr);
}

}  // namespace tovrik::testing
