/*
 * Cuts at the first separator only: "a;b;c" gives "b;c", and "a;" gives an empty string.
 */
#include "ConnectArgument.h"

QString connectArgument(const QString& operatorAnswer)
{
    const qsizetype separator = operatorAnswer.indexOf(QLatin1Char(';'));
    return separator < 0 ? operatorAnswer : operatorAnswer.mid(separator + 1);
}
