#include "CertificatePath.h"

#include <QHash>
#include <QSet>
#include <QSslError>
#include <QSslKey>

#include <algorithm>
#include <deque>
#include <utility>

namespace {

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

class PathSearch
{
public:
    PathSearch(const QList<QSslCertificate>& sent, const QList<QSslCertificate>& anchors, PathWork& work)
        : m_anchors(anchors.cbegin(), anchors.cend()), m_work(work)
    {
        // Authorities first, as verification prefers what it trusts.
        for (const QList<QSslCertificate>* list : {&anchors, &sent}) {
            for (const QSslCertificate& certificate : *list) {
                QList<QSslCertificate>& named = m_bySubject[subjectName(certificate)];
                if (!named.contains(certificate))
                    named.append(certificate);
            }
        }
    }

    QList<QList<QSslCertificate>> from(const QSslCertificate& leaf)
    {
        if (m_anchors.contains(leaf))
            return {{leaf}};
        QList<QList<QSslCertificate>> found;
        // Breadth first: a real chain is short, and orderings of a tangle of names sent along come after
        // it instead of before it.
        std::deque<QList<QSslCertificate>> open{{leaf}};
        for (; !open.empty(); open.pop_front()) {
            const QList<QSslCertificate>& path = open.front();
            if (path.size() >= PathWork::MaxPathLength)
                continue;
            for (const QSslCertificate& candidate : m_bySubject.value(issuerName(path.last()))) {
                if (path.contains(candidate))
                    continue;
                if (m_work.linksTried >= PathWork::MaxLinks)
                    return found;
                ++m_work.linksTried;
                QList<QSslCertificate> longer = path;
                longer.append(candidate);
                if (!m_anchors.contains(candidate)) {
                    open.push_back(std::move(longer));
                    continue;
                }
                found.append(std::move(longer));
                if (found.size() >= PathWork::MaxPaths)
                    return found;
            }
        }
        return found;
    }

private:
    QSet<QSslCertificate> m_anchors;
    QHash<Name, QList<QSslCertificate>> m_bySubject;
    PathWork& m_work;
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
                                             const QList<QSslCertificate>& anchors, PathWork* work)
{
    if (leaf.isNull())
        return {};
    PathWork uncounted;
    return PathSearch(sent, anchors, work ? *work : uncounted).from(leaf);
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
