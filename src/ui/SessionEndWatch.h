#pragma once

#include <QObject>

// Tells when the user's session ends while the program runs: the session manager's end of session
// (logout or shutdown), a request to end the program (SIGTERM, SIGHUP on Linux), or the display going
// away. One per program.
class SessionEndWatch : public QObject
{
    Q_OBJECT
public:
    explicit SessionEndWatch(QObject* parent = nullptr);
    ~SessionEndWatch() override;

signals:
    // From the event loop; or, when displayGone, from inside the window system's own processing, where
    // no event loop may run any more: the program must end before the slot returns.
    void ending(bool displayGone);

private:
    // The platform's own sources, in SessionEndWatch_<platform>.cpp.
    void watchPlatform();
    void unwatchPlatform();
};
