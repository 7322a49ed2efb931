#pragma once

#include <QObject>
#include <QSet>

#include <sys/resource.h>

#include <map>
#include <vector>

class ProcessTree;

// Keeps what contained remote-control servers leave behind within our reach. Before the first contained
// server starts, it makes the program the child subreaper of its descendants, so that a process whose
// parent ends is re-parented to us instead of init; it collects adopted processes as they end (on
// SIGCHLD, through the SignalPipe), and tells the servers' processes from ours from elsewhere: the
// children we had before (a shell's, inherited across exec), servers started without containment, and
// what descends from those. One per program, held by its ServerStarter: being the subreaper and SIGCHLD
// belong to the whole process.
class OrphanReaper : public QObject
{
public:
    OrphanReaper();
    ~OrphanReaper() override;
    OrphanReaper(const OrphanReaper&) = delete;
    OrphanReaper& operator=(const OrphanReaper&) = delete;

    // Makes the program the subreaper from now on, and collects adopted processes as they end.
    void adoptOrphans();
    // What the launcher starts and collects itself: never taken for adopted. A server started without
    // containment is not the trees', nor is anything it leaves with us.
    void noteStarted(qint64 pid, bool contained);
    void noteCollected(qint64 pid);

    // The trees of the contained servers, in the order their servers started: an adopted process found
    // by no tree's end goes to the last. A new tree's elders take first what they have left with us.
    void addTree(ProcessTree* tree);
    void removeTree(ProcessTree* tree);
    bool isNewestTree(const ProcessTree* tree) const;
    // Whether a tree or the outside set holds pid, or the launcher started it.
    bool held(qint64 pid) const;
    // Our children that no tree holds, and what descends from them, are ours from elsewhere from now on.
    void takeOutsideChildren();
    // Drops what of ours from elsewhere has ended, and takes in what those processes have started since.
    void refreshOutside();

private:
    void childrenChanged();
    bool heldOutside(qint64 pid) const;
    // Adopted processes that ended before any tree took them, and ours from elsewhere that ended.
    void collectUnheldZombies();

    bool m_adopting = false;
    std::vector<ProcessTree*> m_trees;
    QSet<qint64> m_startedByUs;
    std::map<qint64, int> m_outside; // pid and pidfd
    // A pidfd for every process of a tree: a server that starts many must not run us out of descriptors.
    // What we start gets the limit back as it was.
    rlim_t m_startedProcessesDescriptorLimit = RLIM_INFINITY;
};
