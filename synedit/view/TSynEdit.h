// TSynEdit: the source-editor widget. Paints the text model and turns keys and mouse into
// model commands.
#pragma once

#include "SynEditMarkup.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class TSynEdit : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TSynEdit(QWidget *parent = nullptr);
    ~TSynEdit() override;

    // The whole text as lines of UTF-8 bytes (no line ends). Assigning marks nothing as changed.
    void setLines(const QStringList &lines);
    QStringList lines() const;
    int lineCount() const;
    QString lineText(int index) const; // 0-based

    TSynEditMarkupManager &markupManager();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::string> m_lines;
    TSynEditMarkupManager m_markupManager;
};
