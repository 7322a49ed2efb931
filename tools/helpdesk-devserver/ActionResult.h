#pragma once

#include <QString>

// Outcome of an operator's action; the error is shown to the operator or returned as JSON.
struct ActionResult
{
    bool ok = false;
    QString error;

    static ActionResult success() { return {true, {}}; }
    static ActionResult failure(const QString& error) { return {false, error}; }
};
