#pragma once

#include "control/Dialogs.h"

#include <QList>
#include <QString>

#include <functional>

// Dialogs answered from a script. Each shown box is recorded; while a box is "open", the optional
// hook runs, so a test can let other handlers run inside the box's loop, as a real box does.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        enum Kind
        {
            Question,
            Error
        } kind;
        QString caption;
        QString text;
    };

    QList<bool> answers;             // next answers to askYesNo, first first; empty: No
    std::function<void()> whileOpen; // runs inside each box before it answers
    QList<Shown> shown;

    bool askYesNo(const QString& caption, const QString& text) override;
    void showError(const QString& caption, const QString& text) override;

    QStringList errorTexts() const;
    int questionCount() const;
};
