#include "TlsContextShare.h"

#include <QSslSocket>
#include <QtNetwork/private/qsslsocket_p.h>

// Qt shares a context among the connections of one host this way; it has no public call for it.
void TlsContextShare::lendTo(QSslSocket& socket)
{
    if (!m_context)
        return;
    QSslSocketPrivate::checkSettingSslContext(&socket, m_context);
    if (++m_loans >= MaxLoans)
        m_context.reset();
}

void TlsContextShare::keepFrom(QSslSocket& socket)
{
    if (m_context)
        return;
    m_context = QSslSocketPrivate::sslContext(&socket);
    m_loans = 0;
}
