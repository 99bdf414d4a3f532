// The small window that shows how far the open of a large file has come.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>

class QLabel;
class QProgressBar;
class QWidget;

// Nothing shows while an open is quick. Once it has run longer than delay(), a small window
// "„<name>“ wird geöffnet … 42 %" appears (centred over `owner` when that is shown, else on the
// screen) and follows the read. It goes with this object, or as soon as another window of the
// program shows (the main window, a message box), whichever comes first; a message box made
// over it stays. Its button "Abbrechen" (or Escape) asks to stop the open: see cancelled(). Other
// work (a save, a replace-all) cannot be stopped half-way, so its window has no such button.
class OpenProgress : public QObject
{
public:
    // `caption` says what is done with the file, %1 standing for its name (the same window serves
    // other long work on the document, such as a save); empty for the open's "„%1“ wird geöffnet".
    OpenProgress(QWidget *owner, const QString &fileName, const QString &caption = {});
    ~OpenProgress() override;
    OpenProgress(const OpenProgress &) = delete;
    OpenProgress &operator=(const OpenProgress &) = delete;

    // `done` of `total` bytes are read. Shows or updates the window when due and lets it paint
    // and take a click on its button; while it shows, it is modal, so no input reaches the other
    // windows and nothing can act on the document being replaced (before, input waits).
    void report(std::int64_t done, std::int64_t total);

    // The user asked to stop the open.
    bool cancelled() const { return m_cancelled; }

    // How long an open runs before the window shows (half a second; tests set 0).
    static void setDelay(std::chrono::milliseconds delay);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    void dismiss();

    QPointer<QWidget> m_owner;
    QString m_fileName;
    QString m_caption;
    bool m_cancellable;
    QElapsedTimer m_clock;
    qint64 m_paintedAt = 0;
    int m_percent = -1;
    bool m_dismissed = false;
    bool m_cancelled = false;
    QPointer<QWidget> m_box; // null until shown, and again once dismissed
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
};
