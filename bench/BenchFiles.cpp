// Generates the benchmark input files deterministically, so every run measures the same bytes.
#include "BenchFiles.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace bench {
namespace {

std::string benchDir()
{
    const char *dir = std::getenv("LUMEVARA_BENCH_DIR");
    std::string path = dir && *dir ? dir : "/tmp/lumevara-bench";
    std::filesystem::create_directories(path);
    return path;
}

const std::array<const char *, 16> kLines = {
    "<!DOCTYPE html>",
    "<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Übersicht</title></head>",
    "\t<div class=\"container\" id=\"main\"><p>Größe: 12.5em; Maße ändern</p></div>",
    "<?php $items = array('eins', 'zwei', 'drei'); foreach ($items as $i) { echo $i; } ?>",
    "\t\tfunction update(value) { return value * 2 + 0x1F; } // Zähler",
    ".header { color: #333; margin: 0 auto; padding: 4px 8px; font-family: 'Roboto Mono'; }",
    "",
    "\tvar text = 'Schön, dass du da bist'; if (text.length > 10) { console.log(text); }",
    "<a href=\"index.php?id=42&amp;lang=de\">Zurück zur Startseite</a>",
    "  @media (max-width: 600px) { .nav { display: none; } }",
    "\t\t\t$query = \"SELECT * FROM users WHERE name = 'Müller'\";",
    "<script src=\"app.js\"></script>",
    "    for (let i = 0; i < items.length; i++) { total += items[i].price; }",
    "/* Straße, Fuß, Öl */",
    "<td>äöüß</td><td>ÄÖÜ</td><td>€ 19,99</td>",
    "}",
};

// The file `name`-`bytes`.txt in the bench folder, written once (through a temporary name) from
// the chunks `next` makes, cut at `bytes`.
template <class NextChunk>
std::string ensureFile(const std::string &name, std::int64_t bytes, NextChunk next)
{
    const std::string path = benchDir() + "/" + name + "-" + std::to_string(bytes) + ".txt";
    if (std::filesystem::exists(path) && std::int64_t(std::filesystem::file_size(path)) == bytes)
        return path;
    const std::string tmp = path + ".part";
    std::ofstream out(tmp, std::ios::binary);
    for (std::int64_t written = 0; written < bytes;) {
        const std::string &chunk = next();
        const auto n = std::min<std::int64_t>(std::int64_t(chunk.size()), bytes - written);
        out.write(chunk.data(), n);
        written += n;
    }
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + tmp);
    std::filesystem::rename(tmp, path);
    return path;
}

// Web source lines in a fixed random order, ended by '\n' or, for one single line, by a blank.
std::string ensure(const std::string &name, std::int64_t bytes, bool singleLine)
{
    std::mt19937 rng(12345);
    std::string chunk;
    return ensureFile(name, bytes, [&]() -> const std::string & {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            chunk += kLines[rng() % kLines.size()];
            chunk += singleLine ? ' ' : '\n';
        }
        return chunk;
    });
}

// A file of `bytes` bytes made of `unit` repeated (cut at the end).
std::string ensureRepeated(const std::string &name, std::int64_t bytes, const std::string &unit)
{
    std::string chunk;
    while (chunk.size() < (1u << 20))
        chunk += unit;
    return ensureFile(name, bytes, [&]() -> const std::string & { return chunk; });
}

} // namespace

std::string nulLineFile(std::int64_t bytes)
{
    return ensureRepeated("nul", bytes, std::string(1, '\0'));
}

std::string cjkLineFile(std::int64_t bytes)
{
    // 中文字符串没有空格 ("Chinese strings without spaces"), three bytes a character.
    return ensureRepeated("cjk", bytes,
                          "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE4\xB8\xB2"
                          "\xE6\xB2\xA1\xE6\x9C\x89\xE7\xA9\xBA\xE6\xA0\xBC");
}

std::string webSourceFile(std::int64_t bytes)
{
    return ensure("web", bytes, false);
}

std::string singleLineFile(std::int64_t bytes)
{
    return ensure("oneline", bytes, true);
}

std::string sparseNulFile(std::int64_t bytes)
{
    const std::string path = benchDir() + "/nul-" + std::to_string(bytes) + ".txt";
    if (!std::filesystem::exists(path) || std::int64_t(std::filesystem::file_size(path)) != bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).close();
        std::filesystem::resize_file(path, std::uintmax_t(bytes));
    }
    return path;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string data(std::filesystem::file_size(path), '\0');
    in.read(data.data(), std::streamsize(data.size()));
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return data;
}

} // namespace bench
