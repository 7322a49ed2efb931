#include "launcher/ProcessTree_linux.h"

#include "launcher/OrphanReaper_linux.h"
#include "launcher/Pidfd_linux.h"
#include "launcher/ProcFs_linux.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

// A look through thousands of processes reads /proc for each; it goes on in slices this long, so that
// the window's events are dealt with in between.
constexpr int WalkSliceMs = 15;

} // namespace

ProcessTree::ProcessTree(OrphanReaper& reaper, qint64 rootPid, int rootPidfd, std::function<void()> emptied)
    : m_reaper(reaper), m_root(rootPid), m_rootPidfd(rootPidfd), m_emptied(std::move(emptied))
{
    m_reaper.addTree(this);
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
    m_reaper.removeTree(this);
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
    m_reaper.refreshOutside();
    walkDown(m_root);
    for (const auto& [pid, member] : m_members)
        walkDown(pid);
    if (m_reaper.isNewestTree(this))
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
            if (!m_reaper.held(child) && addChild(child, parent, parentPidfd))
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
