/*
 * Reads the kill-point setting once, splits an optional "#N" from its name, and ends the process
 * abruptly on the N-th arrival at that point, counted under a lock.
 */
#include "platform/test_hooks.h"

#include <charconv>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include "common/text.h"
#include "platform/environment.h"
#include "platform/self.h"

namespace tovrik::launcher {
namespace {

struct KillTarget {
  std::string name;
  long occurrence = 1;
};

// Only the last '#' counts: "copy#3" gives copy and 3, while "copy#0", "copy#x" or "copy#" keep
// the whole value as the name.
KillTarget parseTarget(std::string_view value) {
  KillTarget target{std::string(value), 1};
  const size_t hash = value.rfind('#');
  if (hash == std::string_view::npos) return target;
  long count = 0;
  const std::string_view digits = value.substr(hash + 1);
  const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (problem != std::errc() || end != digits.data() + digits.size() || count < 1) return target;
  return {std::string(value.substr(0, hash)), count};
}

}  // namespace

void killPoint(std::string_view name) {
  // Static, so the variable is read on the first call only.
  static const KillTarget target = parseTarget(environmentValue("CORVEL_LAUNCHER_TEST_KILL_AT"));
  if (target.name.empty() || name != target.name) return;
  static std::mutex countLock;
  static long reached = 0;
  {
    std::lock_guard<std::mutex> lock(countLock);
    // Only the exact N-th arrival kills; later ones return.
    if (++reached != target.occurrence) return;
  }
  // std::endl flushes, so the line is out before the abrupt end.
  std::cout << "kill point: " << target.name << std::endl;
  endProcessAbruptly();
}

}  // namespace tovrik::launcher
