#pragma once

#include <QDeadlineTimer>
#include <QObject>

#include <functional>
#include <map>

class QSocketNotifier;

// Every process that descends from one contained remote-control server, for a stop that must reach them
// all: what the server forks, what those fork, and what calls setsid to leave its group and session.
//
// Telvora becomes the child subreaper before it starts a contained server, so a process whose parent
// ends is re-parented to Telvora instead of init and stays within reach. Telvora starts no other
// processes: a child of ours that the launcher did not start was adopted so, and belongs to the tree
// started last (a tree being stopped rarely starts anything; what it does start once a newer one runs
// is ended with the newer one). Adopted processes are collected as they end.
//
// A process is held by a pidfd from the moment it is found, and found only while its parent is known
// to be alive, so no signal reaches a process that merely got a recycled pid.
class ProcessTree : public QObject
{
public:
    // Makes Telvora the subreaper of its descendants from now on, and collects adopted ones as they end.
    static void adoptOrphans();
    // What the launcher starts and collects itself: never taken for adopted.
    static void noteStarted(qint64 pid);
    static void noteCollected(qint64 pid);

    // root: the started server, held by rootPidfd (owned by the caller, open as long as this tree).
    // emptied: called, from the event loop, when a signal has been sent and the last process but the
    // root has ended.
    ProcessTree(qint64 rootPid, int rootPidfd, std::function<void()> emptied);
    ~ProcessTree() override;

    // Sends signal to every process of the tree but the root, and to each one found later, until
    // another signal is chosen. Returns whether any process was found.
    bool signalAll(int signal);
    // Whether a process of the tree other than the root still runs, as last seen.
    bool hasMembers() const { return !m_members.empty(); }
    // Ends the tree at once for a launcher going away: SIGKILL to every process found, again to what
    // their ends bring to light, until none is left or the deadline passes.
    void killAll(QDeadlineTimer deadline);
    // Looks for processes of the tree not found yet: after the root has ended, say.
    void refresh();

private:
    struct Member
    {
        int pidfd = -1;
        QSocketNotifier* notifier = nullptr;
    };

    static void childrenChanged();
    static bool held(qint64 pid);
    void census();
    // Adds pid when it is a living child of parent, held through parentPidfd; returns whether it did.
    bool addChild(qint64 pid, qint64 parent, int parentPidfd);
    void memberEnded(qint64 pid);
    void forget(qint64 pid);

    qint64 m_root;
    int m_rootPidfd;
    std::function<void()> m_emptied;
    std::map<qint64, Member> m_members;
    int m_signal = 0; // what every process found is sent; 0 before the stop
};
