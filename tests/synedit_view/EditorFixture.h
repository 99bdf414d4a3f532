// A shown editor with a fixed monospace font drawn without antialiasing, so that glyph pixels
// carry exactly their pen colour, and helpers to read the colours of cells.
#pragma once

#include "TSynEdit.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ed = std::make_unique<TSynEdit>();
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(15);
        font.setStyleStrategy(QFont::NoAntialias);
        ed->setFont(font);
        ed->resize(640, 400);
        ed->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ed.get()));
    }

    // Text with the caret placed, without keyboard focus (no caret drawn) unless asked for.
    void setText(const QStringList &lines, ScreenPoint caret = {1, 1})
    {
        ed->setLines(lines);
        ed->setCaretXY(caret);
        ed->clearFocus();
    }

    QImage shot() const
    {
        return ed->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QRect cell(syn::Point at) const
    {
        const QPoint p = ed->pixelOf(at);
        return {p.x(), p.y(), int(ed->charWidth()), ed->lineHeight()};
    }

    QPoint centre(syn::Point at) const { return cell(at).center(); }

    // Pixel count per colour inside a rectangle.
    static std::map<QRgb, int> histogram(const QImage &image, QRect r)
    {
        std::map<QRgb, int> h;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ++h[image.pixel(x, y) & 0xFFFFFF];
        return h;
    }

    // The colour covering most of the rectangle.
    static QRgb background(const QImage &image, QRect r)
    {
        const auto h = histogram(image, r);
        return std::max_element(h.begin(), h.end(),
                                [](const auto &a, const auto &b) { return a.second < b.second; })
            ->first;
    }

    // Every colour in the rectangle other than its background: the glyph's colours.
    static std::vector<QRgb> ink(const QImage &image, QRect r)
    {
        const QRgb back = background(image, r);
        std::vector<QRgb> out;
        for (const auto &[colour, count] : histogram(image, r))
            if (colour != back)
                out.push_back(colour);
        return out;
    }

    std::unique_ptr<TSynEdit> ed;
};
