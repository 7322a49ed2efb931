#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

// One Telvora per user: the first start listens on a local socket (Linux: in the user's runtime folder;
// Windows: a named pipe whose name carries the user and the session), and a later start hands over to it
// (the running window comes to the front) instead of opening a second window that could file a second
// request. The claim and the socket's name are the platform's, in SingleInstance_<platform>.cpp.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        First,      // we listen; later starts reach us
        HandedOver, // another instance runs and has brought its window to the front
        NoAnswer,   // another instance accepted the connection but did not answer in time
        Unguarded   // the socket could not be set up; we run without the guard
    };

    // Linux: the socket in the user's runtime folder (XDG_RUNTIME_DIR), private to the user. Windows: the
    // pipe "telvora-<user's SID>-<session>", which only that user may open.
    static QString socketPathForUser();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

    // Blocks for at most a few seconds while another instance answers.
    Claim claim();
    // Each later start shows, raises and activates the window, or asks for attention when the desktop
    // refuses to give it the focus.
    void raiseOnRequest(QWidget* window);
    QString errorText() const { return m_errorText; }
    // Stops listening and removes the socket, for an end that skips the destructors.
    void release() { m_server.close(); }

signals:
    void raiseRequested();

private:
    bool listen();
    // Lets the instance at the other end bring its window to the front, where the system allows that only
    // to the program the user just started (Windows); nothing elsewhere.
    static void letRunningInstanceRaise(class QLocalSocket& running);
    // Asks an instance listening on the socket to raise its window; nothing when none accepts.
    std::optional<Claim> handOver();
    Claim unguarded(QString why);
    void answer(class QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer m_server;
    QString m_errorText;
    std::shared_ptr<void> m_claimHold; // Windows: the named mutex that marks the first start, held for life
};
