/*
 * Tests the student picker, which turns a line of typed numbers into a list of students or refuses
 * the whole line with one message. Data tables feed the refused inputs, the accepted inputs and
 * the search queries to one test each. Picking from the searchable list only writes numbers into
 * the same edit, so both ways end in the same reading at "确定". Selected() then holds the students
 * in the order of the input.
 */
#include "gui/sans/studentssector.h"

#include "sansfixture.h"
#include "gui/shell/messagebox.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace sansfixture;

namespace {

// Keeps the order of the vector, because the tests check that the choice follows the input and is
// not sorted.
QStringList Names(const std::vector<TStudent*>& students)
{
    QStringList out;
    for (const TStudent* s : students)
        out << s->Xingming();
    return out;
}

// The rows the list shows, each as its student number.
QList<int> Shown(const TFMStudentsSector& d)
{
    // Reads the model the view uses, so the rows are those left by the search. The number comes
    // from the role Qt::UserRole + 1, which has to match the one the dialog's model fills.
    QAbstractItemModel* model = d.findChild<QListView*>(QStringLiteral("studentListView"))->model();
    QList<int> out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data(Qt::UserRole + 1).toInt();
    return out;
}

} // namespace

// The TSanInfo passed to each dialog names the students who are members already and cannot be
// chosen; an empty one leaves all ten free.
class TStudentsSectorTest : public QObject
{
    Q_OBJECT

private slots:
    // In a data-driven test this runs before each row, so the count of shown boxes starts from
    // zero for every input.
    void init()
    {
        TMessageBox::ClearShown();
        TMessageBox::SetNextAnswer(QMessageBox::NoButton);
    }

