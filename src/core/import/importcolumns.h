#pragma once

#include "core/division/enums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TFNMRuleBook;

// One row of the wizard's column table: a worksheet column and how it is to be imported.
struct TImportColumn
{
    QString XLSColumnName;            // the worksheet title (at most 20 characters kept)
    QString StudentFieldKindAsString; // the kind's text; may be empty (at most 10 characters)
    QString StudentFieldName;         // the field's name (at most 20 characters kept)

    // The kind, or none when the text is empty or no kind's text.
    std::optional<TStudentFieldKind> Kind() const;
    // Sets the three texts, cut to the column table's lengths.
    void Set(const QString& title, const QString& kindText, const QString& name);
};

// The proposal for a worksheet's titles: the kind and name the first enabled matching rule
// gives (for fixed-name kinds the kind's text), else 备注 with the title as name.
QList<TImportColumn> MapImportColumns(const QStringList& titles, const TFNMRuleBook& rules);

// The column checks, in the order the combined check runs them. Each returns whether the column
// table passes; on failure message (when given) gets the text, which is also shown ("提示")
// when showMessage is set.
bool CheckImportColumns1(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
bool CheckImportColumns2(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
bool CheckImportColumns3(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
bool CheckImportColumns4(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
bool CheckImportColumns5(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
bool CheckImportColumns6(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
bool CheckImportColumns7(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
// All seven, stopping at the first failure.
bool CheckImportColumns(const QList<TImportColumn>& columns, bool showMessage, QString* message = nullptr);
