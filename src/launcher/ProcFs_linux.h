#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

// What /proc tells of a process, read with plain system calls: a stop may look at thousands of
// processes, and a census must cost little per process.

struct ProcessStat
{
    qint64 parent = 0;
    char state = 0; // 'Z' for a zombie
};

// The fields of /proc/PID/stat that we use; nothing when the text is not such a line.
std::optional<ProcessStat> parseProcessStat(const QByteArray& text);
// The pids of a /proc/PID/task/TID/children list (numbers separated by blanks), appended to pids.
void parseChildList(const QByteArray& text, std::vector<qint64>& pids);

std::optional<ProcessStat> readProcessStat(qint64 pid);
// The process's children, over all its threads (each lists those it forked or adopted).
std::vector<qint64> childrenOf(qint64 pid);
