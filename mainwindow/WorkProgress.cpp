// Work progress: the open's window, with the program's timers and the editor's painting held.
#include "WorkProgress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

WorkProgress::WorkProgress(QWidget *owner, QWidget *editor, const QString &fileName,
                           const QString &caption)
    : m_progress(owner, fileName, caption), m_editor(editor)
{
    if (m_editor) {
        m_editorUpdates = m_editor->updatesEnabled();
        m_editor->setUpdatesEnabled(false);
    }
    // A timer event that is not delivered comes again after its interval (a timer stops only
    // when its event arrives), so holding them back loses none.
    qApp->installEventFilter(this);
}

WorkProgress::~WorkProgress()
{
    qApp->removeEventFilter(this);
    if (m_editor && m_editorUpdates)
        m_editor->setUpdatesEnabled(true);
}

void WorkProgress::report(std::int64_t done, std::int64_t total)
{
    m_progress.report(done, total);
}

bool WorkProgress::eventFilter(QObject *, QEvent *event)
{
    return event->type() == QEvent::Timer;
}
