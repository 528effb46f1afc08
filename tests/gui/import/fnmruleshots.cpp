// Writes pictures of the field-name rule dialogs (the rule list over the built-in rules, a rule
// in browse mode, a new rule) into the folder given as the only argument:
// QT_QPA_PLATFORM=offscreen gui_import_fnmruleshots /tmp/shots
#include "../shotsupport.h"
#include "gui/import/fnmrulebookform.h"

#include "core/import/fnmrulebook.h"
#include "core/import/thefnmrulebook.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>

#include <cstdio>

using shots::Save;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shots::Begin(app, argc, argv);

    std::unique_ptr<TFNMRuleBook> book = DefaultFNMRuleBook();
    book->MakeRuleDisabled((*book)[2]);
    TCuFormFNMRuleBook form(*book);
    form.View()->selectionModel()->select(form.View()->model()->index(1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form.View()->selectionModel()->select(form.View()->model()->index(3, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Save(&form, QStringLiteral("fnmrule-book"));
    {
        TCuFormFNMRule rule(&form, (*book)[1]);
        Save(&rule, QStringLiteral("fnmrule-browse"));
    }
    {
        TCuFormFNMRule rule(&form, nullptr);
        Save(&rule, QStringLiteral("fnmrule-new"));
    }
    form.hide();
    return 0;
}
