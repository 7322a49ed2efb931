/*
 * Joins the parts in a fixed layout; an empty service pack keeps its brackets, as in "Linux, verze
 * 6.1 ()".
 */
#include "identity/OsDescription.h"

QString formatOsDescription(const QString& productName, quint32 major, quint32 minor,
                            const QString& servicePack)
{
    return productName + QStringLiteral(", verze ") + QString::number(major) + QLatin1Char('.') +
           QString::number(minor) + QStringLiteral(" (") + servicePack + QLatin1Char(')');
}
