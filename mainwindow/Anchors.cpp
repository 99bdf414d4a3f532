// Anchors: recomputes anchored children's geometry whenever their container is resized.
#include "Anchors.h"

#include <QEvent>
#include <QVariant>
#include <algorithm>

Anchors *Anchors::install(QWidget *container)
{
    auto *anchors = new Anchors(container);
    container->installEventFilter(anchors);
    return anchors;
}

Anchors::Anchors(QWidget *container) : QObject(container), m_container(container)
{
    const QSize size = container->size();
    for (QObject *child : container->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        const QStringList edges =
            widget->property("anchors").toString().split(',', Qt::SkipEmptyParts);
        if (edges.isEmpty())
            continue;
        const QRect g = widget->geometry();
        m_entries.push_back({widget, edges.contains("left"), edges.contains("top"),
                             edges.contains("right"), edges.contains("bottom"), g,
                             size.width() - g.x() - g.width(), size.height() - g.y() - g.height()});
    }
}

void Anchors::apply()
{
    const int w = m_container->width();
    const int h = m_container->height();
    for (const Entry &e : m_entries) {
        QRect g = e.widget->geometry();
        if (e.right && e.left)
            g.setWidth(std::max(0, w - e.design.x() - e.rightGap));
        else if (e.right)
            g.moveLeft(w - e.rightGap - g.width());
        if (e.bottom && e.top)
            g.setHeight(std::max(0, h - e.design.y() - e.bottomGap));
        else if (e.bottom)
            g.moveTop(h - e.bottomGap - g.height());
        e.widget->setGeometry(g);
    }
}

bool Anchors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}
