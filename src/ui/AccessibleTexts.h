#pragma once

#include <QString>

// What a screen reader says about the windows beyond their visible texts. Names say what a control
// is, descriptions what it tells or does; both in Czech, as the rest of the program.
namespace AccessibleTexts {

inline const QString PanelTopName = QStringLiteral("O vzdálené podpoře");
inline const QString PanelMainName = QStringLiteral("Stav podpory");
inline const QString PanelBottomName = QStringLiteral("Průběh");

inline const QString LogoName = QStringLiteral("Logo systému Kormid");
inline const QString LogoDescription = QStringLiteral("Obrázek s logem systému Kormid");
inline const QString AnimationName = QStringLiteral("Animace hledání");
inline const QString AnimationDescription =
    QStringLiteral("Lupa krouží nad obrazovkou, dokud je vzdálená podpora zapnutá");
inline const QString LinkDescription =
    QStringLiteral("Otevře okno s informacemi o vzdálené podpoře, také klávesou F1");

// The lamp is lit while an exchange with the helpdesk server is under way.
inline const QString LampOnName = QStringLiteral("Kontrolka spojení: spojení probíhá");
inline const QString LampOffName = QStringLiteral("Kontrolka spojení: nečinné");
inline const QString LampOnDescription =
    QStringLiteral("Zelená kontrolka: právě probíhá komunikace se serverem podpory");
inline const QString LampOffDescription =
    QStringLiteral("Červená kontrolka: se serverem podpory se právě nekomunikuje");

inline const QString LogName = QStringLiteral("Záznam událostí");
inline const QString LogDescription = QStringLiteral("Časově označené zprávy o průběhu podpory");
inline const QString ProgressName = QStringLiteral("Průběh připojování");
// The empty status strip is the window's status region for assistive technology: its name repeats
// the status line and its description the ID and the operator count.
inline QString statusRegionName(const QString& status)
{
    return QStringLiteral("Stav: %1").arg(status);
}
inline QString statusRegionDescription(const QString& connectionId, const QString& operators)
{
    return QStringLiteral("ID spojení: %1, počet aktivních operátorů: %2").arg(connectionId, operators);
}

} // namespace AccessibleTexts
