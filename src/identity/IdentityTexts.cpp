// The texts are defined once, here: defined in the header, every file that includes it would carry and
// run its own start-up code for all of them.
#include "IdentityTexts.h"

namespace MessageCatalogue {

const QString WinsockDown = QStringLiteral("Winsock neodpovídá.");

} // namespace MessageCatalogue
