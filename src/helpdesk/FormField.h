#pragma once

#include <QList>
#include <QString>

// One field of a form post, sent in list order.
struct FormField
{
    QString Name;
    QString Value;
};

using FormFields = QList<FormField>;
