/*
 * Drives the column-mapping dialog through its table model, its cell editors and its buttons, and
 * checks the resulting columns, the return values and the message texts. A test builds a small
 * column table, opens the form over it, edits cells by setData or in an open editor, and in
 * several cases ends with Confirm, which commits an open editor before it checks the table.
 * Refusals are read back from TMessageBox, whose list of shown boxes and queued answer are shared
 * by the tests, so init resets both. The last test goes through the modal entry point instead and
 * checks what reaches the caller's table.
 */
#include "gui/import/importfieldsform.h"

#include "gui/shell/messagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Takes its arguments in the order of TImportColumn::Set: sheet title, kind, name. An empty kind
// is a legal value and stands for a column without a kind.
TImportColumn Column(const QString& title, const QString& kind, const QString& name)
{
    TImportColumn c;
    c.Set(title, kind, name);
    return c;
}

// 姓名, 性别 (分类), 语文 (分值): passes the column checks.
QList<TImportColumn> GoodTable()
{
    // The tests address these columns by row number, so the order matters: row 0 is 姓名, row 1 is
    // 性别, row 2 is 语文.
    return {Column(QStringLiteral("姓名"), QStringLiteral("姓名"), QStringLiteral("姓名")),
            Column(QStringLiteral("性别"), QStringLiteral("分类"), QStringLiteral("性别")),
            Column(QStringLiteral("语文"), QStringLiteral("分值"), QStringLiteral("语文"))};
}

// Collects the names only. A test that also cares about a column's kind has to compare
// StudentFieldKindAsString separately, as runDialog does.
QStringList Names(const QList<TImportColumn>& columns)
{
    QStringList names;
    for (const TImportColumn& c : columns)
        names.append(c.StudentFieldName);
    return names;
}

