#pragma once

#include "HttpRequest.h"
#include "HttpResponseReader.h"
#include "ProxyAuthenticator.h"
#include "TcpResetWatch.h"

#include <QAbstractSocket>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <optional>

class QTcpSocket;
class TlsContextShare;

// One request and its answer on a connection of its own, driven by the calling thread's event loop:
// nothing here blocks that thread or waits for another one. With a TLS configuration the connection is
// encrypted and verified by it. Through an HTTP proxy, plain http goes to the proxy with the whole URL
// and https through a CONNECT tunnel of its own; a SOCKS5 proxy tunnels both. A proxy that asks for
// credentials is answered as ProxyAuthenticator can, each of its steps on the connection of the last when
// the proxy keeps it (NTLM needs that), within the transfer's own bounds.
class HttpTransfer : public QObject
{
    Q_OBJECT

public:
    HttpTransfer(HttpRequest request, const QNetworkProxy& proxy, std::optional<QSslConfiguration> tls,
                 qint64 maxBody, QObject* parent = nullptr);

    // The TLS context is borrowed from `share` and, once verified, kept there for the next transfers with
    // the same configuration. Before start(); `share` must outlive the transfer.
    void shareTlsContext(TlsContextShare& share) { m_tlsContexts = &share; }
    // Returns at once; the connection is made from the event loop.
    void start();
    // Ends it at once; no signal follows.
    void abort();

    bool isFinished() const { return m_finished; }
    const HttpResponseReader& response() const { return m_response; }
    // Whether any byte of an answer arrived.
    bool answerStarted() const { return m_answerStarted; }
    // Set when the request was not sent, since it could not be written safely (see HttpRequest).
    bool requestRefused() const { return m_requestRefused; }
    // Set when the connection failed before the answer ended (other than by ending).
    std::optional<QAbstractSocket::SocketError> socketError() const { return m_socketError; }
    // The system's words for socketError.
    QString socketErrorText() const { return m_socketErrorText; }
    // Whether the connection goes to a proxy rather than to the server itself.
    bool throughProxy() const;
    const QList<QSslError>& sslErrors() const { return m_sslErrors; }
    // The handshake's outcome: the server's certificate and what it sent with it.
    QSslConfiguration tlsSession() const;

signals:
    // The connection was made, request bytes were sent, or a whole head or body bytes arrived.
    void progress();
    // The handshake passed verification; no request byte is sent before the receivers return.
    void encrypted();
    // The answer ended, or the connection failed.
    void finished();

private:
    void connectSocket();
    void openConnection();
    void send();
    void askForTunnel();
    void onReadyRead();
    void readTunnelAnswer(const QByteArray& bytes);
    void tunnelAnswered();
    bool answerProxyChallenge(const HttpResponseReader& answer);
    void dropConnection();
    void fail(QAbstractSocket::SocketError error, const QString& text);
    void onError(QAbstractSocket::SocketError error);
    HttpResponseReader::End howEnded() const;
    void refuse();
    void finish();

    HttpRequest m_request;
    QNetworkProxy m_proxy;
    std::optional<QSslConfiguration> m_tls;
    TlsContextShare* m_tlsContexts = nullptr;
    HttpResponseReader m_response;
    ProxyAuthenticator m_proxyAuthenticator;
    QByteArray m_proxyAuthorization; // for the next request to an HTTP proxy
    int m_proxyChallenges = 0;       // 407s answered
    bool m_tunnelling = false;       // https through an HTTP proxy, its CONNECT not yet answered
    HttpResponseReader m_tunnelAnswer;
    QTcpSocket* m_socket = nullptr;
    TcpResetWatch m_resetWatch;         // of a plain connection made by the socket itself
    bool m_requestThroughProxy = false; // plain http to an HTTP proxy: the whole URL in the request
    bool m_answerStarted = false;
    bool m_finished = false;
    bool m_requestRefused = false;
    std::optional<QAbstractSocket::SocketError> m_socketError;
    QString m_socketErrorText;
    QList<QSslError> m_sslErrors;
};
