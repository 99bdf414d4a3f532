// The machine's limits: the least work each operation needs on a flat byte buffer.
#include "CompareEngine.h"

#include <algorithm>
#include <cstring>

namespace bench {
namespace {

class Limit : public Engine
{
public:
    bool supports(Op op) const override
    {
        switch (op) {
        case Op::Open:
        case Op::PeakMemory:
        case Op::Count:
        case Op::Bracket:
        case Op::Replace:
        case Op::Save:
            return true;
        default:
            return false;
        }
    }

    // Reads the file into a fresh buffer and counts its lines.
    void open(const std::string &path) override
    {
        m_bytes = readFresh(path);
        m_lines = 1 + std::count(m_bytes.data.get(), m_bytes.data.get() + m_bytes.size, '\n');
    }

    void touch() override
    {
        volatile std::int64_t sum = m_lines;
        for (std::size_t i = 0; i < m_bytes.size; i += 4096)
            sum = sum + m_bytes.data[i];
    }

    // A memmem scan over the bytes.
    std::int64_t count(const std::string &needle) override
    {
        const char *it = m_bytes.data.get();
        const char *end = it + m_bytes.size;
        std::int64_t found = 0;
        while (const void *hit = ::memmem(it, std::size_t(end - it), needle.data(), needle.size())) {
            ++found;
            it = static_cast<const char *>(hit) + needle.size();
        }
        return found;
    }

    // One pass that copies the text into a new buffer, substituting every match.
    std::int64_t replaceAll(const std::string &from, const std::string &to) override
    {
        const char *it = m_bytes.data.get();
        const char *end = it + m_bytes.size;
        m_replaced = std::string();
        m_replaced.reserve(m_bytes.size + m_bytes.size / 4);
        std::int64_t replaced = 0;
        while (const void *found = ::memmem(it, std::size_t(end - it), from.data(), from.size())) {
            const char *hit = static_cast<const char *>(found);
            m_replaced.append(it, std::size_t(hit - it));
            m_replaced.append(to);
            ++replaced;
            it = hit + from.size();
        }
        m_replaced.append(it, std::size_t(end - it));
        return replaced;
    }

    void undo() override {}
    void moveToMiddle() override {}
    void typeKey() override {}
    void typeEnter() override {}
    void paint(double, int, QImage &) override {}
    void prepareBracket() override {}

    // A flat scan for the partner of a "(" in front of the text.
    std::int64_t matchBracket() override
    {
        std::int64_t depth = 1;
        for (std::size_t i = 0; i < m_bytes.size; ++i) {
            const char c = m_bytes.data[i];
            depth += (c == '(') - (c == ')');
            if (depth == 0)
                return std::int64_t(i) + 1;
        }
        return -1;
    }

    void prepareSave() override
    {
        const std::string_view text = m_bytes.view();
        m_crlf = std::string();
        m_crlf.reserve(text.size() + std::size_t(m_lines));
        for (char c : text) {
            if (c == '\n')
                m_crlf += '\r';
            m_crlf += c;
        }
    }

    // Writes the bytes a CR LF save writes, with one flat loop.
    void save(const std::string &path) override { writeFlat(path, m_crlf); }

private:
    Bytes m_bytes;
    std::int64_t m_lines = 0;
    std::string m_replaced;
    std::string m_crlf;
};

} // namespace

std::unique_ptr<Engine> makeLimit() { return std::make_unique<Limit>(); }

} // namespace bench
