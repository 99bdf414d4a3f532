// Open progress: a plain window with the file's name, the share read, a bar and a way out.
#include "OpenProgress.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace {

std::chrono::milliseconds g_delay{500};

// Between two repaints while the read goes on: often enough to look alive, rarely enough to
// cost nothing against the read.
constexpr qint64 repaintInterval = 50;

constexpr int boxWidth = 420;

} // namespace

OpenProgress::OpenProgress(QWidget *owner, const QString &fileName, const QString &caption)
    : m_owner(owner), m_fileName(fileName),
      m_caption(caption.isEmpty() ? QStringLiteral("„%1“ wird geöffnet") : caption),
      m_cancellable(caption.isEmpty())
{
    m_clock.start();
}

OpenProgress::~OpenProgress()
{
    dismiss();
    delete m_box.data();
}

void OpenProgress::setDelay(std::chrono::milliseconds delay)
{
    g_delay = delay;
}

void OpenProgress::report(std::int64_t done, std::int64_t total)
{
    if (m_dismissed)
        return;
    const int percent = total > 0 ? int(std::clamp<std::int64_t>(done * 100 / total, 0, 100)) : 100;
    const qint64 now = m_clock.elapsed();
    if (m_box == nullptr) {
        if (now < g_delay.count())
            return;
        show();
    } else if (percent == m_percent || (percent < 100 && now - m_paintedAt < repaintInterval)) {
        return;
    }
    m_percent = percent;
    m_paintedAt = now;
    // Replaced, not arg(): a "%2" in the name stays as it is.
    m_label->setText(QString(m_caption).replace(QStringLiteral("%1"), m_fileName) +
                     QStringLiteral(" … %1 %").arg(percent));
    m_bar->setValue(percent);
    QCoreApplication::processEvents();
}

void OpenProgress::show()
{
    const bool overOwner = m_owner && m_owner->isVisible();
    m_box = new QWidget(overOwner ? m_owner.data() : nullptr,
                        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_box->setObjectName(QStringLiteral("OpenProgress"));
    m_box->setWindowTitle(QCoreApplication::applicationName());
    // Its title is the one of the program's messages; the role (X11's WM_WINDOW_ROLE) tells it
    // from them, to window managers and scripts.
    m_box->setWindowRole(QStringLiteral("OpenProgress"));
    auto *layout = new QVBoxLayout(m_box);
    m_label = new QLabel(m_box);
    m_label->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(m_box);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    if (m_cancellable) {
        auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), m_box);
        connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
        connect(new QShortcut(Qt::Key_Escape, m_box), &QShortcut::activated, this,
                [this] { m_cancelled = true; });
        layout->addWidget(cancel, 0, Qt::AlignRight);
    }
    m_box->setFixedWidth(boxWidth);
    // A long name is shortened in the middle, so that the share stays in sight.
    m_fileName = m_label->fontMetrics().elidedText(m_fileName, Qt::ElideMiddle, boxWidth * 2 / 3);
    m_box->adjustSize();
    const QRect area = overOwner         ? m_owner->frameGeometry()
                       : m_box->screen() ? m_box->screen()->availableGeometry()
                                         : QRect();
    if (area.isValid()) {
        QRect frame(QPoint(), m_box->size());
        frame.moveCenter(area.center());
        m_box->move(frame.topLeft());
    }
    // Input for the other windows is dropped meanwhile, as under any modal window.
    m_box->setWindowModality(Qt::ApplicationModal);
    qApp->installEventFilter(this);
    m_box->show();
}

void OpenProgress::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    qApp->removeEventFilter(this);
    if (m_box == nullptr)
        return;
    // The window just showing may be a message box made over this one (its parent is the
    // active window): deleting this one would take it along, so it is only hidden then and
    // goes with this object.
    const QList<QWidget *> children = m_box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (std::ranges::any_of(children, [](const QWidget *w) { return w->isWindow(); }))
        m_box->hide();
    else
        delete m_box.data();
}

bool OpenProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != m_box && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow())
        dismiss();
    return false;
}
