#include "launcher/OrphanReaper_linux.h"

#include "launcher/Pidfd_linux.h"
#include "launcher/ProcessTree_linux.h"
#include "launcher/ProcFs_linux.h"
#include "platform/SignalPipe_linux.h"

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

OrphanReaper::OrphanReaper() = default;

OrphanReaper::~OrphanReaper()
{
    if (!m_adopting)
        return;
    SignalPipe::instance().unsubscribe(SIGCHLD, this);
    for (const auto& [pid, pidfd] : m_outside)
        close(pidfd);
    // We stay the subreaper: what has been adopted cannot go back, and a later reaper takes it.
    if (m_startedProcessesDescriptorLimit != RLIM_INFINITY) {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = m_startedProcessesDescriptorLimit;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
    }
}

void OrphanReaper::adoptOrphans()
{
    if (m_adopting)
        return;
    m_adopting = true;
    // Children we had before (a shell's, inherited across exec) are not the servers'.
    takeOutsideChildren();
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        m_startedProcessesDescriptorLimit = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Without the pipe, adopted processes are collected only when a stop looks for them.
    SignalPipe::instance().subscribe(SIGCHLD, this, [this] { childrenChanged(); });
}

void OrphanReaper::noteStarted(qint64 pid, bool contained)
{
    m_startedByUs.insert(pid);
    if (const rlim_t limit = m_startedProcessesDescriptorLimit; limit != RLIM_INFINITY) {
        rlimit restored{};
        if (prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, nullptr, &restored) == 0) {
            restored.rlim_cur = std::min(limit, restored.rlim_max);
            prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, &restored, nullptr);
        }
    }
    // Only while we are the subreaper can what it leaves come to us; then it stays out of every tree.
    if (contained || !m_adopting)
        return;
    if (const int pidfd = holdChild(pid, getpid(), -1); pidfd >= 0)
        m_outside.emplace(pid, pidfd);
}

void OrphanReaper::noteCollected(qint64 pid)
{
    m_startedByUs.remove(pid);
}

void OrphanReaper::addTree(ProcessTree* tree)
{
    // What the older trees have left with us so far is theirs: they take it before this one is the last.
    for (ProcessTree* elder : m_trees) {
        elder->census();
        elder->finishWalk();
    }
    // Whatever else of ours runs now cannot descend from a server that has only just started.
    takeOutsideChildren();
    m_trees.push_back(tree);
}

void OrphanReaper::removeTree(ProcessTree* tree)
{
    m_trees.erase(std::find(m_trees.begin(), m_trees.end(), tree));
}

bool OrphanReaper::isNewestTree(const ProcessTree* tree) const
{
    return !m_trees.empty() && m_trees.back() == tree;
}

void OrphanReaper::childrenChanged()
{
    refreshOutside();
    if (!m_trees.empty())
        m_trees.back()->adoptOrphaned();
    collectUnheldZombies();
}

bool OrphanReaper::heldOutside(qint64 pid) const
{
    return m_startedByUs.contains(pid) || m_outside.count(pid) != 0;
}

bool OrphanReaper::held(qint64 pid) const
{
    if (heldOutside(pid))
        return true;
    return std::any_of(m_trees.cbegin(), m_trees.cend(),
                       [pid](const ProcessTree* tree) { return tree->holds(pid); });
}

void OrphanReaper::takeOutsideChildren()
{
    const qint64 self = getpid();
    for (const qint64 child : childrenOf(self)) {
        if (held(child))
            continue;
        if (const int pidfd = holdChild(child, self, -1); pidfd >= 0)
            m_outside.emplace(child, pidfd);
    }
    refreshOutside();
}

void OrphanReaper::refreshOutside()
{
    for (auto it = m_outside.begin(); it != m_outside.end();) {
        if (!hasEnded(it->second)) {
            ++it;
            continue;
        }
        // A server without containment is collected by its launcher, which reports how it ended.
        if (!m_startedByUs.contains(it->first))
            collect(it->second);
        close(it->second);
        it = m_outside.erase(it);
    }
    std::vector<std::pair<qint64, int>> parents(m_outside.begin(), m_outside.end());
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const auto [parent, parentPidfd] = parents[i];
        for (const qint64 child : childrenOf(parent)) {
            if (m_outside.count(child) != 0)
                continue;
            if (const int pidfd = holdChild(child, parent, parentPidfd); pidfd >= 0) {
                m_outside.emplace(child, pidfd);
                parents.emplace_back(child, pidfd);
            }
        }
    }
}

void OrphanReaper::collectUnheldZombies()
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
