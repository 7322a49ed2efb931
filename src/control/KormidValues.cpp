#include "KormidValues.h"

QString kormidText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        // On Linux an unquoted comma splits a value into a list ("Novák, s.r.o."); joined back, the
        // usual ", " form reads as it was written. A multi-string registry value reads the same way.
        return value.toStringList().join(QStringLiteral(", "));
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return {};
    default:
        return value.canConvert<QString>() ? value.toString() : QString();
    }
}
