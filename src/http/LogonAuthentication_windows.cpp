/*
 * Runs a proxy logon through Windows' SSPI, one token at a time. begin() makes the object and
 * hands it out only once acquire() has a credentials handle, so next() can count on one and on the
 * token size the package reported. The first next() opens the security context and the later ones
 * feed the proxy's challenges into that same context, which ties one object to one handshake.
 * After each token awaitsChallenge() tells whether SSPI expects another round.
 */
#include "LogonAuthentication.h"

#define SECURITY_WIN32
#include <windows.h>

#include <security.h>

#include <string>

namespace {

// SSPI's handshake: without an identity the credentials are the logged-on user's, which Windows hands over
// without asking; with one (the proxy setting's) those. No flag asks for a prompt.
class SspiAuthentication : public LogonAuthentication
{
public:
    ~SspiAuthentication() override
    {
        // The flags let an object whose acquire() or first next() failed be destroyed too: only
        // handles that were obtained are released, the context before the credentials it was made
        // from.
        if (m_haveContext)
            ::DeleteSecurityContext(&m_context);
        if (m_haveCredentials)
            ::FreeCredentialsHandle(&m_credentials);
    }

    bool acquire(const QByteArray& scheme, const QString& proxyHost, const QString& user,
                 const QString& password)
    {
        m_package = QString::fromLatin1(scheme).toStdWString();
        // Kerberos finds the proxy's account by its service name; NTLM needs none.
        if (scheme == "Negotiate")
            m_target = QStringLiteral("HTTP/%1").arg(proxyHost).toStdWString();
        PSecPkgInfoW info = nullptr;
        if (::QuerySecurityPackageInfoW(m_package.data(), &info) != SEC_E_OK)
            return false;
        // The longest token this package produces; next() sizes its output buffer by it.
        m_maxToken = info->cbMaxToken;
        ::FreeContextBuffer(info);

        // "DOMAIN\user"; a user principal name ("user@domain") goes whole.
        const qsizetype slash = user.indexOf(QLatin1Char('\\'));
        std::wstring name = user.mid(slash + 1).toStdWString();
        std::wstring domain = slash < 0 ? std::wstring() : user.left(slash).toStdWString();
        std::wstring secret = password.toStdWString();
        SEC_WINNT_AUTH_IDENTITY_W identity{};
        // The identity only points into the three strings, so they must live until the credentials
        // call returns. Lengths count characters, not bytes.
        identity.User = reinterpret_cast<unsigned short*>(name.data());
        identity.UserLength = ULONG(name.size());
        identity.Domain = reinterpret_cast<unsigned short*>(domain.data());
        identity.DomainLength = ULONG(domain.size());
        identity.Password = reinterpret_cast<unsigned short*>(secret.data());
        identity.PasswordLength = ULONG(secret.size());
        identity.Flags = SEC_WINNT_AUTH_IDENTITY_UNICODE;
        TimeStamp expiry{};
        const SECURITY_STATUS status = ::AcquireCredentialsHandleW(
            nullptr, m_package.data(), SECPKG_CRED_OUTBOUND, nullptr, user.isEmpty() ? nullptr : &identity,
            nullptr, nullptr, &m_credentials, &expiry);
        ::SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
        m_haveCredentials = status == SEC_E_OK;
        return m_haveCredentials;
    }

    std::optional<QByteArray> next(const QByteArray& challenge) override
    {
        // Once a context exists, only a challenge can carry it on; an empty one ends the
        // handshake.
        if (m_haveContext && challenge.isEmpty())
            return std::nullopt;
        QByteArray input = challenge;
        SecBuffer inBuffer{ULONG(input.size()), SECBUFFER_TOKEN, input.data()};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &inBuffer};
        QByteArray output(qsizetype(m_maxToken), '\0');
        // cbBuffer goes in as the room available and comes back as the length written, which the
        // truncate below relies on.
        SecBuffer outBuffer{ULONG(output.size()), SECBUFFER_TOKEN, output.data()};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuffer};
        ULONG attributes = 0;
        TimeStamp expiry{};
        // Authentication alone: nothing after it is signed or sealed.
        const ULONG flags = ISC_REQ_CONNECTION;
        // The first call passes neither context nor input and fills m_context; later calls pass it
        // as both the old and the new context.
        SECURITY_STATUS status = ::InitializeSecurityContextW(
            &m_credentials, m_haveContext ? &m_context : nullptr,
            m_target.empty() ? nullptr : m_target.data(), flags, 0, SECURITY_NATIVE_DREP,
            m_haveContext ? &inDesc : nullptr, 0, &m_context, &outDesc, &attributes, &expiry);
        // SSPI's errors are negative; the codes that ask for a further step are positive and go on
        // below.
        if (status < 0)
            return std::nullopt;
        m_haveContext = true;
        if (status == SEC_I_COMPLETE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE) {
            if (::CompleteAuthToken(&m_context, &outDesc) < 0)
                return std::nullopt;
            // Completing the token settles only that half of the status; whether a challenge
            // follows must survive for awaitsChallenge().
            status = status == SEC_I_COMPLETE_NEEDED ? SEC_E_OK : SEC_I_CONTINUE_NEEDED;
        }
        m_awaitsChallenge = status == SEC_I_CONTINUE_NEEDED;
        if (outBuffer.cbBuffer == 0)
            return std::nullopt;
        output.truncate(qsizetype(outBuffer.cbBuffer));
        return output;
    }

    bool awaitsChallenge() const override { return m_awaitsChallenge; }

private:
    std::wstring m_package;
    std::wstring m_target;
    ULONG m_maxToken = 0;
    CredHandle m_credentials{};
    CtxtHandle m_context{};
    bool m_haveCredentials = false;
    bool m_haveContext = false;
    bool m_awaitsChallenge = false;
};

} // namespace

QList<QByteArray> LogonAuthentication::schemes()
{
    return {"Negotiate", "NTLM"};
}

std::unique_ptr<LogonAuthentication> LogonAuthentication::begin(const QByteArray& scheme,
                                                                const QString& proxyHost, const QString& user,
                                                                const QString& password)
{
    auto sspi = std::make_unique<SspiAuthentication>();
    if (!sspi->acquire(scheme, proxyHost, user, password))
        return nullptr;
    return sspi;
}
