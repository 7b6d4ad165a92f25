/*
 * Holds the table that pairs each game title with what runs its scan. A null second member marks a
 * title with nothing to run, which here is every title but Red Dead Redemption 2.
 */
#include "scan/profiles.h"

namespace glx::scan {

const QVector<ProfileEntry>& dispatchTable() {
    // Built on the first call and kept until exit, so references to it stay valid.
    static const QVector<ProfileEntry> table = {
        {QStringLiteral("Elex"), nullptr},
        {QStringLiteral("Divinity - Original Sin"), nullptr},
        {QStringLiteral("Divinity - Original Sin 2"), nullptr},
        {QStringLiteral("Pathfinder - Kingmaker"), nullptr},
        {QStringLiteral("The Elder Scrolls Online"), nullptr},
        {QStringLiteral("Gears 5"), nullptr},
        {QStringLiteral("Neverwinter Nights Enhanced Edition"), nullptr},
        {QStringLiteral("Red Dead Redemption 2"), &runRedDeadRedemption2},
        {QStringLiteral("Elden Ring"), nullptr},
        {QStringLiteral("Max Payne 3"), nullptr},
        {QStringLiteral("Grand Theft Auto IV"), nullptr},
        {QStringLiteral("Grand Theft Auto V"), nullptr},
        {QStringLiteral("Dying Light"), nullptr},
        {QStringLiteral("Fallout 4"), nullptr},
        {QStringLiteral("Hogwarts Legacy"), nullptr},
    };
    return table;
}

} // namespace glx::scan
