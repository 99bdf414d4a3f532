// Anchors: keeps the children of a container at fixed distances to the edges they are anchored to.
#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>
#include <vector>

// Each direct child of the container may carry a string property "anchors" listing the edges
// ("left", "top", "right", "bottom") whose distance it keeps. The distances are taken from the
// geometry the children and the container have when the anchors are installed (the design
// geometry). Anchored to left and right, a child widens with the container; anchored to the
// right only, it moves with the right edge; likewise for top and bottom. A child without the
// property, or with only left and top, keeps its place.
class Anchors : public QObject
{
    Q_OBJECT
public:
    // Installs itself as an event filter of the container and is owned by it.
    static Anchors *install(QWidget *container);

    // Places every anchored child for the container's current size.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QWidget *widget;
        bool left, top, right, bottom;
        QRect design;
        int rightGap, bottomGap;
    };

    explicit Anchors(QWidget *container);

    QWidget *m_container;
    std::vector<Entry> m_entries;
};
