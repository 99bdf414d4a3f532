// Markups: highlightings painted over the text, each with colours and priorities, owned by
// the editor's markup manager.
#pragma once

#include <QColor>
#include <memory>
#include <string>
#include <vector>

class TSynEdit;

// Colours and style of a markup. An invalid QColor means "none": the colour underneath shows.
struct SynMarkupInfo
{
    QColor background;
    QColor foreground;
    bool bold = false;
    int backPriority = 0;
    int forePriority = 0;
    int boldPriority = 0;
};

class TSynEditMarkup
{
public:
    explicit TSynEditMarkup(TSynEdit *editor) : m_editor(editor) {}
    virtual ~TSynEditMarkup() = default;
    SynMarkupInfo &markupInfo() { return m_markupInfo; }
    TSynEdit *editor() const { return m_editor; }
    bool ownedByMgr() const { return true; }

private:
    TSynEdit *m_editor;
    SynMarkupInfo m_markupInfo;
};

// Highlights every occurrence of the search string (ASCII case-insensitive) on the visible lines.
class TSynEditMarkupHighlightAll : public TSynEditMarkup
{
public:
    explicit TSynEditMarkupHighlightAll(TSynEdit *editor) : TSynEditMarkup(editor) {}
    void setSearchString(const std::string &utf8) { m_searchString = utf8; }
    const std::string &searchString() const { return m_searchString; }

private:
    std::string m_searchString;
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
    TSynEditMarkup *markup(int index) const { return m_markups[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<TSynEditMarkup>> m_markups;
};
