#include "KormidValues.h"

#include <QSettings>

namespace {

const QString Organisation = QStringLiteral("Qarvel");

// A QSettings that is only ever read: nothing is set, so its destructor has nothing to write back.
class ReadOnlyStore
{
public:
    ReadOnlyStore(QSettings::Scope scope, const QString& application)
        : m_settings(QSettings::NativeFormat, scope, Organisation, application)
    {
        m_settings.setFallbacksEnabled(false);
    }

    QString text(const QString& name) const
    {
        // A store that cannot be opened reads as empty; a stray line in a readable one only costs
        // that line (QSettings reports it as a format error but keeps the rest).
        if (m_settings.status() == QSettings::AccessError)
            return {};
        return kormidText(m_settings.value(name));
    }

private:
    QSettings m_settings;
};

} // namespace

KormidValues readKormidValues()
{
    KormidValues values;
    const ReadOnlyStore licence(QSettings::UserScope, QStringLiteral("KormidLicence"));
    values.organisation = licence.text(QStringLiteral("Organizace"));
    values.licence = licence.text(QStringLiteral("Licence"));
    const ReadOnlyStore installation(QSettings::SystemScope, QStringLiteral("Kormid"));
    values.productVersion = installation.text(QStringLiteral("Verze"));
    return values;
}

QString kormidText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        // On Linux an unquoted comma splits a value into a list ("Novák, s.r.o."); joined back, the
        // usual ", " form reads as it was written.
        return value.toStringList().join(QStringLiteral(", "));
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return {};
    default:
        return value.canConvert<QString>() ? value.toString() : QString();
    }
}
