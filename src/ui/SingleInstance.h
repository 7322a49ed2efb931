#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

// One Telvora per user: the first start listens on a local socket (Linux: in a folder of the user's own;
// Windows: a named pipe whose name carries the user and the session), and a later start hands over to it
// (the running window comes to the front) instead of opening a second window that could file a second
// request. The claim and the place are the platform's: SingleInstance_<platform>.cpp and
// SingleInstancePlace_<platform>.cpp.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim
    {
        First,      // we listen; later starts reach us
        HandedOver, // another instance runs and has brought its window to the front
        NoAnswer,   // another instance accepted the connection but did not answer in time
        // No socket that every start would find and only this user can use: no place for it, something
        // else where it goes, or listening failed. A start never runs without the guard.
        Refused
    };

    // Where the socket goes: a folder that only this user can use, so that no one else can listen in our
    // place or keep us from listening.
    struct Place
    {
        QString socketPath; // empty when there is no such folder
        QString problem;    // why there is none
    };
    // Linux: XDG_RUNTIME_DIR when it is such a folder and short enough for a socket's address, else a folder
    // of the user's own among the temporary files, or in /tmp when those lie too deep (made when missing).
    // Windows: the pipe "telvora-<user's SID>-<session>", which only that user may open. Platform code.
    static Place placeForUser();

    explicit SingleInstance(Place place, QObject* parent = nullptr);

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
    // What the platform holds for as long as this first start runs, in SingleInstance_<platform>.cpp; none
    // on Linux, where binding the socket marks the first start by itself.
    struct System;

    bool listen();
    // Asks an instance listening on the socket to raise its window; nothing when none accepts.
    std::optional<Claim> handOver();
    Claim refused(QString why);
    Claim cannotListen();
    void answer(class QLocalSocket* socket);

    Place m_place;
    QString m_socketPath;
    QLocalServer m_server;
    QString m_errorText;
    // Last, so that it goes before m_server stops listening: a start in between never finds a mark that
    // nobody answers for. Shared only so that its deleter is fixed where the platform makes it.
    std::shared_ptr<System> m_system;
};
