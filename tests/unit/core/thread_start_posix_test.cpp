// The background work of the hub reports a thread that cannot be created instead of ending the
// launcher: each start runs in a child process whose user may not create one more thread.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "disc/disc_search.h"
#include "manage/move_install.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;

// Runs `check` in a child process that cannot start threads (a user with a process limit of 0;
// root is not held to that limit, so a root run first becomes the unprivileged user 65534) and
// returns its exit status: 0 when the check held, 1 when it did not, 2 when threads could still
// be started (the test could not be set up).
int exitStatusWithoutThreads(const std::function<bool()>& check) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(2);
    try {
      std::thread([] {}).join();
      ::_exit(2);
    } catch (const std::system_error&) {
      // As wanted: no thread can start.
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ThreadStartPosix, AThreadThatCannotStartIsReported) {
  TempFolder root;
  const std::string from = (root / "from").string();
  const std::string to = (root / "to").string();
  struct Case {
    const char* what;
    std::function<bool()> check;
  };
  const Case cases[] = {
      {"Move Install",
       [&] {
         const auto job = startMoveInstall(from, to);
         const std::string error = job->errorText();
         return job->state.load() == MoveJob::Failed && error.rfind("Could not start the move: ", 0) == 0 &&
                error.back() == '.';
       }},
      {"the disc search",
       [&] {
         const auto search = startDiscSearchThread({{root.path(), 2, "test"}});
         return search->finished.load() && !search->found;
       }},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(exitStatusWithoutThreads(test.check), 0) << test.what;
  }
}

}  // namespace
}  // namespace tovrik::launcher
