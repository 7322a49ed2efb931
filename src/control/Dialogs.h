#pragma once

#include <QString>

// The message boxes the logic needs; the window library shows real ones, tests script the answers.
// Both calls are modal: they run a nested event loop until the user answers.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A warning box with the buttons Yes and No; true only when the user answered Yes.
    virtual bool askYesNo(const QString& caption, const QString& text) = 0;

    // A box with the error icon and one OK button, centred on the screen.
    virtual void showError(const QString& caption, const QString& text) = 0;
};
