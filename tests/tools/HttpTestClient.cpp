/*
 * Sends one request at a time and blocks the caller in a local event loop until the reply has
 * finished. The public calls all end in run(), which builds the request, waits and copies status,
 * body and headers into a plain HttpResult. Failures are not reported separately: they show as
 * status 0.
 */
#include "HttpTestClient.h"

#include <memory>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>

HttpResult HttpTestClient::get(const QUrl& url, const Headers& headers)
{
    return run("GET", url, {}, headers);
}

HttpResult HttpTestClient::post(const QUrl& url, const QByteArray& body, const Headers& headers)
{
    return run("POST", url, body, headers);
}

HttpResult HttpTestClient::postForm(const QUrl& url, const QList<QPair<QString, QString>>& fields,
                                    const Headers& headers)
{
    return post(url, formBody(fields), headers);
}

QByteArray HttpTestClient::formBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& field : fields) {
        if (!body.isEmpty())
            body += '&';
        // A space becomes %20 here and a plus sign %2B, so neither can be confused with the other,
        // and "&" or "=" inside a value cannot split the field.
        body += field.first.toUtf8().toPercentEncoding() + '=' + field.second.toUtf8().toPercentEncoding();
    }
    return body;
}

QJsonObject HttpTestClient::json(const QUrl& url)
{
    // A body that is not a JSON object, such as an error page, gives an empty object.
    return QJsonDocument::fromJson(get(url).body).object();
}

HttpResult HttpTestClient::run(const QByteArray& method, const QUrl& url, const QByteArray& body,
                               const Headers& headers)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Shorter than the 40-second wait below, so a stalled transfer is aborted and finishes by
    // itself before the wait gives up.
    request.setTransferTimeout(30000);
    if (!m_authorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_authorities);
        request.setSslConfiguration(tls);
    }
    if (method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
    // Set after the default content type, so a caller's own header can replace it.
    for (const auto& header : headers)
        request.setRawHeader(header.first, header.second);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.sendCustomRequest(request, method, body), [](QNetworkReply* r) { r->deleteLater(); });
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that has already finished would not emit the signal again, and waiting for it would
    // last the full 40 seconds.
    if (!reply->isFinished())
        finished.wait(40000);
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    return result;
}
