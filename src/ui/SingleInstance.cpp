#include "SingleInstance.h"

#include <QApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QByteArray RaiseRequest = "raise\n";
const QByteArray RaiseAnswer = "raised\n";
constexpr int ConnectWaitMs = 1000;
constexpr int AnswerWaitMs = 3000;
constexpr int LockWaitMs = 5000;

} // namespace

QString SingleInstance::socketPathForUser()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/telvora.instance");
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection())
            answer(socket);
    });
}

SingleInstance::Claim SingleInstance::claim()
{
    // Two starts at once must not both take a leftover socket for stale and both listen. A lock held by a
    // process that no longer exists is taken over at once.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(LockWaitMs)) {
        m_errorText = QStringLiteral("cannot lock %1.lock").arg(m_socketPath);
        return Claim::Unguarded;
    }

    QLocalSocket running;
    running.connectToServer(m_socketPath);
    if (running.waitForConnected(ConnectWaitMs)) {
        running.write(RaiseRequest);
        running.waitForBytesWritten(AnswerWaitMs);
        while (!running.canReadLine() && running.waitForReadyRead(AnswerWaitMs)) {
        }
        return running.readLine() == RaiseAnswer ? Claim::HandedOver : Claim::NoAnswer;
    }

    // Nobody listens: whatever socket file is there was left by an instance that was killed.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath)) {
        m_errorText = m_server.errorString();
        return Claim::Unguarded;
    }
    return Claim::First;
}

void SingleInstance::raiseOnRequest(QWidget* window)
{
    connect(this, &SingleInstance::raiseRequested, window, [window] {
        if (window->isMinimized())
            window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
        // Desktops may refuse to move the focus to a program the user did not click; then at least the
        // task bar shows that it wants attention.
        if (!window->isActiveWindow())
            QApplication::alert(window);
    });
}

void SingleInstance::answer(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine())
            return;
        if (socket->readLine() == RaiseRequest) {
            emit raiseRequested();
            socket->write(RaiseAnswer);
        }
        socket->disconnectFromServer();
    });
}
