// Long work shows that it is working: the wait cursor during a replace-all and a save, and the
// progress window of an open that takes longer than its delay.
#include "CommandLine.h"
#include "MainWindowFixture.h"
#include "OpenProgress.h"
#include "TSynEdit.h"
#include "TempFolder.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace {

QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// The cursor the program shows over its windows now: the override, if any.
std::optional<Qt::CursorShape> overrideShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

// A text of `lines` lines of 64 bytes, well over one read between two progress reports.
std::string bigText(int lines)
{
    std::string text;
    text.reserve(std::size_t(lines) * 64);
    for (int i = 0; i < lines; ++i)
        text += std::string(62, char('a' + i % 26)) + "\r\n";
    return text;
}

// What the progress window shows each time the event loop runs while it is there: its label and
// bar, and whether it is visible.
class ProgressWatch
{
public:
    ProgressWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    static QWidget *window()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "OpenProgress")
                return w;
        return nullptr;
    }
    static QWidget *shownWindow()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == "OpenProgress" && w->isVisible())
                return w;
        return nullptr;
    }

    QStringList labels;
    QList<int> values;

private:
    void look()
    {
        if (QWidget *w = shownWindow()) {
            labels << w->findChild<QLabel *>()->text();
            values << w->findChild<QProgressBar *>()->value();
        }
    }
    QTimer m_timer;
};

// What the progress window paints while long work on the document runs (its timers wait then,
// so ProgressWatch sees nothing): the label's texts, each once, in order.
class PaintedProgress : public QObject
{
public:
    PaintedProgress() { qApp->installEventFilter(this); }
    ~PaintedProgress() override { qApp->removeEventFilter(this); }

    QStringList labels;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *label = qobject_cast<QLabel *>(watched);
        if (event->type() == QEvent::Paint && label != nullptr &&
            label->window()->objectName() == "OpenProgress" &&
            (labels.isEmpty() || labels.last() != label->text()))
            labels << label->text();
        return false;
    }
};

// The shares of `labels`, which must all read "<caption> … <share> %"; they rise to 100.
QList<int> sharesOf(const QStringList &labels, const QString &caption)
{
    const QRegularExpression shape("^" + QRegularExpression::escape(caption) + " … (\\d+) %$");
    QList<int> shares;
    for (const QString &label : labels) {
        const QRegularExpressionMatch match = shape.match(label);
        EXPECT_TRUE(match.hasMatch()) << label.toStdString();
        shares << match.captured(1).toInt();
    }
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    return shares;
}

class ProgressTest : public RecordedBoxesTest
{
protected:
    void TearDown() override
    {
        RecordedBoxesTest::TearDown();
        OpenProgress::setDelay(std::chrono::milliseconds(500));
    }

    // Wait cursor seen by every change of the text, recorded by a listener of the document.
    static void onTextChange(void *context, syn::Line, syn::Line, syn::Line)
    {
        auto *self = static_cast<ProgressTest *>(context);
        self->shapesDuringWork << overrideShape();
        if (self->failWork)
            throw std::runtime_error("kaputt");
    }

    TempFolder folder;
    QList<std::optional<Qt::CursorShape>> shapesDuringWork;
    bool failWork = false;
};

TEST_F(ProgressTest, ReplaceAllShowsTheWaitCursorAndRestoresItAlsoWhenItFails)
{
    syn::Document &document = form->SynEdit->editor().document();
    document.addListener(&ProgressTest::onTextChange, this);
    form->SynEdit->setLines({"abc abc", "abc"});
    shapesDuringWork.clear();
    form->SuchenEdit->setText("abc");
    form->ErsetzenEdit->setText("x");
    form->LosClick(form->Los);
    EXPECT_EQ(form->SynEdit->lines().join('\n'), "x x\nx");
    ASSERT_FALSE(shapesDuringWork.isEmpty());
    for (const auto &shape : shapesDuringWork)
        EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(overrideShape(), std::nullopt);

    failWork = true;
    form->SuchenEdit->setText("x");
    form->ErsetzenEdit->setText("y");
    EXPECT_THROW(form->LosClick(form->Los), std::runtime_error);
    EXPECT_EQ(overrideShape(), std::nullopt);
    document.removeListener(&ProgressTest::onTextChange, this);
}

// The save marks the text as saved, which the editor reports while the save still runs.
TEST_F(ProgressTest, SaveShowsTheWaitCursorButNotOverItsMessage)
{
    const fs::path file = folder.write("a.txt", "alt\r\n");
    form->FormDropFiles(form.get(), {q(file)});
    form->SynEdit->editor().typeText("neu");
    QObject::connect(form->SynEdit, &TSynEdit::statusChange, [this](std::uint32_t changes) {
        if (changes & syn::scModified)
            shapesDuringWork << overrideShape();
    });
    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(TempFolder::read(file), "neualt\r\n");
    EXPECT_EQ(shapesDuringWork, (QList<std::optional<Qt::CursorShape>>{Qt::WaitCursor}));
    EXPECT_EQ(overrideShape(), std::nullopt);

    // A failed save: its message box is not under the wait cursor.
    QList<std::optional<Qt::CursorShape>> shapesAtMessage;
    onMessage = [&] { shapesAtMessage << overrideShape(); };
    form->SynEdit->editor().typeText("x");
    fs::permissions(file, fs::perms::owner_read);
    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(shapesAtMessage, (QList<std::optional<Qt::CursorShape>>{std::nullopt}));
    EXPECT_EQ(overrideShape(), std::nullopt);
}

