#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>

struct HttpResult
{
    int status = 0; // 0: no HTTP answer at all
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return {};
    }
};

// HTTP or HTTPS over loopback, one exchange at a time; redirects are not followed so that 303 shows.
class HttpTestClient
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    HttpResult get(const QUrl& url, const Headers& headers = {});
    HttpResult post(const QUrl& url, const QByteArray& body, const Headers& headers = {});
    // Posts form fields (UTF-8, percent-encoded) as a browser would.
    HttpResult postForm(const QUrl& url, const QList<QPair<QString, QString>>& fields,
                        const Headers& headers = {});
    QJsonObject json(const QUrl& url);

    static QByteArray formBody(const QList<QPair<QString, QString>>& fields);
    // Authorities trusted for https besides the system's (verification stays on).
    void setAuthorities(const QList<QSslCertificate>& authorities) { m_authorities = authorities; }

private:
    HttpResult run(const QByteArray& method, const QUrl& url, const QByteArray& body, const Headers& headers);

    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_authorities;
};
