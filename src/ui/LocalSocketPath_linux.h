#pragma once

#include <QFile>
#include <QString>

#include <sys/un.h>

// Whether a local socket can be bound or reached at path: its address holds a path of at most 107 bytes,
// and Qt keeps room for one zero more (an abstract name's leading one), so 106 is the most it takes.
inline bool fitsLocalSocketAddress(const QString& path)
{
    return QFile::encodeName(path).size() + 2 <= qsizetype(sizeof(sockaddr_un::sun_path));
}
