/*
 * Turns form fields into a request body, converting text to windows-1250 before escaping it, so
 * the escapes stand for that encoding's bytes.
 */
#include "FormEncoding.h"

#include "PercentEncoding.h"
#include "Windows1250.h"

QByteArray encodeForm(const FormFields& fields)
{
    using PercentEncoding::Space;
    QByteArray body;
    for (const FormField& field : fields) {
        // Even an empty first field leaves "=", so an empty body here means no field precedes this
        // one.
        if (!body.isEmpty())
            body += '&';
        body += PercentEncoding::encode(Windows1250::encode(field.Name), Space::Plus);
        body += '=';
        body += PercentEncoding::encode(Windows1250::encode(field.Value), Space::Plus);
    }
    return body;
}
