// The caret position display and the go-to boxes, through the real window and key events.
#include "MainWindowFixture.h"

#include "TApplication.h"
#include "TSynEdit.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

namespace {

// An active window without the start-up focus timer, and every error report caught.
class PositionTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(activate());
        app()->setErrorReporter([this](const QString &message) {
            reports << message;
            return ErrorReportChoice::Ignore;
        });
    }

    void TearDown() override { app()->setErrorReporter(showErrorReport); }

    static TApplication *app() { return static_cast<TApplication *>(qApp); }

    // 20 lines; line 5 has 10 characters, line 7 is the longest with 80.
    void setSampleText()
    {
        QStringList lines;
        for (int i = 1; i <= 20; ++i)
            lines << QString("Zeile %1").arg(i);
        lines[4] = "0123456789";
        lines[6] = QString(80, 'x');
        form->SynEdit->setLines(lines);
    }

    QString position() const
    {
        return form->Zeile->text() + "," + form->Spalte->text() + " " + form->Zeilen->text();
    }

    QStringList reports;
};

TEST_F(PositionTest, DisplayFollowsKeysMouseTypingAndCountsAnEmptyTextAsNoLines)
{
    setSampleText();
    TSynEdit *ed = form->SynEdit;
    ed->setFocus();
    ed->setCaretXY({1, 1});
    EXPECT_EQ(position(), "1,1 Zeilen: 20");

    QTest::keyClick(ed, Qt::Key_Down);
    QTest::keyClick(ed, Qt::Key_End);
    EXPECT_EQ(position(), "2,8 Zeilen: 20");

    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {},
                      ed->pixelOf({4, 3}) + QPoint(1, ed->lineHeight() / 2));
    EXPECT_EQ(position(), "5,4 Zeilen: 20");

    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(position(), "6,1 Zeilen: 21");

    // A tab spans to the next stop: the caret behind it stands in column 9.
    ed->setLines({"\tabc"});
    ed->setCaretXY({1, 1});
    QTest::keyClick(ed, Qt::Key_Right);
    EXPECT_EQ(position(), "1,9 Zeilen: 1");

    QTest::keyClick(ed, Qt::Key_Right);
    QTest::keyClick(ed, Qt::Key_Home);
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ed, Qt::Key_Delete);
    EXPECT_EQ(position(), "1,1 Zeilen: 0");
}

// An 8-digit column is wider than the box: its leading digits stay in sight, where a short
// number's are.
TEST_F(PositionTest, ALongColumnShowsItsBeginning)
{
    TSynEdit *ed = form->SynEdit;
    ed->setLines({QString(1'543'209, '\t')});
    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_End);
    ASSERT_EQ(form->Spalte->text(), "12345673");
    const QImage longNumber = form->Spalte->grab().toImage();
    QTest::keyClick(ed, Qt::Key_Home);
    ASSERT_EQ(form->Spalte->text(), "1");
    const QImage one = form->Spalte->grab().toImage();
    const QFontMetrics metrics = form->Spalte->fontMetrics();
    ASSERT_GT(metrics.horizontalAdvance("12345673"), form->Spalte->width());
    const QRect firstDigit(0, 0, 1 + metrics.horizontalAdvance('1'), one.height());
    EXPECT_EQ(longNumber.copy(firstDigit), one.copy(firstDigit));
}

TEST_F(PositionTest, GoToConvertsBothBoxesStrictlyAndTheEditorCorrectsTheTarget)
{
    struct Case
    {
        const char *zeile;
        const char *spalte;
        bool enterInSpalte;
        ScreenPoint expected; // {0, 0}: the conversion fails
        const char *rejected;
    };
    const Case cases[] = {
        {"12", "3", false, {3, 12}, nullptr},
        {"12", "3", true, {3, 12}, nullptr},
        {" 12", "3", false, {3, 12}, nullptr},
        {"\t12", " +4", true, {4, 12}, nullptr},
        {"+12", "3", false, {3, 12}, nullptr},
        {"0", "3", false, {3, 1}, nullptr},
        {"-3", "3", false, {3, 1}, nullptr},
        {"999", "3", false, {3, 20}, nullptr},
        {"-2147483648", "0", true, {1, 1}, nullptr},
        {"5", "0", false, {1, 5}, nullptr},
        {"5", "200", false, {200, 5}, nullptr}, // behind the end of a line of 10
        {"5", "5000", false, {1024, 5}, nullptr},
        {"12 ", "3", false, {0, 0}, "12 "},
        {"12a", "3", true, {0, 0}, "12a"},
        {"", "3", false, {0, 0}, ""},
        {"2147483648", "3", false, {0, 0}, "2147483648"},
        {"12", "x", false, {0, 0}, "x"}, // a good line does not move either
        {"12", "-", true, {0, 0}, "-"},
    };
    setSampleText();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zeile) + " / " + c.spalte);
        form->SynEdit->setBlockBegin({2, 3});
        form->SynEdit->setBlockEnd({6, 3}); // a selection, caret at 6, 3
        reports.clear();
        QLineEdit *box = c.enterInSpalte ? form->Spalte : form->Zeile;
        box->setFocus();
        form->Zeile->setText(c.zeile);
        form->Spalte->setText(c.spalte);
        QTest::keyClick(box, Qt::Key_Return);

        if (c.rejected) {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(reports[0], QString("\"%1\" is an invalid integer").arg(c.rejected));
            EXPECT_EQ(form->SynEdit->caretXY(), (ScreenPoint{6, 3}));
            EXPECT_TRUE(form->SynEdit->selAvail());
            EXPECT_TRUE(box->hasFocus());
            EXPECT_EQ(form->Zeile->text(), c.zeile);
            EXPECT_EQ(form->Spalte->text(), c.spalte);
        } else {
            EXPECT_TRUE(reports.empty()) << reports.join("|").toStdString();
            EXPECT_EQ(form->SynEdit->caretXY(), c.expected);
            EXPECT_FALSE(form->SynEdit->selAvail());
            EXPECT_TRUE(form->SynEdit->hasFocus());
            EXPECT_EQ(form->Zeile->text(), QString::number(c.expected.y));
            EXPECT_EQ(form->Spalte->text(), QString::number(c.expected.x));
        }
    }
}

TEST_F(PositionTest, TypingGoesOnAtTheTargetAndOtherKeysReachTheBox)
{
    setSampleText();
    form->Zeile->setFocus();
    form->Zeile->selectAll();
    QTest::keyClicks(form->Zeile, "5");
    EXPECT_EQ(form->Zeile->text(), "5"); // only Enter goes to
    form->Spalte->setText("3");
    QTest::keyClick(form->Zeile, Qt::Key_Enter);
    QTest::keyClicks(form->SynEdit, "X");
    EXPECT_EQ(form->SynEdit->lineText(4), "01X23456789");
    EXPECT_EQ(position(), "5,4 Zeilen: 20");
}

TEST_F(PositionTest, RejectedTextReachesTheDefaultErrorReportBox)
{
    app()->setErrorReporter(showErrorReport);
    setSampleText();
    form->SynEdit->setCaretXY({2, 4});
    form->Zeile->setFocus();
    form->Zeile->setText("7");
    form->Spalte->setText("3 ");
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->windowTitle() + "|" + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QTest::keyClick(form->Zeile, Qt::Key_Return);
    EXPECT_TRUE(shown.startsWith("Lumevara|\"3 \" is an invalid integer.\n\n"))
        << shown.toStdString();
    EXPECT_EQ(form->SynEdit->caretXY(), (ScreenPoint{2, 4}));
}

} // namespace
