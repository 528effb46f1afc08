/*
 * Supplies the fixed tables and default group texts from which the dictionary is built. The
 * position of an entry serves as its index there.
 */
#include "core/pronunciation/hanyintables.h"

namespace {

// The character table is generated from the Unicode Han Database by tools/gen_hanyin_table.py;
// data/README.md records its source and licence.
constexpr THanYinRow kHCYinRows[] = {
#include "../../../data/hanyin_chars.inc"
};
// Stops the build when the included data gains or loses a row.
static_assert(std::size(kHCYinRows) == 413, "the syllable table has 413 entries");

} // namespace

const QStringList& SMYinTable()
{
    static const QStringList table =
        QStringLiteral("B P M F D T N L G K H J Q X ZH CH SH R Z C S Y W").split(QLatin1Char(' '));
    return table;
}

const QStringList& YMYinTable()
{
    static const QStringList table =
        QStringLiteral("a o e i u v ai ei ui ao ou iu ie ve er an en in un vn ang eng ing ong uan van n ng "
                       "iang ian iao ua ia uang uai uo iong")
            .split(QLatin1Char(' '));
    return table;
}

std::span<const THanYinRow> HCYinTable()
{
    return kHCYinRows;
}

QString Default混SMSoundsDefineText()
{
    // Each member must occur in SMYinTable and only once here, or the THanDict constructor raises.
    // Initials not named stay in classes of their own.
    return QStringLiteral("N,L,R;Z,ZH;C,CH;S,SH;F,H");
}

QString Default混YMSoundsDefineText()
{
    return QStringLiteral("an,ang;en,eng;in,ing;uan,uang;ian,iang");
}
