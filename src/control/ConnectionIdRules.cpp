#include "ConnectionIdRules.h"

namespace {

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

} // namespace

bool isConnectionId(const QString& reply)
{
    return !reply.isEmpty() && reply.size() <= MaxConnectionIdLength &&
           !reply.contains(QStringLiteral("<!DOCTYPE")) && !hasControlCharacter(reply);
}

bool isSafeOperatorAnswer(const QString& answer)
{
    return !hasControlCharacter(answer);
}
