#pragma once

#include "control/Dialogs.h"

// Real message boxes: application-modal, centred on the screen.
class QtDialogs : public Dialogs
{
public:
    bool askYesNo(const QString& caption, const QString& text) override;
    void showError(const QString& caption, const QString& text) override;
};
