// First cut of the editor widget: shows the lines in its font on white.
#include "TSynEdit.h"

#include <QPaintEvent>
#include <QPainter>

TSynEdit::TSynEdit(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    m_lines.emplace_back();
}

TSynEdit::~TSynEdit() = default;

void TSynEdit::setLines(const QStringList &lines)
{
    m_lines.clear();
    for (const QString &l : lines)
        m_lines.push_back(l.toStdString());
    if (m_lines.empty())
        m_lines.emplace_back();
    viewport()->update();
}

QStringList TSynEdit::lines() const
{
    QStringList out;
    for (const std::string &l : m_lines)
        out << QString::fromStdString(l);
    return out;
}

int TSynEdit::lineCount() const { return int(m_lines.size()); }

QString TSynEdit::lineText(int index) const { return QString::fromStdString(m_lines.at(size_t(index))); }

TSynEditMarkupManager &TSynEdit::markupManager() { return m_markupManager; }

void TSynEdit::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), Qt::white);
    p.setFont(font());
    const QFontMetrics fm(font());
    int y = 0;
    for (const std::string &l : m_lines) {
        if (y > viewport()->height())
            break;
        p.drawText(4, y + fm.ascent(), QString::fromStdString(l));
        y += fm.height();
    }
}
