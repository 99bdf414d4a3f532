// Clipboard access through QClipboard, with a lazily filled primary selection.
#include "SynClipboard.h"

#ifdef LUMEVARA_HAVE_XCB
#include "XClipboardReader.h"
#endif

#include <QClipboard>
#include <QGuiApplication>
#include <QStringEncoder>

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

// The bytes of `text` in UTF-8; a lone surrogate counts as the replacement character.
std::size_t utf8Length(QStringView text)
{
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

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
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard->mimeData();
    if (asColumn)
        *asColumn = data && data->hasFormat(QString::fromLatin1(columnMimeType));
    if (data == nullptr)
        return {};
#ifdef LUMEVARA_HAVE_XCB
    if (!clipboard->ownsClipboard()) {
        if (std::optional<std::string> text = readX11ClipboardUtf8(around))
            return std::move(*text);
    }
#endif
    const QString utf8Type = QStringLiteral("text/plain;charset=utf-8");
    std::string text;
    if (data->hasFormat(utf8Type)) {
        const QByteArray bytes = data->data(utf8Type);
        const auto size = std::size_t(bytes.size());
        text.reserve(pasteCapacity(size, around));
        text.assign(bytes.constData(), size);
        return text;
    }
    // Encoded straight into the string: no third copy of a large text on the way.
    const QString utf16 = data->text();
    const std::size_t size = utf8Length(utf16);
    text.reserve(pasteCapacity(size, around));
    text.resize(size);
    QStringEncoder encoder(QStringEncoder::Utf8);
    text.resize(std::size_t(encoder.appendToBuffer(text.data(), utf16) - text.data()));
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