// One comparison with this list checks the number, the order and the wording of the boxes at once;
// an empty list means that no box was shown.
QStringList ShownTexts()
{
    QStringList texts;
    for (const TMessageBox::TShown& s : TMessageBox::Shown())
        texts.append(s.Text);
    return texts;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name without that ending, which
// Qt Test then runs once for each row.
class TImportFieldsFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and before each data row, so a box shown for one row is
    // not counted in the next.
    void init()
    {
        TMessageBox::ClearShown();
        // Takes back an answer that was queued but not used, as happens in the accepted rows of
        // nameRefusals.
        TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    }

    void layout()
    {
        QList<TImportColumn> columns = GoodTable();
        TCuFormImportFields form(columns);
        QCOMPARE(form.windowTitle(), QStringLiteral("确定导入字段类型及命名"));
        QAbstractItemModel* m = form.View()->model();
        // These three section numbers are the column numbers used in the model calls below: 0 is
        // the sheet's title, 1 the kind, 2 the name after import.
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Excel工作表中的列"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("字段类型"));
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("导入时重命名"));
        // The title column is closed in two ways: the flag keeps the view from opening an editor,
        // and setData returns false for a direct write. Reading the cell back shows that the
        // refused write left it as it was.
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!m->setData(m->index(1, 0), QStringLiteral("x")));
        QCOMPARE(m->data(m->index(1, 0)).toString(), QStringLiteral("性别"));
        // The order counts as well as the content, and the empty choice comes last. The extra
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(TImportFieldsModel::KindChoices(),
                 (QStringList{QStringLiteral("姓名"), QStringLiteral("预设班级"), QStringLiteral("分值"),
                              QStringLiteral("分类"), QStringLiteral("备注"), QString()}));
    }

    // A row gives a column before the change, the kind chosen for it and the name it must then
    // have. 姓名, 预设班级 and 预设标识 behave as fixed-name kinds: entering one sets the name to the kind's
    // text, and leaving one for an ordinary kind has to find another name.
    void kindChangeRenames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("oldKind");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newKind");
        QTest::addColumn<QString>("expectedName");
        // To a fixed-name kind: the kind's text.
        QTest::newRow("note to 姓名") << "学生"
                                      << "备注"
                                      << "学生名"
                                      << "姓名"
                                      << "姓名";
        QTest::newRow("mark to 预设班级") << "班"
                                          << "分值"
                                          << "班"
                                          << "预设班级"
                                          << "预设班级";
        QTest::newRow("empty to 姓名") << "名"
                                       << ""
                                       << ""
                                       << "姓名"
                                       << "姓名";
        // From one fixed-name kind to another the new kind's text wins, so the title X plays no
        // part.
        QTest::newRow("姓名 to 预设班级") << "X"
                                          << "姓名"
                                          << "姓名"
                                          << "预设班级"
                                          << "预设班级";
        // From a fixed-name kind to another kind: the title, unless the title is a kind text.
        QTest::newRow("姓名 to note") << "学生"
                                      << "姓名"
                                      << "姓名"
                                      << "备注"
                                      << "学生";
        // The empty kind counts as an ordinary kind here, so the title comes back just as it does
        // for a note.
        QTest::newRow("姓名 to empty") << "学生"
                                       << "姓名"
                                       << "姓名"
                                       << ""
                                       << "学生";
        // The title cannot be restored because it is itself a kind's text, a name that
        // nameRefusals shows to be refused when typed. The name is left empty.
        QTest::newRow("titled 姓名 to note") << "姓名"
                                             << "姓名"
                                             << "姓名"
                                             << "备注"
                                             << "";
        QTest::newRow("titled 分值 to mark") << "分值"
                                             << "预设班级"
                                             << "预设班级"
                                             << "分值"
                                             << "";
        // 序号 is not among the kinds offered, yet it is reserved in the same way, so it does not
        // come back as a name either.
        QTest::newRow("titled 序号 to division") << "序号"
                                                 << "姓名"
                                                 << "姓名"
                                                 << "分类"
                                                 << "";
        QTest::newRow("titled 自动分值 to empty") << "自动分值"
                                                  << "姓名"
                                                  << "姓名"
                                                  << ""
                                                  << "";
        // 读音 is not reserved by this rule: the title comes back as the name, unlike 序号 and 自动分值
        // above.
        QTest::newRow("titled 读音 to note") << "读音"
                                             << "姓名"
                                             << "姓名"
                                             << "备注"
                                             << "读音";
        // KindChoices does not offer 预设标识, so a column can only start out with it. Leaving it
        // still follows the rule for fixed-name kinds and restores the title.
        QTest::newRow("预设标识 (from a rule) to note") << "标识"
                                                        << "预设标识"
                                                        << "预设标识"
                                                        << "备注"
                                                        << "标识";
        // Otherwise the name is kept.
        QTest::newRow("note to mark") << "语文"
                                      << "备注"
                                      << "语文成绩"
                                      << "分值"
                                      << "语文成绩";
        // Between ordinary kinds, the empty one included, the title is not consulted: 语文成绩 stays
        // although the title is 语文.
        QTest::newRow("mark to empty") << "语文"
                                       << "分值"
                                       << "语文成绩"
                                       << ""
                                       << "语文成绩";
        QTest::newRow("empty to division") << "性别"
                                           << ""
                                           << "xb"
                                           << "分类"
                                           << "xb";
    }

    void kindChangeRenames()
    {
        QFETCH(QString, title);
        QFETCH(QString, oldKind);
        QFETCH(QString, oldName);
        QFETCH(QString, newKind);
        QFETCH(QString, expectedName);
        QList<TImportColumn> columns{Column(title, oldKind, oldName)};
        TCuFormImportFields form(columns);
        QAbstractItemModel* m = form.View()->model();
        // One write to the kind cell has to change two fields. The kind and the name are therefore
        // both checked, the name in the form's table and again as the model shows it.
        QVERIFY(m->setData(m->index(0, 1), newKind));
        QCOMPARE(form.Columns()[0].StudentFieldKindAsString, newKind);
        QCOMPARE(form.Columns()[0].StudentFieldName, expectedName);
        QCOMPARE(m->data(m->index(0, 2)).toString(), expectedName);
        // The renaming is silent, even in the rows where the name ends up empty.
        QVERIFY(TMessageBox::Shown().isEmpty());
        QCOMPARE(columns[0].StudentFieldKindAsString, oldKind); // the caller's table is untouched
    }

    void kindChosenInTheEditor()
    {
        QList<TImportColumn> columns = GoodTable();
        TCuFormImportFields form(columns);
        // The form is shown because this test sends keys to the view and opens a real cell editor.
        form.show();
        QAbstractItemModel* m = form.View()->model();
        const QModelIndex kind = m->index(1, 1);
        form.View()->setCurrentIndex(kind);
        QTest::keyClick(form.View(), Qt::Key_A); // typing does not open or change the kind
        // indexWidget returns the widget open on a cell, so null means that the key opened no
        // editor.
        QVERIFY(!form.View()->indexWidget(kind));
        QTest::keyClick(form.View(), Qt::Key_Return);
        auto* combo = qobject_cast<QComboBox*>(form.View()->indexWidget(kind));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("分类"));
        // A letter typed into the open list must not jump to another kind either, so the text is
        // compared again after the key.
        QTest::keyClick(combo, Qt::Key_B);
        QCOMPARE(combo->currentText(), QStringLiteral("分类"));
        // This changes the open editor only and commits nothing. Confirm has to carry the choice
        // into the table, where the change from 分类 to 预设班级 also replaces the name 性别.
        combo->setCurrentIndex(combo->findText(QStringLiteral("预设班级")));
        QVERIFY(form.Confirm());
        QCOMPARE(form.Columns()[1].StudentFieldName, QStringLiteral("预设班级"));
    }

    // Covers two refusals with different messages: a name that may not be edited because of the
    // column's kind, and a typed name that is reserved. The last two rows are accepted.
    void nameRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("fixed-name kind") << "姓名"
                                         << "学生"
                                         << "当前字段名禁止编辑！";
        QTest::newRow("预设班级 kind") << "预设班级"
                                       << "班"
                                       << "当前字段名禁止编辑！";
        QTest::newRow("named 姓名") << "备注"
                                    << "姓名"
                                    << "字段名称非法！";
        QTest::newRow("named 分类") << "分值"
                                    << "分类"
                                    << "字段名称非法！";
        // A reserved name is refused for a column without a kind as well.
        QTest::newRow("named 自动分值") << ""
                                        << "自动分值"
                                        << "字段名称非法！";
        // The spaces around the text do not get a reserved name past the check.
        QTest::newRow("named 序号 with spaces") << "备注"
                                                << " 序号 "
                                                << "字段名称非法！";
        QTest::newRow("plain name") << "分值"
                                    << "数学"
                                    << "";
        // The whole name is compared, not a part of it: 总分值 contains 分值 and is still accepted.
        QTest::newRow("a kind text inside a name") << "分值"
                                                   << "总分值"
                                                   << "";
    }

    void nameRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, newName);
        QFETCH(QString, message);
        // A fixed-name column starts with its kind's text as name, as a kind change would leave
        // it. The others start with 旧名, which differs from each name tried, so an accepted edit is
        // visible.
        const QString oldName = kind == QStringLiteral("姓名") || kind == QStringLiteral("预设班级")
                                    ? kind
                                    : QStringLiteral("旧名");
        QList<TImportColumn> columns{Column(QStringLiteral("列"), kind, oldName)};
        TCuFormImportFields form(columns);
        QAbstractItemModel* m = form.View()->model();
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        const bool accepted = m->setData(m->index(0, 2), newName);
        // setData's return value is the verdict: true exactly in the rows without a message.
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(form.Columns()[0].StudentFieldName, accepted ? newName : oldName);
        QCOMPARE(ShownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // Committing an unchanged name of a fixed-name row (opening and leaving its editor) is no edit.
    void unchangedFixedNameIsNoRefusal()
    {
        QList<TImportColumn> columns = GoodTable();
        TCuFormImportFields form(columns);
        QAbstractItemModel* m = form.View()->model();
        // The same cell refuses 学生 in nameRefusals. Only a text equal to the present name gets
        // through.
        QVERIFY(m->setData(m->index(0, 2), QStringLiteral("姓名")));
        QVERIFY(TMessageBox::Shown().isEmpty());
    }

    void failingCheckKeepsTheDialogOpen()
    {
        QList<TImportColumn> columns = GoodTable();
        columns[0].Set(QStringLiteral("姓名"), QStringLiteral("备注"), QStringLiteral("名字")); // no 姓名
        TCuFormImportFields form(columns);
        form.show();
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        // A failed check returns false, keeps the window open and leaves the result at Rejected,
        // which is also the value a QDialog starts with.
        QVERIFY(!form.Confirm());
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("请确定姓名字段！")});
        QCOMPARE(TMessageBox::Shown().first().Title, QStringLiteral("提示"));

        QAbstractItemModel* m = form.View()->model();
        // This one edit repairs the table, because the change to 姓名 also renames the column from
        // 名字 to 姓名.
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("姓名")));
        QVERIFY(form.Confirm());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void okCommitsAnOpenEditor()
    {
        QList<TImportColumn> columns = GoodTable();
        TCuFormImportFields form(columns);
        form.show();
        const QModelIndex name = form.View()->model()->index(2, 2);
        form.View()->setCurrentIndex(name);
        form.View()->edit(name);
        auto* editor = qobject_cast<QLineEdit*>(form.View()->indexWidget(name));
        QVERIFY(editor);
        // The new text is in the line edit only; the model still holds 语文. If Confirm did not
        // commit the editor first, the typed name would be lost.
        editor->setText(QStringLiteral("语文成绩"));
        QVERIFY(form.Confirm());
        QCOMPARE(form.Columns()[2].StudentFieldName, QStringLiteral("语文成绩"));
    }

    // An open editor whose text fails the checks is committed before they run.
    void okChecksTheOpenEditorsText()
    {
        QList<TImportColumn> columns = GoodTable();
        TCuFormImportFields form(columns);
        form.show();
        const QModelIndex name = form.View()->model()->index(2, 2);
        form.View()->setCurrentIndex(name);
        form.View()->edit(name);
        auto* editor = qobject_cast<QLineEdit*>(form.View()->indexWidget(name));
        QVERIFY(editor);
        // Row 1 is already named 性别, so the two collide once this text is committed. With the old
        // name 语文 the table would pass, so the refusal proves that the commit comes before the
        // check.
        editor->setText(QStringLiteral("性别"));
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        QVERIFY(!form.Confirm());
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("请确定字段不重名！")});
    }

    void runDialog_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }

    void runDialog()
    {
        QFETCH(bool, ok);
        const QList<TImportColumn> original = GoodTable();
        QList<TImportColumn> columns = original;
        bool seen = false;
        // The call below blocks until the dialog closes, so the steps are queued beforehand and
        // run in the dialog's own event loop. The variable seen guards against a dialog that never
        // appeared.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TCuFormImportFields*>(QApplication::activeModalWidget());
            if (!form)
                return;
            seen = true;
            QAbstractItemModel* m = form->View()->model();
            // Both edits are made for either button, so the two data rows differ only in the
            // button pressed.
            m->setData(m->index(2, 2), QStringLiteral("语文成绩"));
            m->setData(m->index(1, 1), QStringLiteral("备注"));
            const QString button = ok ? QStringLiteral("确定") : QStringLiteral("取消");
            // The buttons are found by their caption, so changing a caption in the dialog means
            // changing it here as well.
            for (QPushButton* b : form->findChildren<QPushButton*>())
                if (b->text() == button)
                    b->click();
        });
        QCOMPARE(RunImportFieldsDialog(nullptr, columns), ok);
        QVERIFY(seen);
        if (ok) {
            // 性别 keeps its name because the change from 分类 to 备注 involves no fixed-name kind.
            QCOMPARE(Names(columns), (QStringList{QStringLiteral("姓名"), QStringLiteral("性别"),
                                                  QStringLiteral("语文成绩")}));
            QCOMPARE(columns[1].StudentFieldKindAsString, QStringLiteral("备注"));
        } else {
            // After 取消 the caller's table has neither the new name nor the new kind, although both
            // edits had been made in the dialog.
            QCOMPARE(Names(columns), Names(original));
            QCOMPARE(columns[1].StudentFieldKindAsString, QStringLiteral("分类"));
        }
    }
};

// Supplies main with a QApplication. The moc file included below is needed because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TImportFieldsFormTest)
#include "importfieldsform_test.moc"
