#pragma once

#include <QDeadlineTimer>
#include <QObject>

// One started remote-control server as the platform holds it: what Linux and Windows do differently to
// learn of its end, ask it and what descends from it to end, kill them, wait for them and collect the
// program. When each happens is ServerLauncher's (its Watch), the same on both. Deleting it stops
// watching and leaves the program running.
//
// Linux: a contained program leads a process group of its own, whose id is the program's pid, and its
// descendants are kept in a ProcessTree. An ended program is collected only once nothing more may be
// signalled to its group: until then its pid, and with it the group id, cannot pass to any other
// process, so a signal to the group reaches only processes of the group we started.
// Windows: a contained program runs in a job object of its own, which holds whatever it starts; the
// process and job handles are held until it is collected, so neither can name anything else meanwhile.
class ServerProcess : public QObject
{
    Q_OBJECT
public:
    enum class Look
    {
        BesideEventLoop, // in slices from the event loop; a look under way counts as descendants left
        AtOnce           // blocking, before the call returns
    };

    virtual qint64 processId() const = 0;
    // Whether it was started contained, so that it and what it starts can be stopped.
    virtual bool contained() const = 0;

    // Contained only. Asks the program and everything descending from it to end (SIGTERM to each and to
    // its group; Windows: WM_CLOSE to the top-level windows of the job's processes).
    virtual void askToEnd() = 0;
    // Contained only. Ends them at once (SIGKILL; Windows: the job terminated).
    virtual void kill() = 0;
    // Looks again for processes descending from the program: once it has ended, its children have come
    // to us. Windows: the job holds them already.
    virtual void lookForDescendants(Look look) = 0;
    // Whether a process descending from the program, other than the program, still runs as last seen.
    virtual bool anyDescendantLeft() const = 0;
    // Blocks, running no event loop, until the program and every descendant known has ended or the
    // deadline passes (Windows: the program; its job's processes end together when the job is killed).
    virtual void waitForEnd(QDeadlineTimer deadline) = 0;
    // Collects the ended program; afterwards nothing is signalled any more.
    virtual void collect() = 0;

signals:
    // Once, from the event loop, never inside the start: a program ended by a signal as 128 + signal,
    // the way a shell reports it; a failed query as 0.
    void ended(quint32 exitCode);
    // After askToEnd: the descendants may all have ended (Linux: the last one found has; Windows: the
    // job is asked every 50 ms, since it signals nothing when it empties).
    void descendantsMayBeGone();
};
