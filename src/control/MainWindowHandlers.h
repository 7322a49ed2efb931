#pragma once

// What the main window hands to the support logic: a click of btnSpustit and a close request.
class MainWindowHandlers
{
public:
    virtual ~MainWindowHandlers() = default;
    virtual void btnSpustitClick() = 0;
    virtual bool FormCloseQuery() = 0; // true when the window may close
};
