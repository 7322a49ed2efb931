/*
 * Records each box first, then runs the hook, and answers last, so the hook can already find the
 * box in the list and still add an answer for it.
 */
#include "ScriptedDialogs.h"

bool ScriptedDialogs::askYesNo(const QString& caption, const QString& text)
{
    shown.append({Shown::Question, caption, text});
    if (whileOpen)
        whileOpen();
    // Each answer is used up: after a single true, a second question gets No.
    return answers.isEmpty() ? false : answers.takeFirst();
}

void ScriptedDialogs::showError(const QString& caption, const QString& text)
{
    shown.append({Shown::Error, caption, text});
    if (whileOpen)
        whileOpen();
}

QStringList ScriptedDialogs::errorTexts() const
{
    QStringList texts;
    for (const Shown& box : shown)
        if (box.kind == Shown::Error)
            texts.append(box.text);
    return texts;
}

int ScriptedDialogs::questionCount() const
{
    int count = 0;
    for (const Shown& box : shown)
        count += box.kind == Shown::Question ? 1 : 0;
    return count;
}
