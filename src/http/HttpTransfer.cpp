#include "HttpTransfer.h"

#include "TlsContextShare.h"

#include <QSslSocket>

HttpTransfer::HttpTransfer(HttpRequest request, const QNetworkProxy& proxy,
                           std::optional<QSslConfiguration> tls, qint64 maxBody, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_proxy(proxy), m_tls(std::move(tls)),
      m_response(maxBody)
{}

void HttpTransfer::start()
{
    // From the event loop: a socket can fail inside its connect call (a refused loopback port), and
    // whoever starts a transfer gets its end later, never before start() returns.
    QMetaObject::invokeMethod(this, &HttpTransfer::connectSocket, Qt::QueuedConnection);
}

void HttpTransfer::connectSocket()
{
    if (m_finished)
        return;
    // Not even a connection for a request that cannot be written.
    if (!m_request.wireBytes())
        return refuse();
    QSslSocket* tls = nullptr;
    if (m_tls) {
        tls = new QSslSocket(this);
        tls->setSslConfiguration(*m_tls);
        if (m_tlsContexts)
            m_tlsContexts->lendTo(*tls);
        // Not ignored: the handshake fails on any of them.
        connect(tls, &QSslSocket::sslErrors, this,
                [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
        connect(tls, &QSslSocket::encrypted, this, [this, tls] {
            if (m_tlsContexts)
                m_tlsContexts->keepFrom(*tls);
            emit encrypted();
            if (m_finished)
                return;
            emit progress();
            if (!m_finished)
                send();
        });
        m_socket = tls;
    } else {
        m_socket = new QTcpSocket(this);
    }
    connect(m_socket, &QAbstractSocket::connected, this, [this] {
        // Through a SOCKS proxy the descriptor is a number of Qt's, not the system's: a reset there stays
        // unseen, and the end counts as orderly.
        if (!m_tls && m_socket->proxy().type() == QNetworkProxy::NoProxy)
            m_resetWatch.watch(m_socket->socketDescriptor());
        emit progress();
        if (!m_tls && !m_finished)
            send();
    });
    connect(m_socket, &QIODevice::bytesWritten, this, [this] { emit progress(); });
    connect(m_socket, &QIODevice::readyRead, this, &HttpTransfer::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpTransfer::onError);
    connect(m_socket, &QAbstractSocket::disconnected, this,
            [this] { onError(QAbstractSocket::RemoteHostClosedError); });

    const QString host = m_request.url.host();
    const quint16 port = quint16(m_request.url.port(m_tls ? 443 : 80));
    m_socket->setProxy(QNetworkProxy::NoProxy);
    if (m_proxy.type() == QNetworkProxy::HttpProxy && !m_tls) {
        m_requestThroughProxy = true;
        m_socket->connectToHost(m_proxy.hostName(), m_proxy.port());
        return;
    }
    if (m_proxy.type() == QNetworkProxy::HttpProxy || m_proxy.type() == QNetworkProxy::Socks5Proxy)
        m_socket->setProxy(m_proxy);
    if (tls)
        tls->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void HttpTransfer::abort()
{
    if (m_finished)
        return;
    m_finished = true;
    m_resetWatch.release();
    if (!m_socket)
        return;
    disconnect(m_socket, nullptr, this, nullptr);
    // Not inside the socket's own signal (a TLS socket carries on with its handshake after `encrypted`):
    // from the event loop, or with this transfer when it goes first.
    QMetaObject::invokeMethod(m_socket, &QAbstractSocket::abort, Qt::QueuedConnection);
}

bool HttpTransfer::throughProxy() const
{
    return m_proxy.type() == QNetworkProxy::HttpProxy || m_proxy.type() == QNetworkProxy::Socks5Proxy;
}

QSslConfiguration HttpTransfer::tlsSession() const
{
    const auto* tls = qobject_cast<const QSslSocket*>(m_socket);
    return tls ? tls->sslConfiguration() : QSslConfiguration();
}

void HttpTransfer::send()
{
    QByteArray authorization;
    if (m_requestThroughProxy && !m_proxy.user().isEmpty())
        authorization =
            "Basic " + (m_proxy.user() + QLatin1Char(':') + m_proxy.password()).toUtf8().toBase64();
    const std::optional<QByteArray> bytes = m_request.wireBytes(m_requestThroughProxy, authorization);
    if (!bytes)
        return refuse();
    m_socket->write(*bytes);
}

void HttpTransfer::onReadyRead()
{
    if (m_finished)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    m_answerStarted = true;
    const int interim = m_response.interimAnswers();
    const HttpResponseReader::State state = m_response.state();
    const qsizetype body = m_response.body().size();
    m_response.read(bytes);
    // Bytes of an unfinished head are no progress: a head must arrive whole within the no-progress bound.
    if (m_response.interimAnswers() != interim || m_response.state() != state ||
        m_response.body().size() != body)
        emit progress();
    if (m_finished)
        return;
    if (m_response.state() == HttpResponseReader::State::Complete ||
        m_response.state() == HttpResponseReader::State::Failed)
        finish();
}

void HttpTransfer::onError(QAbstractSocket::SocketError error)
{
    if (m_finished)
        return;
    // What is still buffered belongs to the answer.
    onReadyRead();
    if (m_finished)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError && m_answerStarted) {
        // The end of the connection: in order, it ends a body that runs to it; it cuts anything else.
        m_response.end(howEnded());
    } else {
        m_socketError = error;
        m_socketErrorText = m_socket->errorString();
    }
    finish();
}

// Qt reports the end of a connection alike whether the peer closed it or reset it, and under TLS whether
// or not close_notify came first; only an end in order shows that the peer sent all it meant to.
HttpResponseReader::End HttpTransfer::howEnded() const
{
    using End = HttpResponseReader::End;
    if (m_tls) {
        // Qt's TLS backends (OpenSSL and Schannel alike) report the peer's close_notify in these words of
        // their own, and a TCP close beneath TLS in the plain socket's.
        const bool closeNotify =
            m_socket->errorString() == QSslSocket::tr("The TLS/SSL connection has been closed");
        return closeNotify ? End::Orderly : End::Abrupt;
    }
    return m_resetWatch.wasReset() ? End::Abrupt : End::Orderly;
}

void HttpTransfer::refuse()
{
    m_requestRefused = true;
    finish();
}

void HttpTransfer::finish()
{
    abort();
    emit finished();
}
