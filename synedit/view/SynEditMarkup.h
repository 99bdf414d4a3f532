// Markups: highlightings painted over the text, each with colours and priorities, owned by
// the editor's markup manager.
#pragma once

#include "AsciiMatcher.h"
#include "Document.h"

#include <QColor>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TSynEdit;

// Colours and style of a markup. An invalid QColor means "none": the colour underneath shows.
// Where markups overlap, each attribute comes from the markup with the highest priority for
// it; among equal priorities the one painted later wins (current line, then the manager's
// markups in order, then the bracket pair; the selection comes last).
struct SynMarkupInfo
{
    QColor background;
    QColor foreground;
    bool bold = false;
    int backPriority = 0;
    int forePriority = 0;
    int boldPriority = 0;
};

// Byte ranges [first, second) within one line.
using SynByteRanges = std::vector<std::pair<std::int64_t, std::int64_t>>;

class TSynEditMarkup
{
public:
    explicit TSynEditMarkup(TSynEdit *editor) : m_editor(editor) {}
    virtual ~TSynEditMarkup() = default;
    TSynEditMarkup(const TSynEditMarkup &) = delete;
    TSynEditMarkup &operator=(const TSynEditMarkup &) = delete;

    SynMarkupInfo &markupInfo() { return m_markupInfo; }
    const SynMarkupInfo &markupInfo() const { return m_markupInfo; }
    TSynEdit *editor() const { return m_editor; }
    bool ownedByMgr() const { return true; }

    // Appends the ranges of `line` to mark, for a view that shows its bytes [from, to).
    // Called while painting, for the lines on screen only.
    virtual void rangesInLine(const syn::Document &document, syn::Line line, std::int64_t from,
                              std::int64_t to, SynByteRanges &out) const = 0;

protected:
    void invalidate(); // repaints the editor

private:
    TSynEdit *m_editor;
    SynMarkupInfo m_markupInfo;
};

// Marks every occurrence of the search string on the lines on screen. Letters A-Z and a-z
// match regardless of case, every other byte exactly (syn::AsciiMatcher, as the count); occurrences
// do not overlap, counted from the start of each line (in lines longer than 64 KiB from 4 KiB
// before the visible part, so only runs of a self-overlapping string longer than that can be cut
// differently). An empty search string marks nothing. Search options are kept; none changes the
// matching.
class TSynEditMarkupHighlightAll : public TSynEditMarkup
{
public:
    explicit TSynEditMarkupHighlightAll(TSynEdit *editor) : TSynEditMarkup(editor) {}

    void setSearchString(const std::string &utf8);
    const std::string &searchString() const { return m_searchString; }
    void setSearchOptions(std::uint32_t options);
    std::uint32_t searchOptions() const { return m_searchOptions; }

    void rangesInLine(const syn::Document &document, syn::Line line, std::int64_t from,
                      std::int64_t to, SynByteRanges &out) const override;

    // The matching rule on its own: occurrences of `needle` in `haystack`, scanned from its
    // start, as [start, end) offsets.
    static void findAll(std::string_view haystack, std::string_view needle, SynByteRanges &out);

private:
    static void findAll(std::string_view haystack, const syn::AsciiMatcher &matcher,
                        SynByteRanges &out);

    std::string m_searchString;
    syn::AsciiMatcher m_matcher{""}; // the same matcher as the quick search's count
    std::uint32_t m_searchOptions = 0;
};

// Owns every markup added to it and frees them with the editor.
class TSynEditMarkupManager
{
public:
    void addMarkup(TSynEditMarkup *markup, bool asFirst = false)
    {
        if (asFirst)
            m_markups.insert(m_markups.begin(), std::unique_ptr<TSynEditMarkup>(markup));
        else
            m_markups.emplace_back(markup);
    }
    int count() const { return int(m_markups.size()); }
    TSynEditMarkup *markup(int index) const { return m_markups[std::size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<TSynEditMarkup>> m_markups;
};
