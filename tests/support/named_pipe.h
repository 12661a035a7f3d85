// Named pipes put where the launcher expects a file (Linux): a reader that opens one the usual way
// waits for a writer forever. The helper below tells such a wait from a quick refusal without
// leaving the test hanging.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace tovrik::testing {

// Makes a named pipe at the path (its folder must exist).
void makeNamedPipe(const std::filesystem::path& path);

// Runs `work` on a thread of its own and answers whether it ended within `seconds`. When it did
// not, the pipes are opened from this side, which ends any wait on them, so the thread always
// finishes before this returns.
bool endsWithoutWaitingOn(const std::vector<std::filesystem::path>& pipes, const std::function<void()>& work,
                          int seconds = 5);

}  // namespace tovrik::testing
