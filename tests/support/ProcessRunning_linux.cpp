/*
 * Reads the state letter from the process's stat file under /proc.
 */
#include "ProcessRunning.h"

#include <QFile>

bool processRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The name may contain ')' itself: in "7 (a) b) S" the last one counts.
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName > 0 && text.size() > afterName + 2 && text[afterName + 2] != 'Z';
}
