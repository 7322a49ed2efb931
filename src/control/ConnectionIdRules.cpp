/*
 * Judges helpdesk replies by length, HTML markers and control characters; one character test
 * serves both the display of an ID and the refusal of an answer.
 */
#include "ConnectionIdRules.h"

#include <algorithm>

namespace {

bool isControlCharacter(QChar c)
{
    // U+2028 and U+2029 break lines too but have categories of their own, so testing for
    // Other_Control alone would let them through.
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), isControlCharacter);
}

// A web server's own error pages often have no doctype, and HTML's names are not case-sensitive.
bool isHtmlPage(const QString& reply)
{
    return reply.contains(QLatin1String("<!doctype"), Qt::CaseInsensitive) ||
           reply.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

} // namespace

bool isConnectionId(const QString& reply)
{
    // The length is tested first, so the page search never runs over a huge reply.
    return !reply.isEmpty() && reply.size() <= MaxConnectionIdLength && !isHtmlPage(reply);
}

QString visibleConnectionId(const QString& id)
{
    QString shown;
    shown.reserve(id.size());
    for (const QChar c : id) {
        if (!isControlCharacter(c))
            shown += c;
        else
            shown +=
                (c.unicode() <= 0xFF ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                QString::number(c.unicode(), 16).toUpper().rightJustified(c.unicode() <= 0xFF ? 2 : 4, u'0');
    }
    return shown;
}

bool isSafeOperatorAnswer(const QString& answer)
{
    return !hasControlCharacter(answer);
}
