#pragma once

#include <QString>

// The catalogue's texts that the identity produces itself, kept here so that this folder needs nothing
// from the logic above it; control/MessageCatalogue.h includes them into its namespace and checks.
namespace MessageCatalogue {

extern const QString WinsockDown;

} // namespace MessageCatalogue
