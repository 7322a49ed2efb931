#include "HttpTransfer.h"

#include "TlsContextShare.h"

#include <QSslSocket>

namespace {

// Discovery, then at most NTLM's two steps: a proxy that asks again after those is refusing.
constexpr int MaxProxyChallenges = 3;
// A proxy's own answers (a 407 page, a refused tunnel) are short.
constexpr qint64 MaxProxyAnswerBody = 64 * 1024;

// Whether the proxy keeps the connection after this answer, so the next step can follow on it.
bool keptOpen(const HttpResponseReader& answer)
{
    if (!answer.framed())
        return false;
    for (const char* name : {"Connection", "Proxy-Connection"})
        for (const QByteArray& option : answer.headerList(name))
            if (option.compare("close", Qt::CaseInsensitive) == 0)
                return false;
    return true;
}

// The proxy's refusal of a tunnel in the socket errors Qt's own tunnel gives, so its texts stay the same.
QAbstractSocket::SocketError tunnelRefusal(int status)
{
    switch (status) {
    case 403:
    case 405:
        return QAbstractSocket::SocketAccessError;
    case 404:
        return QAbstractSocket::HostNotFoundError;
    case 407:
        return QAbstractSocket::ProxyAuthenticationRequiredError;
    case 503:
        return QAbstractSocket::ConnectionRefusedError;
    default:
        return QAbstractSocket::ProxyProtocolError;
    }
}

} // namespace

HttpTransfer::HttpTransfer(HttpRequest request, const QNetworkProxy& proxy,
                           std::optional<QSslConfiguration> tls, qint64 maxBody, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_proxy(proxy), m_tls(std::move(tls)),
      m_response(maxBody), m_proxyAuthenticator(proxy), m_tunnelAnswer(MaxProxyAnswerBody)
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
    if (m_proxy.type() == QNetworkProxy::HttpProxy && !m_tls) {
        m_requestThroughProxy = true;
        m_proxyAuthorization = m_proxyAuthenticator.basicUpFront();
    }
    m_tunnelling = m_proxy.type() == QNetworkProxy::HttpProxy && m_tls;
    openConnection();
}

void HttpTransfer::openConnection()
{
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
        if (m_finished)
            return;
        if (m_tunnelling)
            askForTunnel();
        else if (!m_tls)
            send();
    });
    connect(m_socket, &QIODevice::bytesWritten, this, [this] { emit progress(); });
    connect(m_socket, &QIODevice::readyRead, this, &HttpTransfer::onReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpTransfer::onError);
    connect(m_socket, &QAbstractSocket::disconnected, this,
            [this] { onError(QAbstractSocket::RemoteHostClosedError); });

    m_socket->setProxy(QNetworkProxy::NoProxy);
    if (m_proxy.type() == QNetworkProxy::HttpProxy) {
        m_socket->connectToHost(m_proxy.hostName(), m_proxy.port());
        return;
    }
    const QString host = m_request.url.host();
    const quint16 port = quint16(m_request.url.port(m_tls ? 443 : 80));
    if (m_proxy.type() == QNetworkProxy::Socks5Proxy)
        m_socket->setProxy(m_proxy);
    if (tls)
        tls->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

// Lets the connection go, for the next step of the proxy's handshake on a new one.
void HttpTransfer::dropConnection()
{
    m_resetWatch.release();
    disconnect(m_socket, nullptr, this, nullptr);
    QMetaObject::invokeMethod(m_socket, &QAbstractSocket::abort, Qt::QueuedConnection);
    m_socket->deleteLater();
    m_socket = nullptr;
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
    HttpRequest request = m_request;
    // A step that expects the proxy's challenge keeps the connection its answer is bound to.
    if (m_requestThroughProxy && m_proxyAuthenticator.awaitsChallenge())
        for (auto& [name, value] : request.headers)
            if (name.compare("Connection", Qt::CaseInsensitive) == 0)
                value = "keep-alive";
    const std::optional<QByteArray> bytes =
        request.wireBytes(m_requestThroughProxy, m_requestThroughProxy ? m_proxyAuthorization : QByteArray());
    if (!bytes)
        return refuse();
    m_socket->write(*bytes);
}

