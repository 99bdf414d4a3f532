// The application object: the default error report for exceptions escaping handlers, and Qt's
// German texts.
#include "ErrorReport.h"
#include "TApplication.h"
#include "Translations.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const QString kTail = "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the "
                      "program.";

TEST(ErrorReport, TextAddsAFullStopOnlyWhenMissing)
{
    const struct
    {
        QString message, firstLine;
    } cases[] = {
        {"Ungültige Zahl", "Ungültige Zahl."},
        {"Ungültige Zahl.", "Ungültige Zahl."},
        {"Was?", "Was?."},
        {"", "."},
        {"Zeile 1\nZeile 2", "Zeile 1\nZeile 2."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorReportText(c.message), c.firstLine + kTail) << c.message.toStdString();
}

TEST(ErrorReport, BoxIsTitledLumevaraWithOkAsDefaultAndAbort)
{
    const auto box = createErrorReportBox("Boom");
    EXPECT_EQ(box->windowTitle(), "Lumevara");
    EXPECT_EQ(box->text(), "Boom." + kTail);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Abort);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
}

// Clicks a button of the next modal message box once it is shown.
void clickInNextBox(QMessageBox::StandardButton which, QString *seenText)
{
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            clickInNextBox(which, seenText);
            return;
        }
        *seenText = box->text();
        box->button(which)->click();
    });
}

TEST(ErrorReport, ModalBoxReturnsTheChosenButton)
{
    QString seen;
    clickInNextBox(QMessageBox::Ok, &seen);
    EXPECT_EQ(showErrorReport("Eins"), ErrorReportChoice::Ignore);
    EXPECT_EQ(seen, "Eins." + kTail);
    clickInNextBox(QMessageBox::Abort, &seen);
    EXPECT_EQ(showErrorReport("Zwei"), ErrorReportChoice::Abort);
}

class Thrower : public QObject
{
public:
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            ++handled;
            throw std::runtime_error("Fehler im Handler");
        }
        return QObject::event(e);
    }
};

TApplication &app()
{
    return *static_cast<TApplication *>(QCoreApplication::instance());
}

TEST(ErrorReport, ExceptionFromAHandlerIsReportedAndTheLoopGoesOn)
{
    QStringList reports;
    app().setErrorReporter([&](const QString &m) {
        reports << m;
        return ErrorReportChoice::Ignore;
    });
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    bool later = false;
    QTimer::singleShot(0, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later && thrower.handled == 2; }, 2000));
    EXPECT_EQ(reports, QStringList({"Fehler im Handler", "Fehler im Handler"}));
    app().setErrorReporter(showErrorReport);
}

TEST(ErrorReportDeathTest, AbortEndsTheProgramAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            app().setErrorReporter([](const QString &) { return ErrorReportChoice::Abort; });
            Thrower thrower;
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
            QCoreApplication::processEvents();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(Translations, QtsOwnTextsAreGerman)
{
    ASSERT_TRUE(installGermanTranslations(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Critical, "Lumevara", "x", QMessageBox::Ok | QMessageBox::Abort);
    EXPECT_EQ(box.button(QMessageBox::Abort)->text(), "Abbrechen");

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text().section('\t', 0, 0);
    EXPECT_TRUE(texts.contains("&Rückgängig")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Einf&ügen")) << texts.join('|').toStdString();
}

} // namespace
