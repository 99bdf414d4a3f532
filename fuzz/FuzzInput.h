// Turns fuzz bytes into choices: small numbers, flags and short texts, without running dry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    std::size_t remaining() const { return m_size - m_pos; }

    // The next byte, 0 once the input is used up.
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    // A number in [0, bound) taken from one or two bytes; 0 for bound <= 1.
    std::uint32_t below(std::uint32_t bound)
    {
        if (bound <= 1)
            return 0;
        std::uint32_t value = byte();
        if (bound > 256)
            value = value << 8 | byte();
        return value % bound;
    }

    bool flag() { return byte() & 1; }

    // A text of up to `maxLength` characters, each picked from `alphabet` (pieces separated by
    // '|', so that one pick may be a multi-byte character or a longer word).
    std::string text(std::string_view alphabet, std::size_t maxLength)
    {
        std::size_t pieces = 1;
        for (char c : alphabet)
            pieces += c == '|';
        std::string out;
        const std::size_t length = below(std::uint32_t(maxLength + 1));
        for (std::size_t i = 0; i < length; ++i) {
            std::size_t pick = below(std::uint32_t(pieces));
            std::size_t start = 0;
            while (pick-- > 0)
                start = alphabet.find('|', start) + 1;
            const std::size_t end = alphabet.find('|', start);
            out += alphabet.substr(start, end == std::string_view::npos ? end : end - start);
        }
        return out;
    }

    // The rest of the input as raw bytes, at most `maxLength` of them.
    std::string bytes(std::size_t maxLength)
    {
        const std::size_t length = remaining() < maxLength ? remaining() : maxLength;
        std::string out(reinterpret_cast<const char *>(m_data + m_pos), length);
        m_pos += length;
        return out;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace fuzz
