#include "KormidValues.h"

#include <QSettings>

#include <optional>

namespace {

const QString Organisation = QStringLiteral("Qarvel");

// The file that QSettings' native format uses for a store. QSettings reads its files as soon as it
// is made, and a FIFO there would block, so the name comes from a store of a name nobody uses.
QString storePath(QSettings::Scope scope, const QString& application)
{
    const QString probeOrganisation = QStringLiteral("telvora-store-path-probe");
    const QString probeApplication = QStringLiteral("probe");
    const QString probe =
        QSettings(QSettings::NativeFormat, scope, probeOrganisation, probeApplication).fileName();
    const QString tail = u'/' + probeOrganisation + u'/' + probeApplication;
    const qsizetype at = probe.lastIndexOf(tail);
    if (at < 0)
        return {};
    return probe.left(at) + u'/' + Organisation + u'/' + application + probe.mid(at + tail.size());
}

// A store that is only ever read: nothing is set, so its destructor has nothing to write back. With
// fallbacks off QSettings consults only the store's own file, so reading that one file is the same.
class ReadOnlyStore
{
public:
    ReadOnlyStore(QSettings::Scope scope, const QString& application, QList<SkippedFile>& skipped)
    {
        const QString path = storePath(scope, application);
        const FileBytes::Status status = checkRegularFile(path, SettingsFileLimit);
        if (status == FileBytes::Status::Read) {
            m_settings.emplace(path, QSettings::IniFormat);
            m_settings->setFallbacksEnabled(false);
        } else if (status != FileBytes::Status::Missing) {
            skipped.append({path, status});
        }
    }

    QString text(const QString& name) const
    {
        // A store that cannot be opened reads as empty; a stray line in a readable one only costs
        // that line (QSettings reports it as a format error but keeps the rest).
        if (!m_settings || m_settings->status() == QSettings::AccessError)
            return {};
        return kormidText(m_settings->value(name));
    }

private:
    std::optional<QSettings> m_settings;
};

} // namespace

KormidValues readKormidValues()
{
    KormidValues values;
    const ReadOnlyStore licence(QSettings::UserScope, QStringLiteral("KormidLicence"), values.skippedFiles);
    values.organisation = licence.text(QStringLiteral("Organizace"));
    values.licence = licence.text(QStringLiteral("Licence"));
    const ReadOnlyStore installation(QSettings::SystemScope, QStringLiteral("Kormid"), values.skippedFiles);
    values.productVersion = installation.text(QStringLiteral("Verze"));
    return values;
}
