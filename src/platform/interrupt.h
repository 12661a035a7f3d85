// Ctrl-C and termination requests during long work. While an InterruptScope lives, SIGINT and
// SIGTERM (on Windows: Ctrl-C, Ctrl-Break and the console's close) only raise a flag: the work
// polls interruptRequested(), removes what it made and returns its error. When the outermost
// scope ends after such a signal, the process ends the way the signal asked it to, so a script
// still sees an interrupted run. Outside any scope the signals keep their usual effect.
#pragma once

namespace tovrik::launcher {

class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
};

// True once a signal arrived inside a scope, or requestInterrupt was called (the window's close
// during long work), until clearInterrupt.
bool interruptRequested();

// Asks the work under way to stop, as Ctrl-C would, without ending the process afterwards.
void requestInterrupt();

// Forgets a request that has been handled (the window stays open after a cancelled install).
void clearInterrupt();

}  // namespace tovrik::launcher
