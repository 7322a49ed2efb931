/*
 * Turns raw system records into an owner's name and an OS version by text rules alone; a record
 * that lacks the expected part falls back to the login, to zeros or to the unchanged name.
 */
#include "identity/IdentityRules.h"

#include <QRegularExpression>

QString ownerFromAccount(const QString& gecos, const QString& login)
{
    // "Front Desk,12,," gives "Front Desk"; ",,," has an empty first field and so gives the login.
    const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    return fullName.isEmpty() ? login : fullName;
}

IdentitySystem::OsVersion osVersionFromRelease(const QString& prettyName, const QString& release)
{
    static const QRegularExpression version(QStringLiteral("^(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = version.match(release);
    IdentitySystem::OsVersion result;
    result.productName = prettyName;
    // A release that does not start with two dotted numbers, such as "6-custom", counts as 0.0,
    // while servicePack still carries its whole text.
    result.major = match.hasMatch() ? match.captured(1).toUInt() : 0;
    result.minor = match.hasMatch() ? match.captured(2).toUInt() : 0;
    result.servicePack = release;
    return result;
}

IdentitySystem::OsVersion windowsOsVersion(const QString& productName, quint32 major, quint32 minor,
                                           quint32 build, const QString& servicePack)
{
    constexpr quint32 FirstWindows11Build = 22000;
    const QString windows10 = QStringLiteral("Windows 10");
    QString name = productName;
    if (major == 10 && build >= FirstWindows11Build) {
        const qsizetype at = name.indexOf(windows10);
        const qsizetype end = at + windows10.size();
        // The test of at comes first because a missing "Windows 10" leaves at as -1 and end as 9,
        // which may lie outside the name. The digit test leaves a longer number such as "Windows
        // 100" alone.
        if (at >= 0 && (end == name.size() || !name.at(end).isDigit()))
            name.replace(at, windows10.size(), QStringLiteral("Windows 11"));
    }
    return {name, major, minor, servicePack};
}
