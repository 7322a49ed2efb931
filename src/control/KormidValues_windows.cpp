/*
 * Reads three values from the Windows registry, two for the current user and one for the machine,
 * and turns each into text through kormidText.
 */
#include "KormidValues.h"

#include "platform/WindowsRegistry.h"

namespace {

// QSettings is not used here: it opens (and creates) the first key of a store for writing.
QString kormidValue(RegistryRoot root, const QString& key, const QString& name)
{
    for (const RegistryView view : {RegistryView::Bits32, RegistryView::Bits64}) {
        // The first view that has the value decides, even when its text comes out empty.
        if (const std::optional<QVariant> value = readRegistryValue(root, key, name, view))
            return kormidText(*value);
    }
    return {};
}

} // namespace

KormidValues readKormidValues()
{
    const QString licenceKey = QStringLiteral("Software\\Qarvel\\KormidLicence");
    const QString installationKey = QStringLiteral("Software\\Qarvel\\Kormid");
    // skippedFiles stays empty here, since no store is read as a file.
    KormidValues values;
    values.organisation = kormidValue(RegistryRoot::CurrentUser, licenceKey, QStringLiteral("Organizace"));
    values.licence = kormidValue(RegistryRoot::CurrentUser, licenceKey, QStringLiteral("Licence"));
    values.productVersion = kormidValue(RegistryRoot::LocalMachine, installationKey, QStringLiteral("Verze"));
    return values;
}
