// Children that end with the launcher however the launcher ends, and with them whatever they
// started.
//
// Each such child leads a process group of its own, which the programs it starts join. A guard
// process, forked from the launcher but running nothing of it, holds one end of a socket pair whose
// other end only the launcher keeps. A child announces its group through it before it runs its
// program; the launcher takes the group back before it reaps the group's leader (so the number can
// never stand for someone else's group while the guard knows it). When the launcher ends, in any
// way, the system closes its end; the guard reads the end of the stream, kills every group still
// announced, and ends. The guard runs only while announced children do.
#pragma once

#include <sys/types.h>

namespace tovrik::launcher::posix {

// Before forking a child that ends with the launcher: the descriptor the forked child announces
// its group through (announceOwnGroup), or -1 when no guard can be had. A descriptor handed out
// must be answered by exactly one takeBackGroup, also when the start fails.
int guardForNewChild();

// In the forked child, after setpgid(0, 0) and before exec (async-signal-safe): true when the
// guard now knows the child's group.
bool announceOwnGroup(int guard);

// In the launcher, for a child given a guard by guardForNewChild: the guard forgets `group`
// (a value of 0 or less when the fork itself failed, and no group was ever announced). The last
// one taken back ends the guard.
void takeBackGroup(pid_t group);

}  // namespace tovrik::launcher::posix
