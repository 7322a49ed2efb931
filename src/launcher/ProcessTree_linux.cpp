#include "launcher/ProcessTree_linux.h"

#include "launcher/ProcFs_linux.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A look through thousands of processes reads /proc for each; it goes on in slices this long, so that
// the window's events are dealt with in between.
constexpr int WalkSliceMs = 15;

// Trees in the order their servers started: an adopted process found by no tree's end goes to the last.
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

// Our processes that are not the servers': pid and pidfd.
std::map<qint64, int>& outside()
{
    static std::map<qint64, int> processes;
    return processes;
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

int openPidfd(qint64 pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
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

// A pidfd for pid when it is a living child of parent (held through parentPidfd, -1 for ourselves):
// read once the pidfd holds the process, so that while it runs the pid is its, and while the parent runs
// its pid was its when its children were listed. -1 otherwise: it is left for a later look.
int holdChild(qint64 pid, qint64 parent, int parentPidfd)
{
    const int pidfd = openPidfd(pid);
    if (pidfd < 0)
        return -1;
    if (parent == getpid()) {
        // Our own child needs no look at /proc, which is slow with thousands of processes: the wait
        // tells whether the pidfd names a child of ours that still runs (and collects nothing).
        siginfo_t info{};
        int result = 0;
        do {
            result = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info,
                            WEXITED | WNOHANG | WNOWAIT);
        } while (result != 0 && errno == EINTR);
        if (result == 0 && info.si_pid == 0)
            return pidfd;
        close(pidfd);
        return -1;
    }
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    if (!stat || stat->parent != parent || stat->state == 'Z' || hasEnded(pidfd) ||
        (parentPidfd >= 0 && hasEnded(parentPidfd))) {
        close(pidfd);
        return -1;
    }
    return pidfd;
}

bool heldOutside(qint64 pid)
{
    return startedByUs().contains(pid) || outside().count(pid) != 0;
}

// Drops what of ours from elsewhere has ended, and takes in what those processes have started since.
void refreshOutside()
{
    std::map<qint64, int>& processes = outside();
    for (auto it = processes.begin(); it != processes.end();) {
        if (!hasEnded(it->second)) {
            ++it;
            continue;
        }
        // A server without containment is collected by its launcher, which reports how it ended.
        if (!startedByUs().contains(it->first))
            collect(it->second);
        close(it->second);
        it = processes.erase(it);
    }
    std::vector<std::pair<qint64, int>> parents(processes.begin(), processes.end());
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const auto [parent, parentPidfd] = parents[i];
        for (const qint64 child : childrenOf(parent)) {
            if (processes.count(child) != 0)
                continue;
            if (const int pidfd = holdChild(child, parent, parentPidfd); pidfd >= 0) {
                processes.emplace(child, pidfd);
                parents.emplace_back(child, pidfd);
            }
        }
    }
}

// Adopted processes that ended before any tree took them, and ours from elsewhere that ended.
void collectUnheldZombies(const std::function<bool(qint64)>& held)
{
    const qint64 self = getpid();
    for (const qint64 child : childrenOf(self)) {
        if (held(child))
            continue;
        // Through a pidfd, so that nothing but this child of ours can be collected.
        const int pidfd = openPidfd(child);
        if (pidfd < 0)
            continue;
        collect(pidfd);
        close(pidfd);
    }
}

// A pidfd for every process of a tree: a server that starts many must not run us out of descriptors.
// What we start gets the limit back as it was.
rlim_t raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return RLIM_INFINITY;
    const rlim_t previous = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    return previous;
}

rlim_t& startedProcessesDescriptorLimit()
{
    static rlim_t limit = RLIM_INFINITY;
    return limit;
}

} // namespace

void ProcessTree::takeOutsideChildren()
{
    const qint64 self = getpid();
    for (const qint64 child : childrenOf(self)) {
        if (held(child))
            continue;
        if (const int pidfd = holdChild(child, self, -1); pidfd >= 0)
            outside().emplace(child, pidfd);
    }
    refreshOutside();
}

