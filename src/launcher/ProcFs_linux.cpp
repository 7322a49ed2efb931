/*
 * Reads a process's parent, state and children from /proc. Two readers build a path, take in the
 * file whole and pass the text to parsers that touch no files and share no state. A process that
 * vanishes midway yields empty text, hence no stat or no children rather than an error.
 */
#include "launcher/ProcFs_linux.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The whole of a small /proc file; empty when it cannot be read (the process has gone, say).
QByteArray readSmallFile(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text;
    char buffer[4096];
    // Files in /proc report no useful size, so it reads until read returns 0.
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    close(fd);
    return text;
}

} // namespace

std::optional<ProcessStat> parseProcessStat(const QByteArray& text)
{
    // The name in parentheses may hold blanks and parentheses itself; the fields follow the last ")".
    const qsizetype nameEnd = text.lastIndexOf(')');
    // For "7 (a) b) S 1 7" nameEnd is 7, the state is at 9 and the parent starts at 11; the size
    // check keeps at(nameEnd + 2) in range.
    if (nameEnd < 0 || text.size() < nameEnd + 3 || text.at(nameEnd + 1) != ' ')
        return std::nullopt;
    const char state = text.at(nameEnd + 2);
    const qsizetype parentStart = nameEnd + 4;
    if (state == ' ' || text.size() <= parentStart || text.at(nameEnd + 3) != ' ')
        return std::nullopt;
    qsizetype parentEnd = text.indexOf(' ', parentStart);
    if (parentEnd < 0)
        parentEnd = text.size();
    bool isNumber = false;
    const qint64 parent = text.mid(parentStart, parentEnd - parentStart).toLongLong(&isNumber);
    if (!isNumber || parent < 0)
        return std::nullopt;
    return ProcessStat{parent, state};
}

void parseChildList(const QByteArray& text, std::vector<qint64>& pids)
{
    qint64 value = 0;
    bool inNumber = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            inNumber = true;
            continue;
        }
        // A run of blanks adds nothing, and 0 is dropped since it names no process.
        if (inNumber && value > 0)
            pids.push_back(value);
        value = 0;
        inNumber = false;
    }
    // The last number may have no blank after it.
    if (inNumber && value > 0)
        pids.push_back(value);
}

std::optional<ProcessStat> readProcessStat(qint64 pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    return parseProcessStat(readSmallFile(path));
}

std::vector<qint64> childrenOf(qint64 pid)
{
    std::vector<qint64> children;
    char path[96];
    std::snprintf(path, sizeof path, "/proc/%lld/task", static_cast<long long>(pid));
    DIR* tasks = opendir(path);
    if (tasks == nullptr)
        return children;
    while (const dirent* entry = readdir(tasks)) {
        // Passes over "." and "..", as thread directories are named by number.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        // The open directory no longer needs path, so the buffer is reused.
        std::snprintf(path, sizeof path, "/proc/%lld/task/%.20s/children", static_cast<long long>(pid),
                      entry->d_name);
        parseChildList(readSmallFile(path), children);
    }
    closedir(tasks);
    return children;
}
