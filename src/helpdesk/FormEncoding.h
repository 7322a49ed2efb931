#pragma once

#include "FormField.h"

#include <QByteArray>

// The body of a form post as application/x-www-form-urlencoded, over the fields' windows-1250 bytes:
// "name=value" pairs joined with "&" in list order; no fields give an empty body.
QByteArray encodeForm(const FormFields& fields);