void ProcessTree::adoptOrphans()
{
    static QPointer<QSocketNotifier> wake;
    if (wakePipe[0] < 0) {
        // Children we had before (a shell's, inherited across exec) are not the servers'.
        takeOutsideChildren();
        startedProcessesDescriptorLimit() = raiseDescriptorLimit();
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

void ProcessTree::noteStarted(qint64 pid, bool contained)
{
    startedByUs().insert(pid);
    if (const rlim_t limit = startedProcessesDescriptorLimit(); limit != RLIM_INFINITY) {
        rlimit restored{};
        if (prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, nullptr, &restored) == 0) {
            restored.rlim_cur = std::min(limit, restored.rlim_max);
            prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, &restored, nullptr);
        }
    }
    // Only while we are the subreaper can what it leaves come to us; then it stays out of every tree.
    if (contained || wakePipe[0] < 0)
        return;
    if (const int pidfd = holdChild(pid, getpid(), -1); pidfd >= 0)
        outside().emplace(pid, pidfd);
}

void ProcessTree::noteCollected(qint64 pid)
{
    startedByUs().remove(pid);
}

void ProcessTree::childrenChanged()
{
    refreshOutside();
    if (!trees().empty())
        trees().back()->adoptOrphaned();
    collectUnheldZombies(&ProcessTree::held);
}

bool ProcessTree::held(qint64 pid)
{
    if (heldOutside(pid))
        return true;
    return std::any_of(trees().cbegin(), trees().cend(),
                       [pid](const ProcessTree* tree) { return tree->m_members.count(pid) != 0; });
}

ProcessTree::ProcessTree(qint64 rootPid, int rootPidfd, std::function<void()> emptied)
    : m_root(rootPid), m_rootPidfd(rootPidfd), m_emptied(std::move(emptied))
{
    // What the older trees have left with us so far is theirs: they take it before this one is the last.
    for (ProcessTree* tree : trees()) {
        tree->census();
        tree->finishWalk();
    }
    // Whatever else of ours runs now cannot descend from a server that has only just started.
    takeOutsideChildren();
    trees().push_back(this);
    m_ends = epoll_create1(EPOLL_CLOEXEC);
    if (m_ends >= 0) {
        m_endsNotifier = new QSocketNotifier(m_ends, QSocketNotifier::Read, this);
        connect(m_endsNotifier, &QSocketNotifier::activated, this, [this] { membersEnded(); });
    }
    m_walkSoon.setSingleShot(true);
    m_walkSoon.setInterval(0);
    connect(&m_walkSoon, &QTimer::timeout, this, [this] {
        if (!walkSome(QDeadlineTimer(WalkSliceMs))) {
            m_walkSoon.start();
            return;
        }
        if (m_signal != 0 && m_members.empty())
            m_emptied();
    });
}

ProcessTree::~ProcessTree()
{
    trees().erase(std::find(trees().begin(), trees().end(), this));
    for (auto& [pid, member] : m_members)
        close(member.pidfd);
    delete m_endsNotifier;
    if (m_ends >= 0)
        close(m_ends);
}

bool ProcessTree::signalAll(int signal)
{
    // Thousands of signals take the kernel a while: those known are sent in slices from the event loop,
    // those found later as they are found.
    m_signal = signal;
    m_toSignal.clear();
    for (const auto& [pid, member] : m_members)
        m_toSignal.push_back(pid);
    census();
    return !m_members.empty();
}

bool ProcessTree::hasMembers() const
{
    // A look still under way may find more.
    return !m_members.empty() || !m_walk.empty() || !m_toSignal.empty();
}

void ProcessTree::refresh()
{
    census();
    adoptOrphaned();
}

void ProcessTree::census()
{
    // Down from the root and from every process known, and from us for what was adopted; whatever turns
    // up is walked in turn.
    refreshOutside();
    walkDown(m_root);
    for (const auto& [pid, member] : m_members)
        walkDown(pid);
    if (trees().back() == this)
        walkDown(getpid());
}

