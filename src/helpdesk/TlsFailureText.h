#pragma once

#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

// The catalogue's words for why an exchange's TLS failed; empty when it was no TLS failure. The
// certificate errors come from the handshake, pinMismatch from the key check after it.
QString tlsFailureText(const QList<QSslError>& errors, bool pinMismatch, QNetworkReply::NetworkError error);
