#pragma once

#include <memory>

class QSslContext;
class QSslSocket;

// The TLS library's context for one TLS configuration (its trusted authorities in a store, its ciphers and
// options), made by one connection and lent to the next ones, so that a handshake does not build its own:
// with CA_FILE a fresh context means adding every system authority to a new store. Only the context passes
// on, never a session: the configuration must turn session sharing off (TlsPolicy's does), so every
// connection still does a full handshake. Where the TLS backend has no such context (Windows' own),
// nothing is lent. In the platform's own file.
class TlsContextShare
{
public:
    // A context is lent this many times and then let go: the library keeps in it the sessions servers hand
    // out, which nothing here resumes, so a context kept for ever would grow.
    static constexpr int MaxLoans = 32;

    // Before the socket's handshake starts; the socket must carry the configuration the context was made
    // with.
    void lendTo(QSslSocket& socket);
    // Once the socket's handshake has passed, so that the next sockets take its context when none is kept.
    void keepFrom(QSslSocket& socket);

private:
    std::shared_ptr<QSslContext> m_context;
    int m_loans = 0;
};
