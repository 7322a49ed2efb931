#include "CertificatePath.h"

#include <QSslError>
#include <QSslKey>

#include <algorithm>
#include <utility>

namespace {

// Far more than any real chain needs; a server sending a tangle of names cannot make the search costly.
constexpr qsizetype MaxPathLength = 8;
constexpr qsizetype MaxPaths = 16;

using Name = QList<std::pair<QByteArray, QStringList>>;

Name subjectName(const QSslCertificate& certificate)
{
    Name name;
    for (const QByteArray& attribute : certificate.subjectInfoAttributes())
        name.append({attribute, certificate.subjectInfo(attribute)});
    return name;
}

Name issuerName(const QSslCertificate& certificate)
{
    Name name;
    for (const QByteArray& attribute : certificate.issuerInfoAttributes())
        name.append({attribute, certificate.issuerInfo(attribute)});
    return name;
}

struct Candidate
{
    QSslCertificate certificate;
    Name subject;
};

class PathSearch
{
public:
    PathSearch(const QList<QSslCertificate>& sent, const QList<QSslCertificate>& anchors) : m_anchors(anchors)
    {
        // Authorities first, as verification prefers what it trusts.
        for (const QList<QSslCertificate>* list : {&anchors, &sent})
            for (const QSslCertificate& certificate : *list)
                if (std::none_of(m_pool.cbegin(), m_pool.cend(),
                                 [&certificate](const Candidate& c) { return c.certificate == certificate; }))
                    m_pool.append({certificate, subjectName(certificate)});
    }

    void extend(QList<QSslCertificate>& path)
    {
        if (m_anchors.contains(path.last())) {
            m_found.append(path);
            return;
        }
        if (path.size() >= MaxPathLength)
            return;
        const Name issuer = issuerName(path.last());
        for (const Candidate& candidate : std::as_const(m_pool)) {
            if (m_found.size() >= MaxPaths)
                return;
            if (candidate.subject != issuer || path.contains(candidate.certificate))
                continue;
            path.append(candidate.certificate);
            extend(path);
            path.removeLast();
        }
    }

    QList<QList<QSslCertificate>> found() const { return m_found; }

private:
    const QList<QSslCertificate>& m_anchors;
    QList<Candidate> m_pool;
    QList<QList<QSslCertificate>> m_found;
};

// What verification says when the path's last certificate is an authority that only CA_FILE trusts.
bool untrustedTop(const QSslError& error, const QSslCertificate& top)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
        return error.certificate() == top;
    default:
        return false;
    }
}

} // namespace

QList<QList<QSslCertificate>> candidatePaths(const QSslCertificate& leaf, const QList<QSslCertificate>& sent,
                                             const QList<QSslCertificate>& anchors)
{
    if (leaf.isNull())
        return {};
    PathSearch search(sent, anchors);
    QList<QSslCertificate> path{leaf};
    search.extend(path);
    return search.found();
}

bool pathVerifies(const QList<QSslCertificate>& path, const QList<QSslCertificate>& authorities,
                  const QList<QSslCertificate>& systemAuthorities)
{
    if (path.isEmpty())
        return false;
    // Verification looks for each issuer among the authorities it trusts before the certificates it was
    // given, by name: one of the same name with another key would be checked in the path's place.
    for (qsizetype i = 1; i < path.size(); ++i) {
        const Name name = subjectName(path[i]);
        const QByteArray key = path[i].publicKey().toDer();
        for (const QSslCertificate& authority : systemAuthorities)
            if (subjectName(authority) == name && authority.publicKey().toDer() != key)
                return false;
    }
    // The host name was checked by the handshake; here only the links and the authority count.
    const QList<QSslError> errors = QSslCertificate::verify(path);
    const bool topFromCaFile = authorities.contains(path.last());
    return std::all_of(errors.cbegin(), errors.cend(), [&](const QSslError& error) {
        return topFromCaFile && untrustedTop(error, path.last());
    });
}
