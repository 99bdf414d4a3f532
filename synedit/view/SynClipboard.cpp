// Clipboard access through QClipboard, with a lazily filled primary selection.
#include "SynClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace synview {
namespace {

// The primary selection's data: a copy of the selected text, or for a huge selection a
// function that reads it while the owner lives.
class SelectionMime : public QMimeData
{
public:
    explicit SelectionMime(QObject *owner) : m_owner(owner) {}
    QObject *owner() const { return m_owner; }
    void setText(std::string text)
    {
        m_text = std::move(text);
        m_fetch = nullptr;
    }
    void setFetch(std::function<std::string()> fetch)
    {
        m_text.clear();
        m_text.shrink_to_fit();
        m_fetch = std::move(fetch);
    }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &type) const override
    {
        return type == QLatin1String("text/plain");
    }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type != QLatin1String("text/plain"))
            return {};
        if (!m_fetch)
            return QString::fromStdString(m_text);
        return m_owner ? QString::fromStdString(m_fetch()) : QString();
    }

private:
    QPointer<QObject> m_owner;
    std::string m_text;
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

std::string loadClipboard(bool *asColumn, const char *columnMimeType, std::size_t around)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (asColumn)
        *asColumn = data && data->hasFormat(QString::fromLatin1(columnMimeType));
    if (data == nullptr)
        return {};
    const QString utf8Type = QStringLiteral("text/plain;charset=utf-8");
    // One copy of the bytes at a time: the UTF-16 text goes before the string is made.
    const QByteArray bytes =
        data->hasFormat(utf8Type) ? data->data(utf8Type) : data->text().toUtf8();
    const auto size = std::size_t(bytes.size());
    std::string text;
    text.reserve(size >= around ? size + around : size);
    text.assign(bytes.constData(), size);
    return text;
}

std::string loadPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return {};
    return clipboard->text(QClipboard::Selection).toStdString();
}

void offerPrimarySelection(QObject *owner, std::int64_t bytes,
                           const std::function<std::string()> &fetch)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    // Our own offer is updated in place; asking while another program owns the selection
    // would fetch that program's text.
    SelectionMime *data = nullptr;
    if (clipboard->ownsSelection())
        data = dynamic_cast<SelectionMime *>(
            const_cast<QMimeData *>(clipboard->mimeData(QClipboard::Selection)));
    const bool fresh = !data || data->owner() != owner;
    if (fresh)
        data = new SelectionMime(owner);
    if (bytes <= MaxPrimaryCopy)
        data->setText(fetch());
    else
        data->setFetch(fetch);
    if (fresh)
        clipboard->setMimeData(data, QClipboard::Selection);
}

} // namespace synview
