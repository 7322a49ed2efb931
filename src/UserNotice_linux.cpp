/*
 * Writes notices to the standard streams in the locale's 8-bit encoding, refusals to standard
 * error.
 */
#include "UserNotice.h"

#include <cstdio>

void printNotice(const QString& text, NoticeStream stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream == NoticeStream::Output ? stdout : stderr);
}

void printRefusal(const QString& text)
{
    printNotice(text, NoticeStream::Error);
}
