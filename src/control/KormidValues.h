#pragma once

#include "RegularFile.h"

#include <QList>
#include <QString>
#include <QVariant>

// What the Kormid installation leaves for this user and this machine; empty where it left nothing.
struct KormidValues
{
    QString organisation;            // "Organizace", user scope, Qarvel/KormidLicence
    QString licence;                 // "Licence", user scope, Qarvel/KormidLicence
    QString productVersion;          // "Verze", system scope, Qarvel/Kormid
    QList<SkippedFile> skippedFiles; // stores left unread: no regular file, or larger than SettingsFileLimit
};

// Reads the values, read only. Linux: through QSettings' native format without fallbacks; a store that
// cannot be read, is no regular file or is larger than SettingsFileLimit leaves its values empty.
// Windows: from the registry (HKCU\Software\Qarvel\KormidLicence, HKLM\Software\Qarvel\Kormid), each
// value from the 32-bit view where a 32-bit Kormid installation writes it, else from the 64-bit view.
KormidValues readKormidValues();

// A stored value as text: strings as they are, numbers and other scalars in their text form, lists
// and anything without a text form empty.
QString kormidText(const QVariant& value);
