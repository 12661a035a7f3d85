// Process ids for tests of work left by a process that may or may not still run: the id of one
// that has ended, and a child that keeps running until the test lets it go.
#pragma once

#include <memory>

namespace tovrik::testing {

// The id of a process that ran, ended and was waited for (so it is not even a zombie).
long endedProcessId();

// A child that sleeps until this object ends, when it is killed and waited for.
class SleepingProcess {
 public:
  SleepingProcess();
  ~SleepingProcess();
  SleepingProcess(const SleepingProcess&) = delete;
  SleepingProcess& operator=(const SleepingProcess&) = delete;

  // The child's id, or 0 when it could not be started.
  long id() const { return id_; }

 private:
  struct Child;
  std::unique_ptr<Child> child_;
  long id_ = 0;
};

}  // namespace tovrik::testing