void HttpTransfer::askForTunnel()
{
    const quint16 port = quint16(m_request.url.port(443));
    const std::optional<QByteArray> bytes = m_request.tunnelBytes(port, m_proxyAuthorization);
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
    if (m_tunnelling)
        return readTunnelAnswer(bytes);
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
    if (m_response.state() == HttpResponseReader::State::Complete && answerProxyChallenge(m_response))
        return;
    if (m_response.state() == HttpResponseReader::State::Complete ||
        m_response.state() == HttpResponseReader::State::Failed)
        finish();
}

void HttpTransfer::readTunnelAnswer(const QByteArray& bytes)
{
    const HttpResponseReader::State state = m_tunnelAnswer.state();
    m_tunnelAnswer.read(bytes);
    if (m_tunnelAnswer.state() != state)
        emit progress();
    if (m_finished)
        return;
    switch (m_tunnelAnswer.state()) {
    case HttpResponseReader::State::Head:
        return;
    case HttpResponseReader::State::Failed:
        return fail(QAbstractSocket::ProxyProtocolError, tr("Error communicating with HTTP proxy"));
    case HttpResponseReader::State::Body:
        // A tunnel's answer has no body; a refusal's page is read to its end.
        if (m_tunnelAnswer.status() / 100 != 2)
            return;
        [[fallthrough]];
    case HttpResponseReader::State::Complete:
        return tunnelAnswered();
    }
}

void HttpTransfer::tunnelAnswered()
{
    const int status = m_tunnelAnswer.status();
    if (status / 100 == 2) {
        m_tunnelling = false;
        auto* tls = static_cast<QSslSocket*>(m_socket);
        // The server's name, as if connected to it: what the certificate is checked against, and the SNI.
        tls->setPeerVerifyName(m_request.url.host());
        tls->startClientEncryption();
        return;
    }
    if (status == 407 && answerProxyChallenge(m_tunnelAnswer))
        return;
    fail(tunnelRefusal(status), status == 407 ? tr("Proxy requires authentication")
                                              : tr("Proxy denied connection (%1)").arg(status));
}

// The next step of the proxy's handshake, on the same connection when the proxy keeps it; false when the
// challenge cannot be answered (any more), so the 407 stands.
bool HttpTransfer::answerProxyChallenge(const HttpResponseReader& answer)
{
    if (answer.status() != 407 || m_proxy.type() != QNetworkProxy::HttpProxy ||
        m_proxyChallenges >= MaxProxyChallenges)
        return false;
    const std::optional<QByteArray> authorization =
        m_proxyAuthenticator.answer(answer.headerList("Proxy-Authenticate"));
    if (!authorization)
        return false;
    ++m_proxyChallenges;
    m_proxyAuthorization = *authorization;
    const bool reuse = keptOpen(answer) && m_socket->state() == QAbstractSocket::ConnectedState;
    m_response = HttpResponseReader(m_response.maxBody());
    m_tunnelAnswer = HttpResponseReader(MaxProxyAnswerBody);
    m_answerStarted = false;
    if (!reuse) {
        dropConnection();
        openConnection();
    } else if (m_tunnelling) {
        askForTunnel();
    } else {
        send();
    }
    return true;
}

void HttpTransfer::onError(QAbstractSocket::SocketError error)
{
    if (m_finished)
        return;
    // What is still buffered belongs to the answer.
    onReadyRead();
    if (m_finished)
        return;
    if (m_tunnelling) {
        // A refusal's page that runs to the end of the connection has ended.
        if (error == QAbstractSocket::RemoteHostClosedError &&
            m_tunnelAnswer.state() == HttpResponseReader::State::Body) {
            m_tunnelAnswer.end(HttpResponseReader::End::Orderly);
            return tunnelAnswered();
        }
        if (error == QAbstractSocket::RemoteHostClosedError)
            return fail(QAbstractSocket::ProxyConnectionClosedError,
                        tr("Proxy connection closed prematurely"));
    }
    if (error == QAbstractSocket::RemoteHostClosedError && m_answerStarted) {
        // The end of the connection: in order, it ends a body that runs to it; it cuts anything else.
        m_response.end(howEnded());
        if (m_response.state() == HttpResponseReader::State::Complete && answerProxyChallenge(m_response))
            return;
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

void HttpTransfer::fail(QAbstractSocket::SocketError error, const QString& text)
{
    m_socketError = error;
    m_socketErrorText = text;
    finish();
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
