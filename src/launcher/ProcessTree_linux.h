#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class OrphanReaper;
class QSocketNotifier;

// Every process that descends from one contained remote-control server, for a stop that must reach them
// all: what the server forks, what those fork, and what calls setsid to leave its group and session.
//
// The OrphanReaper makes Telvora the child subreaper before it starts a contained server, so a process
// whose parent ends is re-parented to Telvora instead of init and stays within reach. A child of ours that
// the launcher did not start was adopted so, and belongs to the tree whose process ended (or, found later,
// to the tree started last), unless the reaper holds it as one of ours from elsewhere.
//
// A process is held by a pidfd from the moment it is found, and found only while its parent is known
// to be alive, so no signal reaches a process that merely got a recycled pid. The work is in proportion
// to the processes: a full look through the tree happens when a stop begins, when its grace ends and when
// the server ends; an ended member only brings a look at our own children (where its children went).
class ProcessTree : public QObject
{
public:
    // root: the started server, held by rootPidfd (owned by the caller, open as long as this tree).
    // emptied: called, from the event loop, when a signal has been sent and the last process but the
    // root has ended. reaper knows of the tree as long as it exists.
    ProcessTree(OrphanReaper& reaper, qint64 rootPid, int rootPidfd, std::function<void()> emptied);
    ~ProcessTree() override;

    // Sends signal to every process of the tree but the root, and to each one found later, until
    // another signal is chosen. Returns whether any process was found.
    bool signalAll(int signal);
    // Whether a process of the tree other than the root still runs, as last seen, or a look for more is
    // still under way.
    bool hasMembers() const;
    // Finishes a look under way at once, blocking.
    void finishWalk();
    // Ends the tree at once for a launcher going away: SIGKILL to every process found, again to what
    // their ends bring to light, until none is left or the deadline passes.
    void killAll(QDeadlineTimer deadline);
    // Blocks until every process of the tree but the root has ended, or the deadline passes; returns
    // whether they all have. Runs no event loop.
    bool waitUntilEmpty(QDeadlineTimer deadline);
    // Looks for processes of the tree not found yet: after the root has ended, say.
    void refresh();
    // Looks under the root and every member again (and under us, for the newest tree).
    void census();
    // Takes our own children that nobody holds, and what descends from them.
    void adoptOrphaned();
    bool holds(qint64 pid) const { return m_members.count(pid) != 0; }

private:
    struct Member
    {
        int pidfd = -1;
    };

    // Queues a process whose children are to be looked at; the look runs from the event loop in slices.
    void walkDown(qint64 parent);
    // Looks until the queue is empty or the budget is spent; returns whether the queue is empty.
    bool walkSome(QDeadlineTimer budget);
    // Adds pid when it is a living child of parent, held through parentPidfd; returns whether it did.
    bool addChild(qint64 pid, qint64 parent, int parentPidfd);
    void membersEnded();
    void forget(qint64 pid);

    OrphanReaper& m_reaper;
    qint64 m_root;
    int m_rootPidfd;
    std::function<void()> m_emptied;
    std::map<qint64, Member> m_members;
    int m_signal = 0;              // what every process found is sent; 0 before the stop
    std::deque<qint64> m_walk;     // processes whose children are still to be looked at
    std::deque<qint64> m_toSignal; // members still to be sent m_signal
    QTimer m_walkSoon;
    // Every member's pidfd in one epoll set, so that thousands of members cost the event loop one
    // descriptor and an end costs no work in proportion to the others.
    int m_ends = -1;
    QSocketNotifier* m_endsNotifier = nullptr;
};
