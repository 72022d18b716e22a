/*
 * Maps each schema upgrade step to its fixed list of SQL statements. Only LineMetrics and Media
 * take anything from BookUpgradeValues; the other steps are constant text. In every step a column
 * is added before the Update that fills it, so the statements must run in the order returned.
 */
#include "bookupgrade.h"

#include <QStringBuilder>
#include <QtGlobal>

namespace {

// Clamps before printing so the number always fits a short column: -5 gives "0", 40000 gives
// "32767", 24 gives "24". Only digits are produced, so the value can be spliced into the SQL text
// unquoted.
QByteArray ShortValue(int value)
{
    return QByteArray::number(qBound(0, value, 32767));
}

} // namespace

std::vector<QByteArray> BookUpgradeStatements(BookUpgradeStep step, const BookUpgradeValues& values)
{
    switch (step) {
    case BookUpgradeStep::SingleCoordinates:
        return {
            "alter table pages alter column BkMarkLeft single",
            "alter table pages alter column BkMarktop single",
            "alter table comments alter column Left single",
            "alter table comments alter column top single",
            "alter table comments alter column width single",
            "alter table comments alter column height single",
            "alter table comments alter column anchorx single",
            "alter table comments alter column anchory single",
            "alter table comments alter column copointx single",
            "alter table comments alter column copointy single",
            "alter table comments alter column rectwidth single",
            "alter table comments alter column rectheight single",
            "alter table points alter column pt_x single",
            "alter table points alter column pt_y single",
        };
    // The three line metrics go into their Update statements as clamped numbers. FontAntialias and
    // BookIndexStyle get fixed values, and the two Pages columns are added without one.
    case BookUpgradeStep::LineMetrics:
        return {
            "alter table Books add column FontAntialias yesno",
            "Update Books set FontAntialias = Yes",
            "alter table Books add column BookIndexStyle byte",
            "Update Books set BookIndexStyle = 0",
            "alter table Books add column PageLineHeight short",
            "Update Books set PagelineHeight = " + ShortValue(values.lineHeight),
            "alter table Books add column PageLineCount short",
            "Update Books set PagelineCount = " + ShortValue(values.lineCount),
            "alter table Books add column PageCharcount short",
            "Update Books set PageCharcount = " + ShortValue(values.charCount),
            "alter table Pages add column PicShowStyle byte",
            "alter table Pages add column PicShowTurn byte",
        };
    case BookUpgradeStep::VertAlign:
        return {
            "alter table Books add column PageVertAlign yesno",
            "Update Books set PageVertAlign = No",
            "alter table Books add column PageRightTurn yesno",
            "Update Books set PageRightTurn = no",
        };
    case BookUpgradeStep::Media:
        // The autostart choice is made when the list is built and selects one of two fixed Update
        // texts.
        return {
            "alter table Books add column PlayMediaMode integer",
            "alter table Books add column PlayMediaAutoStart yesno",
            values.autoplayMedia ? QByteArray("Update Books set PlayMediaAutoStart = yes")
                                 : QByteArray("Update Books set PlayMediaAutoStart = No"),
        };
    case BookUpgradeStep::PageNumberType:
        return {
            "alter table pages add column Pagenumbertype byte",
            "alter table pages add column IndexFeatureLineNum byte",
        };
    }
    // Reached only for a value outside the enumerators, which gives no statements.
    return {};
}