    void showsThePrompt()
    {
        auto inst = NamedTask();
        TFMStudentsSector d(*inst, TSanInfo());
        QCOMPARE(d.windowTitle(), QStringLiteral("选择学生"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("promptLabel"))->text(),
                 QStringLiteral("请输入学生序号(多个学生则以','隔开)"));
        QCOMPARE(d.findChild<QPushButton*>(QStringLiteral("okButton"))->text(), QStringLiteral("确定"));
        QCOMPARE(d.findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), QStringLiteral("取消"));
    }

    // Every refusal keeps the dialog open and chooses nothing; the lines follow the input and each
    // entry's first failing test decides its reason.
    void refusals_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        // Heads the list of wrong entries. Input without any entry gets the plain "不得为空" under
        // "提示" instead, with the information icon.
        const QString head = QStringLiteral("请检查输入是否有误:\n");
        const int info = QMessageBox::Information;
        const int critical = QMessageBox::Critical;
        QTest::newRow("empty") << QString() << QStringLiteral("不得为空") << QStringLiteral("提示") << info;
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("不得为空")
                                << QStringLiteral("提示") << info;
        QTest::newRow("separators only")
            << QStringLiteral(" , ,") << QStringLiteral("不得为空") << QStringLiteral("提示") << info;
        QTest::newRow("abc") << QStringLiteral("abc") << head + QStringLiteral("'abc':无法转换成序号")
                             << QStringLiteral("错误") << critical;
        QTest::newRow("fraction") << QStringLiteral("2.5") << head + QStringLiteral("'2.5':无法转换成序号")
                                  << QStringLiteral("错误") << critical;
        QTest::newRow("zero") << QStringLiteral("0") << head + QStringLiteral("'0':序号范围错误")
                              << QStringLiteral("错误") << critical;
        // The grade has ten students, so 11 is the first number past the end; 10 is accepted
        // further down.
        QTest::newRow("beyond the count")
            << QStringLiteral("11") << head + QStringLiteral("'11':序号范围错误") << QStringLiteral("错误")
            << critical;
        // Too large for a 32-bit int, whose maximum is 2147483647, yet it has to be reported as
        // out of range and not as something that is no number.
        QTest::newRow("huge") << QStringLiteral("99999999999")
                              << head + QStringLiteral("'99999999999':序号范围错误") << QStringLiteral("错误")
                              << critical;
        // The first 3 is good and only the second is reported, so there is one line and not two.
        QTest::newRow("3, 3") << QStringLiteral("3, 3") << head + QStringLiteral("'3':序号重复")
                              << QStringLiteral("错误") << critical;
        // Student 5 could be chosen, but one wrong entry refuses the whole input.
        QTest::newRow("member") << QStringLiteral("5,1") << head + QStringLiteral("'1':学生已存在")
                                << QStringLiteral("错误") << critical;
        // Six entries give five lines: the first 6 is good, the second is the repeat, and 2 is one
        // of the two members the test excludes. The trailing x shows that the lines are not
        // grouped by reason.
        QTest::newRow("all, in input order")
            << QStringLiteral("abc,0,6,6,2,x")
            << head + QStringLiteral("'abc':无法转换成序号\n'0':序号范围错误\n'6':序号重复\n'2':学生已存在\n'"
                                     "x':无法转换成序号")
            << QStringLiteral("错误") << critical;
        // A repeated member is reported as repeated, the test that comes first.
        QTest::newRow("member twice")
            << QStringLiteral("1 1") << head + QStringLiteral("'1':学生已存在\n'1':序号重复")
            << QStringLiteral("错误") << critical;
    }

    void refusals()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, icon);
        auto inst = NamedTask();
        // 张三 and 章三, numbers 1 and 2, are the members behind the "学生已存在" rows.
        TSanInfo excluded;
        excluded.Add(inst->Students()[0]);
        excluded.Add(inst->Students()[1]);
        TFMStudentsSector d(*inst, excluded);
        d.show();
        d.findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))->setText(input);
        // Set before the click, because the box is asked for and answered while the click is
        // running.
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        d.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        // All wrong entries share one box, however many there are.
        QCOMPARE(TMessageBox::Shown().size(), 1);
        QCOMPARE(TMessageBox::Shown().first().Text, text);
        QCOMPARE(TMessageBox::Shown().first().Title, title);
        QCOMPARE(static_cast<int>(TMessageBox::Shown().first().Icon), icon);
        QVERIFY(d.isVisible());
        // The text stays as typed, so the user can correct it in place.
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))->text(), input);
        QVERIFY(d.Selected().empty());

        // Cancelling afterwards chooses nothing either.
        d.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        QCOMPARE(d.result(), static_cast<int>(QDialog::Rejected));
        QVERIFY(d.Selected().empty());
    }

    void acceptedInInputOrder_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("names");
        // Seven before two: a sorted result would give 章三 first and fail.
        const QStringList twoAndSeven{QStringLiteral("钱七"), QStringLiteral("章三")};
        QTest::newRow("comma") << QStringLiteral("7,2") << twoAndSeven;
        QTest::newRow("blanks") << QStringLiteral("  7   2 ") << twoAndSeven;
        QTest::newRow("comma and blank") << QStringLiteral("7, 2") << twoAndSeven;
        // The full-width comma, as a Chinese input method types it, separates entries like the
        // plain one.
        QTest::newRow("full-width comma") << QStringLiteral("7，2") << twoAndSeven;
        QTest::newRow("leading zero") << QStringLiteral("07") << QStringList{QStringLiteral("钱七")};
        // The highest valid number, equal to the count of students.
        QTest::newRow("last") << QStringLiteral("10") << QStringList{QStringLiteral("吴十")};
    }

    void acceptedInInputOrder()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, names);
        auto inst = NamedTask();
        TFMStudentsSector d(*inst, TSanInfo());
        d.show();
        d.findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"))->setText(input);
        d.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        // An accepted input brings up no message; init has emptied the list of shown boxes.
        QVERIFY(TMessageBox::Shown().isEmpty());
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        QCOMPARE(Names(d.Selected()), names);
    }

    // Return in the numbers edit acts like "确定", whereas in the search box it only adds a student
    // and leaves the dialog open.
    void enterInTheNumbersConfirms()
    {
        auto inst = NamedTask();
        TFMStudentsSector d(*inst, TSanInfo());
        d.show();
        auto* numbers = d.findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"));
        QTest::keyClicks(numbers, QStringLiteral("4"));
        QTest::keyClick(numbers, Qt::Key_Return);
        QCOMPARE(d.result(), static_cast<int>(QDialog::Accepted));
        QCOMPARE(Names(d.Selected()), QStringList{QStringLiteral("李四")});
    }

    // The list finds students by name, reading (whole or initials, blanks ignored) or number.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("nothing") << QString() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("character") << QStringLiteral("三") << QList<int>{1, 2};
        QTest::newRow("name") << QStringLiteral("章三") << QList<int>{2};
        // 张山 is left out: "zhangshan" has an h after the s, so it does not contain "zhangsan".
        QTest::newRow("reading") << QStringLiteral("zhangsan") << QList<int>{1, 2};
        // Without the blank this is "zhangs", which both "zhangsan" and "zhangshan" begin with.
        QTest::newRow("reading with blank") << QStringLiteral("zhang s") << QList<int>{1, 2, 3};
        QTest::newRow("reading upper case") << QStringLiteral("ZHANG") << QList<int>{1, 2, 3};
        // 赵六 and 周九 also begin with z, but their initials are zl and zj.
        QTest::newRow("initials") << QStringLiteral("zs") << QList<int>{1, 2, 3};
        // Part of a number is enough: 1 matches both 1 and 10.
        QTest::newRow("number") << QStringLiteral("1") << QList<int>{1, 10};
        QTest::newRow("none") << QStringLiteral("xyz") << QList<int>{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, shown);
        auto inst = NamedTask();
        TFMStudentsSector d(*inst, TSanInfo());
        d.show();
        // keyClicks types Latin-1 only; a Chinese query comes from the input method as whole text.
        d.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"))->setText(query);
        QCOMPARE(Shown(d), shown);
    }

    // Picking in the list writes numbers into the edit, which "确定" reads as typed ones; members
    // cannot be picked and a number already there is not added again.
    void pickingFillsTheNumbers()
    {
        auto inst = NamedTask();
        TSanInfo excluded;
        excluded.Add(inst->Students()[0]);
        TFMStudentsSector d(*inst, excluded);
        d.show();
        auto* numbers = d.findChild<QLineEdit*>(QStringLiteral("numbersLineEdit"));
        auto* search = d.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
        auto* list = d.findChild<QListView*>(QStringLiteral("studentListView"));
        // Typed by hand first, so that the picks below have to be added behind it and not replace
        // it.
        QTest::keyClicks(numbers, QStringLiteral("9"));

        // 张三 is a member: shown but not selectable; Enter in the search box takes the first
        // selectable match.
        QTest::keyClicks(search, QStringLiteral("zhangsan"));
        QCOMPARE(Shown(d), (QList<int>{1, 2}));
        QVERIFY(!(list->model()->index(0, 0).flags() & Qt::ItemIsEnabled));
        // Row 1 is 章三, the only match that can be picked, and is made current before Return.
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(numbers->text(), QStringLiteral("9,2"));
        QVERIFY(d.isVisible());

        // keyClicks adds to the text already there, so the old query has to go first.
        search->clear();
        QTest::keyClicks(search, QStringLiteral("wang"));
        // With no current row, Return has to find the match by itself: 王五, number 5.
        list->setCurrentIndex(QModelIndex());
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(numbers->text(), QStringLiteral("9,2,5"));

        // A double click on 章三 again adds nothing.
        search->clear();
        search->setText(QStringLiteral("章"));
        // The query leaves only 章三, so row 0 is number 2 here and no longer 张三. The position is
        // taken after the search, since the rows have moved.
        const QRect cell = list->visualRect(list->model()->index(0, 0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(numbers->text(), QStringLiteral("9,2,5"));

        // "9,2,5" mixes a typed number with two picked ones, and the students come out in just
        // that order.
        d.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(Names(d.Selected()),
                 (QStringList{QStringLiteral("周九"), QStringLiteral("章三"), QStringLiteral("王五")}));
    }
};

QTEST_MAIN(TStudentsSectorTest)
#include "studentssector_test.moc"