// A dropped file that takes longer than the delay (here none) shows its name and the share
// read until the editor holds its text.
TEST_F(ProgressTest, DroppedFileShowsItsProgressUntilItIsShown)
{
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    const std::string text = bigText(400'000); // 25.6 MB
    const fs::path file = folder.write("gross.txt", text);
    ProgressWatch watch;
    form->FormDropFiles(form.get(), {q(file)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(form->SynEdit->lineCount(), 400'000);
    ASSERT_GE(watch.labels.size(), 2);
    const QRegularExpression shape("^„gross\\.txt“ wird geöffnet … (\\d+) %$");
    for (int i = 0; i < watch.labels.size(); ++i) {
        const QRegularExpressionMatch match = shape.match(watch.labels[i]);
        ASSERT_TRUE(match.hasMatch()) << watch.labels[i].toStdString();
        EXPECT_EQ(match.captured(1).toInt(), watch.values[i]);
    }
    EXPECT_LT(watch.values.first(), 100);
    EXPECT_EQ(watch.values.last(), 100);
    EXPECT_EQ(ProgressWatch::window(), nullptr);
    EXPECT_EQ(overrideShape(), std::nullopt);
}

// "Abbrechen" while a dropped file is read: nothing of it opens, no message, and the document
// there was stays (also after a cancelled open, closing saves it to its own file).
TEST_F(ProgressTest, CancelledOpenKeepsTheDocumentThereWas)
{
    const fs::path before = folder.write("vorher.txt", "vorher\r\n");
    form->FormDropFiles(form.get(), {q(before)});
    form->SynEdit->editor().typeText("x");
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    const fs::path file = folder.write("gross.txt", bigText(400'000));
    QTimer clicker;
    clicker.setInterval(0);
    int clicks = 0;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (QWidget *box = ProgressWatch::shownWindow()) {
            for (QPushButton *button : box->findChildren<QPushButton *>())
                if (button->text() == "Abbrechen" && button->isVisible()) {
                    button->click();
                    ++clicks;
                }
        }
    });
    clicker.start();
    form->FormDropFiles(form.get(), {q(file)});
    clicker.stop();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(form->windowTitle(), q(before));
    EXPECT_EQ(editorText(), "xvorher");
    EXPECT_EQ(ProgressWatch::window(), nullptr);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(TempFolder::read(before), "xvorher\r\n");
}

// A file name is text: its tags are shown, never drawn as markup.
TEST(ProgressWindow, ShowsTheFileNameAsPlainText)
{
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    const auto delay = qScopeGuard([] { OpenProgress::setDelay(std::chrono::milliseconds(500)); });
    OpenProgress progress(nullptr, QStringLiteral("<b>gross<b> <i>x.txt"));
    progress.report(1, 2);
    QWidget *shown = ProgressWatch::shownWindow();
    ASSERT_NE(shown, nullptr);
    const auto *label = shown->findChild<QLabel *>();
    EXPECT_EQ(label->text(), "„<b>gross<b> <i>x.txt“ wird geöffnet … 50 %");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_GE(label->sizeHint().width(),
              label->fontMetrics().horizontalAdvance("„<b>gross<b> <i>x.txt“"));
}

// A save, by request or before a drop, that takes longer than the delay (here none) shows the
// file's name and the share written; meanwhile timers wait, so that nothing moves or changes the
// text being written, and they run once the save is done.
TEST_F(ProgressTest, SaveShowsItsProgressWhileTimersWait)
{
    const std::string text = bigText(400'000); // 25.6 MB
    const fs::path file = folder.write("gross.txt", text);
    form->FormDropFiles(form.get(), {q(file)});
    form->SynEdit->editor().setCaret({200'000, 0});
    form->SynEdit->editor().typeText("neu");
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    int timerRuns = 0;
    QTimer edit;
    edit.setSingleShot(true);
    edit.setInterval(0);
    QObject::connect(&edit, &QTimer::timeout, [&] {
        ++timerRuns;
        form->SynEdit->editor().setCaret({0, 0});
        form->SynEdit->editor().typeText("timer");
        form->SynEdit->editor().prepareForTyping();
    });
    std::string expected = text;
    expected.insert(std::size_t(200'000) * 64, "neu");

    PaintedProgress painted;
    edit.start();
    form->SpeichernClick(form->Speichern);
    EXPECT_EQ(timerRuns, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(TempFolder::read(file) == expected);
    const QList<int> shares = sharesOf(painted.labels, "„gross.txt“ wird gespeichert");
    ASSERT_GE(shares.size(), 2);
    EXPECT_LT(shares.first(), 100);
    EXPECT_EQ(ProgressWatch::window(), nullptr);
    EXPECT_EQ(overrideShape(), std::nullopt);
    QTest::qWait(20);
    EXPECT_EQ(timerRuns, 1);

    // The save before a drop shows it too; then the open shows its own.
    const fs::path other = folder.write("klein.txt", "klein\r\n");
    painted.labels.clear();
    form->FormDropFiles(form.get(), {q(other)});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(
        sharesOf(painted.labels.filter("gespeichert"), "„gross.txt“ wird gespeichert").isEmpty());
    expected.insert(0, "timer");
    EXPECT_TRUE(TempFolder::read(file) == expected);
    EXPECT_EQ(form->SynEdit->lineText(0), "klein");
}

// A replace-all that takes longer than the delay shows the file's name and the share done.
TEST_F(ProgressTest, ReplaceAllShowsItsProgress)
{
    std::string text;
    for (int i = 0; i < 300'000; ++i)
        text += "<div class=\"zeile\">" + std::string(40, 'x') + "</div>\r\n";
    const fs::path file = folder.write("gross.html", text);
    form->FormDropFiles(form.get(), {q(file)});
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    PaintedProgress painted;
    form->SuchenEdit->setText("div");
    form->ErsetzenEdit->setText("span");
    form->LosClick(form->Los);
    EXPECT_EQ(form->SynEdit->lineText(299'999),
              "<span class=\"zeile\">" + QString(40, 'x') + "</span>");
    const QList<int> shares = sharesOf(painted.labels, "In „gross.html“ wird ersetzt");
    ASSERT_GE(shares.size(), 2);
    EXPECT_LT(shares.first(), 50);
    EXPECT_GT(shares.last(), 50);
    EXPECT_EQ(ProgressWatch::window(), nullptr);
    EXPECT_TRUE(form->SynEdit->updatesEnabled());
}

// Only an open can be stopped half-way: a save's window offers no button that would do nothing.
TEST(ProgressWindow, OnlyTheOpenOffersAbbrechen)
{
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    const auto delay = qScopeGuard([] { OpenProgress::setDelay(std::chrono::milliseconds(500)); });
    const struct
    {
        QString caption;
        qsizetype buttons;
    } cases[] = {{QString(), 1}, {QStringLiteral("„%1“ wird gespeichert"), 0}};
    for (const auto &c : cases) {
        OpenProgress progress(nullptr, QStringLiteral("a.txt"), c.caption);
        progress.report(1, 2);
        QWidget *shown = ProgressWatch::shownWindow();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->findChildren<QPushButton *>().size(), c.buttons)
            << c.caption.toStdString();
    }
}

// At start the main window appears only with the text loaded; the progress stays up to then.
TEST(ProgressAtStart, CommandLineOpenShowsProgressUntilTheMainWindowShows)
{
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    TempFolder folder;
    const fs::path file = folder.write("start.log", bigText(300'000));
    const std::string path = file.string();
    const char *argv[] = {"lumevara", path.c_str()};
    document::keepCommandLine(2, argv);
    QStringList messages;
    setMessageBoxHook([&messages](const QString &text) {
        messages << text;
        return false;
    });
    const auto noHook = qScopeGuard([] { setMessageBoxHook({}); });
    std::unique_ptr<TForm1> form;
    {
        ProgressWatch watch;
        form = std::make_unique<TForm1>();
        ASSERT_FALSE(watch.labels.isEmpty());
        EXPECT_TRUE(watch.labels.first().startsWith("„start.log“ wird geöffnet … "))
            << watch.labels.first().toStdString();
    }
    document::keepCommandLine(1, argv);
    OpenProgress::setDelay(std::chrono::milliseconds(500));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(form->SynEdit->lineCount(), 300'000);
    ASSERT_NE(ProgressWatch::shownWindow(), nullptr);
    EXPECT_FALSE(form->isVisible());

    form->show();
    EXPECT_EQ(ProgressWatch::shownWindow(), nullptr);
    EXPECT_EQ(ProgressWatch::window(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(ProgressWatch::window(), nullptr);
}

// A question asked while the progress shows (a journal found at start) is made over the active
// window, the progress; its showing ends the progress but must leave the question alone.
TEST(ProgressAtStart, AQuestionMadeOverTheProgressOutlivesIt)
{
    OpenProgress::setDelay(std::chrono::milliseconds(0));
    const auto delay = qScopeGuard([] { OpenProgress::setDelay(std::chrono::milliseconds(500)); });
    auto progress = std::make_unique<OpenProgress>(nullptr, QStringLiteral("gross.txt"));
    progress->report(1, 2);
    QWidget *shown = ProgressWatch::shownWindow();
    ASSERT_NE(shown, nullptr);
    {
        QMessageBox question(QMessageBox::Warning, QStringLiteral("Lumevara"),
                             QStringLiteral("Änderungen wiederherstellen?"), QMessageBox::Ok,
                             shown);
        question.show();
        EXPECT_EQ(ProgressWatch::shownWindow(), nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(question.isVisible());
    }
    progress.reset();
    EXPECT_EQ(ProgressWatch::window(), nullptr);
}

} // namespace
