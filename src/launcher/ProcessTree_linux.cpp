#include "launcher/ProcessTree_linux.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Trees in the order their servers started: an adopted process goes to the last.
std::vector<ProcessTree*>& trees()
{
    static std::vector<ProcessTree*> list;
    return list;
}

QSet<qint64>& startedByUs()
{
    static QSet<qint64> pids;
    return pids;
}

// SIGCHLD writes a byte here, and the event loop looks for adopted processes that have ended.
int wakePipe[2] = {-1, -1};
struct sigaction previousHandler = {};

void onChildSignal(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    const char byte = 0;
    // A full pipe has a wake-up pending already.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = saved;
    if ((previousHandler.sa_flags & SA_SIGINFO) != 0) {
        if (previousHandler.sa_sigaction != nullptr)
            previousHandler.sa_sigaction(signal, info, context);
    } else if (previousHandler.sa_handler != SIG_DFL && previousHandler.sa_handler != SIG_IGN) {
        previousHandler.sa_handler(signal);
    }
}

struct ProcessStat
{
    qint64 parent = 0;
    char state = 0;
};

std::optional<ProcessStat> readStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name in parentheses may hold blanks and parentheses itself; the fields follow the last ")".
    const QByteArray text = file.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
    if (fields.size() < 2 || fields[0].isEmpty())
        return std::nullopt;
    return ProcessStat{fields[1].toLongLong(), fields[0].at(0)};
}

QList<qint64> childrenOf(qint64 pid)
{
    // Listed per thread: the one that forked the child, or that adopted it.
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile file(tasks + QLatin1Char('/') + thread + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = file.readAll().split(' ');
        for (const QByteArray& field : fields) {
            bool isNumber = false;
            const qint64 child = field.trimmed().toLongLong(&isNumber);
            if (isNumber && child > 0)
                children.append(child);
        }
    }
    return children;
}

bool hasEnded(int pidfd)
{
    pollfd end{pidfd, POLLIN, 0};
    // An error counts as ended: nothing more is trusted of that process.
    return poll(&end, 1, 0) != 0;
}

void sendSignal(int pidfd, int signal)
{
    syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

// Collects the process when it has ended and is our child; its own parent collects it otherwise.
void collect(int pidfd)
{
    siginfo_t info{};
    while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) != 0 &&
           errno == EINTR) {
    }
}

// Adopted processes that ended before any tree took them.
void collectUnheldZombies(const std::function<bool(qint64)>& held)
{
    const qint64 self = getpid();
    const QList<qint64> children = childrenOf(self);
    for (const qint64 child : children) {
        if (held(child))
            continue;
        // Our child, which nobody else collects, so the pid stays its until we do.
        const std::optional<ProcessStat> stat = readStat(child);
        if (!stat || stat->state != 'Z' || stat->parent != self)
            continue;
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG) != 0 && errno == EINTR) {
        }
    }
}

} // namespace

void ProcessTree::adoptOrphans()
{
    static QPointer<QSocketNotifier> wake;
    if (wakePipe[0] < 0) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
            return; // adopted processes are then collected only when a stop looks for them
        struct sigaction action = {};
        action.sa_sigaction = onChildSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(SIGCHLD, &action, &previousHandler);
    }
    if (wake || QCoreApplication::instance() == nullptr)
        return;
    wake = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(wake, &QSocketNotifier::activated, wake, [] {
        char bytes[64];
        while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        childrenChanged();
    });
}

void ProcessTree::noteStarted(qint64 pid)
{
    startedByUs().insert(pid);
}

void ProcessTree::noteCollected(qint64 pid)
{
    startedByUs().remove(pid);
}

void ProcessTree::childrenChanged()
{
    // A census never ends a tree, so the list stays as it is while we go through it.
    for (ProcessTree* tree : trees())
        tree->census();
    collectUnheldZombies(&ProcessTree::held);
}

bool ProcessTree::held(qint64 pid)
{
    if (startedByUs().contains(pid))
        return true;
    return std::any_of(trees().cbegin(), trees().cend(),
                       [pid](const ProcessTree* tree) { return tree->m_members.count(pid) != 0; });
}

ProcessTree::ProcessTree(qint64 rootPid, int rootPidfd, std::function<void()> emptied)
    : m_root(rootPid), m_rootPidfd(rootPidfd), m_emptied(std::move(emptied))
{
    // What the older trees have left with us so far is theirs: they take it before this one is the last.
    for (ProcessTree* tree : trees())
        tree->census();
    trees().push_back(this);
}

ProcessTree::~ProcessTree()
{
    trees().erase(std::find(trees().begin(), trees().end(), this));
    for (auto& [pid, member] : m_members) {
        delete member.notifier;
        close(member.pidfd);
    }
}

bool ProcessTree::signalAll(int signal)
{
    census();
    m_signal = signal;
    for (const auto& [pid, member] : m_members)
        sendSignal(member.pidfd, signal);
    return !m_members.empty();
}

void ProcessTree::refresh()
{
    census();
}

void ProcessTree::census()
{
    // Down from the root and from every process known, and from us for what was adopted; whatever turns
    // up is walked in turn.
    std::vector<std::pair<qint64, int>> parents{{m_root, m_rootPidfd}};
    for (const auto& [pid, member] : m_members)
        parents.emplace_back(pid, member.pidfd);
    if (trees().back() == this)
        parents.emplace_back(getpid(), -1);
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const auto [parent, parentPidfd] = parents[i];
        const QList<qint64> children = childrenOf(parent);
        for (const qint64 child : children) {
            if (!held(child) && addChild(child, parent, parentPidfd))
                parents.emplace_back(child, m_members.at(child).pidfd);
        }
    }
}

bool ProcessTree::addChild(qint64 pid, qint64 parent, int parentPidfd)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (pidfd < 0)
        return false;
    // Read once the pidfd holds the process: while that process runs, the pid is its; while the parent
    // runs (we always do), its pid was its when its children were listed. Otherwise the process is
    // left for a later look, by then re-parented to us.
    const std::optional<ProcessStat> stat = readStat(pid);
    if (!stat || stat->parent != parent || stat->state == 'Z' || hasEnded(pidfd) ||
        (parentPidfd >= 0 && hasEnded(parentPidfd))) {
        close(pidfd);
        return false;
    }
    auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] { memberEnded(pid); });
    m_members.emplace(pid, Member{pidfd, notifier});
    if (m_signal != 0)
        sendSignal(pidfd, m_signal);
    return true;
}

void ProcessTree::memberEnded(qint64 pid)
{
    forget(pid);
    // Its children are re-parented to us now.
    census();
    if (m_signal != 0 && m_members.empty())
        m_emptied();
}

void ProcessTree::forget(qint64 pid)
{
    const auto found = m_members.find(pid);
    if (found == m_members.end())
        return;
    // Perhaps inside its own notification: disabled now, deleted later.
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    collect(found->second.pidfd);
    close(found->second.pidfd);
    m_members.erase(found);
}

void ProcessTree::killAll(QDeadlineTimer deadline)
{
    signalAll(SIGKILL);
    while (!m_members.empty()) {
        std::vector<pollfd> ends;
        std::vector<qint64> pids;
        for (const auto& [pid, member] : m_members) {
            ends.push_back({member.pidfd, POLLIN, 0});
            pids.push_back(pid);
        }
        const int waited = poll(ends.data(), ends.size(), static_cast<int>(deadline.remainingTime()));
        if (waited == 0 || (waited < 0 && errno != EINTR))
            return;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].revents != 0)
                forget(pids[i]);
        }
        census();
    }
}