void ProcessTree::adoptOrphaned()
{
    walkDown(getpid());
}

void ProcessTree::walkDown(qint64 parent)
{
    m_walk.push_back(parent);
    if (!m_walkSoon.isActive())
        m_walkSoon.start();
}

bool ProcessTree::walkSome(QDeadlineTimer budget)
{
    while (!m_toSignal.empty()) {
        if (const auto found = m_members.find(m_toSignal.front()); found != m_members.end())
            sendSignal(found->second.pidfd, m_signal);
        m_toSignal.pop_front();
        if (budget.hasExpired())
            return false;
    }
    const qint64 self = getpid();
    while (!m_walk.empty()) {
        const qint64 parent = m_walk.front();
        m_walk.pop_front();
        // A member that has ended since it was queued has left its children with us.
        int parentPidfd = -1;
        if (parent == m_root) {
            parentPidfd = m_rootPidfd;
        } else if (parent != self) {
            const auto found = m_members.find(parent);
            if (found == m_members.end())
                continue;
            parentPidfd = found->second.pidfd;
        }
        for (const qint64 child : childrenOf(parent)) {
            if (!held(child) && addChild(child, parent, parentPidfd))
                m_walk.push_back(child);
            if (budget.hasExpired()) {
                // Listed again next time; those held by then are passed over.
                m_walk.push_front(parent);
                return false;
            }
        }
    }
    return true;
}

void ProcessTree::finishWalk()
{
    m_walkSoon.stop();
    walkSome(QDeadlineTimer(QDeadlineTimer::Forever));
}

bool ProcessTree::addChild(qint64 pid, qint64 parent, int parentPidfd)
{
    const int pidfd = holdChild(pid, parent, parentPidfd);
    if (pidfd < 0)
        return false;
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.u64 = static_cast<quint64>(pid);
    if (m_ends < 0 || epoll_ctl(m_ends, EPOLL_CTL_ADD, pidfd, &watch) != 0) {
        close(pidfd);
        return false;
    }
    m_members.emplace(pid, Member{pidfd});
    if (m_signal != 0)
        sendSignal(pidfd, m_signal);
    return true;
}

void ProcessTree::membersEnded()
{
    // A few at a time: the notifier fires again while more have ended.
    epoll_event ended[64];
    const int count = epoll_wait(m_ends, ended, 64, 0);
    for (int i = 0; i < count; ++i)
        forget(static_cast<qint64>(ended[i].data.u64));
    // Their children are re-parented to us now; one look serves a whole burst of ends.
    if (count > 0)
        adoptOrphaned();
}

void ProcessTree::forget(qint64 pid)
{
    const auto found = m_members.find(pid);
    if (found == m_members.end())
        return;
    epoll_ctl(m_ends, EPOLL_CTL_DEL, found->second.pidfd, nullptr);
    collect(found->second.pidfd);
    close(found->second.pidfd);
    m_members.erase(found);
}

void ProcessTree::killAll(QDeadlineTimer deadline)
{
    signalAll(SIGKILL);
    waitUntilEmpty(deadline);
}

bool ProcessTree::waitUntilEmpty(QDeadlineTimer deadline)
{
    finishWalk();
    std::vector<pollfd> ends;
    std::vector<qint64> pids;
    while (!m_members.empty()) {
        ends.clear();
        pids.clear();
        for (const auto& [pid, member] : m_members) {
            ends.push_back({member.pidfd, POLLIN, 0});
            pids.push_back(pid);
        }
        const int waited = poll(ends.data(), ends.size(), static_cast<int>(deadline.remainingTime()));
        if (waited == 0 || (waited < 0 && errno != EINTR))
            return false;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].revents != 0)
                forget(pids[i]);
        }
        // What the ended left with us.
        adoptOrphaned();
        finishWalk();
    }
    return true;
}
