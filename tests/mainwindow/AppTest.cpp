// The application object: the default error report for exceptions escaping handlers, and Qt's
// German texts.
#include "ErrorReport.h"
#include "ModalBox.h"
#include "TApplication.h"
#include "TerminationSignals.h"
#include "Translations.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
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

// With Qt's German texts installed, as the program runs, the ending button still says what the
// text beside it calls it.
TEST(ErrorReport, BoxIsTitledLumevaraWithOkAsDefaultAndAbortLabelledAbort)
{
    ASSERT_TRUE(installGermanTranslations(*QCoreApplication::instance()));
    const auto box = createErrorReportBox("Boom");
    EXPECT_EQ(box->windowTitle(), "Lumevara");
    EXPECT_EQ(box->text(), "Boom." + kTail);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Abort);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
    EXPECT_EQ(box->button(QMessageBox::Abort)->text(), "Abort");
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), "OK");
}

// Clicks a button of the next modal message box once it is shown.
void clickInNextBox(QMessageBox::StandardButton which, QString *seenText)
{
    whenModalBoxShows([=](QMessageBox *box) {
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

// A window that counts its close requests and refuses them when told to.
class CloseCounter : public QWidget
{
public:
    int requests = 0;
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++requests;
        event->setAccepted(!refuse);
    }
};

// Each termination signal becomes one close request, delivered by the event loop rather than
// inside the handler; a refused close keeps the window and the program.
TEST(TerminationSignals, EachSignalIsACloseRequestFromTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        CloseCounter window;
        window.refuse = signal == SIGHUP;
        window.show();
        TerminationSignals handlers;
        handlers.closeOnRequest(&window);
        ASSERT_EQ(std::raise(signal), 0);
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(window.requests, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.requests > 0; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(window.requests, 1);
        EXPECT_EQ(window.isVisible(), window.refuse);
    }
    // With no handler object left the signals have their previous meaning again.
    struct sigaction now = {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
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
