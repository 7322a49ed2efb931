#pragma once

#include <QString>

// product name, ", verze ", major, ".", minor, " (", service-pack text, ")"
QString formatOsDescription(const QString& productName, quint32 major, quint32 minor,
                            const QString& servicePack);
