/*
 * Speaks a one-line protocol over a local socket: a later start connects and sends the raise
 * request, the listening instance emits raiseRequested() and answers, and that answer decides the
 * later start's Claim. The window reacts only once raiseOnRequest() has tied the signal to it.
 */
#include "SingleInstance.h"

#include "ForegroundRight.h"
#include "TaskbarButton.h"

#include <QLocalSocket>
#include <QWidget>

namespace {

const QByteArray RaiseRequest = "raise\n";
const QByteArray RaiseAnswer = "raised\n";
constexpr int ConnectWaitMs = 1000;
constexpr int AnswerWaitMs = 3000;

} // namespace

SingleInstance::SingleInstance(Place place, QObject* parent)
    : QObject(parent), m_place(std::move(place)), m_socketPath(m_place.socketPath)
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            answer(socket);
    });
}

std::optional<SingleInstance::Claim> SingleInstance::handOver()
{
    QLocalSocket running;
    running.connectToServer(m_socketPath);
    if (!running.waitForConnected(ConnectWaitMs))
        return std::nullopt;
    // Must come before the request, because the other side raises its window on reading it.
    passForegroundRight(running);
    running.write(RaiseRequest);
    running.waitForBytesWritten(AnswerWaitMs);
    // Each wait allows three seconds for more bytes; a timeout or a disconnect ends the loop, and
    // a missing or partial line then compares unequal, giving NoAnswer.
    while (!running.canReadLine() && running.waitForReadyRead(AnswerWaitMs)) {
    }
    return running.readLine() == RaiseAnswer ? Claim::HandedOver : Claim::NoAnswer;
}

SingleInstance::Claim SingleInstance::refused(QString why)
{
    m_errorText = std::move(why);
    return Claim::Refused;
}

SingleInstance::Claim SingleInstance::cannotListen()
{
    return refused(QStringLiteral("cannot listen on %1: %2").arg(m_socketPath, m_server.errorString()));
}

void SingleInstance::raiseOnRequest(QWidget* window)
{
    connect(this, &SingleInstance::raiseRequested, window, [window] {
        TaskbarButton::restore(*window);
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
        // Desktops may refuse to move the focus to a program the user did not click; then at least the
        // task bar shows that it wants attention.
        if (!window->isActiveWindow())
            TaskbarButton::askForAttention(*window);
    });
}

void SingleInstance::answer(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A request may arrive in pieces; the bytes stay buffered until the newline comes.
        if (!socket->canReadLine())
            return;
        if (socket->readLine() == RaiseRequest) {
            // Emitted first, so slots called directly have run before the answer is written.
            emit raiseRequested();
            socket->write(RaiseAnswer);
        }
        socket->disconnectFromServer();
    });
}
