// Progress of long work on the open document: a save, a replace-all, a large paste.
#pragma once

#include "OpenProgress.h"

#include <QObject>
#include <QPointer>
#include <cstdint>

class QWidget;

// Shows the work in the open's window (OpenProgress): nothing while it is quick, after half a
// second the file's name and the share done. While that window paints, the user's input waits
// (as during an open), and so do the program's timers, and the editor does not paint: nothing
// may read the text in the middle of a change, or move it while a save writes it out.
class WorkProgress : public QObject
{
public:
    // `caption` as for OpenProgress; `editor` is held from painting until this object goes.
    WorkProgress(QWidget *owner, QWidget *editor, const QString &fileName, const QString &caption);
    ~WorkProgress() override;
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // `done` of `total` is finished; cheap when nothing is to be shown yet.
    void report(std::int64_t done, std::int64_t total);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OpenProgress m_progress;
    QPointer<QWidget> m_editor;
    bool m_editorUpdates = false;
};
