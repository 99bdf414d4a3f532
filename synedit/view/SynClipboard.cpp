// Clipboard access through QClipboard, with a lazily filled primary selection.
#include "SynClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace synview {
namespace {

// Mime data whose text is produced on request.
class LazyTextMime : public QMimeData
{
public:
    LazyTextMime(QObject *owner, std::function<std::string()> fetch)
        : m_owner(owner), m_fetch(std::move(fetch))
    {
    }
    QObject *owner() const { return m_owner; }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &type) const override
    {
        return type == QLatin1String("text/plain");
    }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type != QLatin1String("text/plain") || !m_owner)
            return {};
        return QString::fromStdString(m_fetch());
    }

private:
    QPointer<QObject> m_owner;
    std::function<std::string()> m_fetch;
};

} // namespace

void storeClipboard(const std::string &text, bool asColumn, const char *columnMimeType)
{
    auto *data = new QMimeData;
    data->setText(QString::fromStdString(text));
    if (asColumn)
        data->setData(QString::fromLatin1(columnMimeType), QByteArray("1"));
    QGuiApplication::clipboard()->setMimeData(data);
}

std::string loadClipboard(bool *asColumn, const char *columnMimeType)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (asColumn)
        *asColumn = data && data->hasFormat(QString::fromLatin1(columnMimeType));
    return data ? data->text().toStdString() : std::string();
}

std::string loadPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return {};
    return clipboard->text(QClipboard::Selection).toStdString();
}

void offerPrimarySelection(QObject *owner, std::function<std::string()> fetch)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    // Only ask for our own data: asking while another program owns it would fetch its text.
    if (clipboard->ownsSelection()) {
        const auto *current =
            dynamic_cast<const LazyTextMime *>(clipboard->mimeData(QClipboard::Selection));
        if (current && current->owner() == owner)
            return;
    }
    clipboard->setMimeData(new LazyTextMime(owner, std::move(fetch)), QClipboard::Selection);
}

} // namespace synview
