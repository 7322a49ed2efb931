#pragma once

#include <QtGlobal>

// Small steps on processes held by pidfds, which name one process whatever happens to its pid: shared by
// the OrphanReaper and the ProcessTree.

// -1 when pid names no process.
int openPidfd(qint64 pid);
// An error counts as ended: nothing more is trusted of that process.
bool hasEnded(int pidfd);
void sendSignal(int pidfd, int signal);
// Collects the process when it has ended and is our child; its own parent collects it otherwise.
void collect(int pidfd);
// A pidfd for pid when it is a living child of parent (held through parentPidfd, -1 for ourselves):
// read once the pidfd holds the process, so that while it runs the pid is its, and while the parent runs
// its pid was its when its children were listed. -1 otherwise: it is left for a later look.
int holdChild(qint64 pid, qint64 parent, int parentPidfd);
