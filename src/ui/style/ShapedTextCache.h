#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;
class QPointF;
class QRectF;

namespace tavelin {

// Draws one line of plain text in a box the way QPainter::drawText(box, flags, text) does, with
// the same pixels, but keeps the shaped text: a row or label repainted with the text it already
// had (a list whose values moved repaints its names too) draws from the cache instead of shaping
// again. Takes the painter's font, pen and layout direction; flags are a horizontal alignment
// (left, right or centre) with Qt::AlignVCenter and Qt::TextSingleLine; any other flag, and text
// with tabs or line breaks, is handed to QPainter::drawText as it stands. With an elide mode the
// text is first elided to the box's whole width, as QFontMetrics::elidedText does, and that is
// kept too. Entries are kept by font (as the painter resolved it for its device) and text; the
// cache forgets everything once it holds `capacity` of them.
class ShapedTextCache
{
public:
    explicit ShapedTextCache(int capacity = 512);
    ~ShapedTextCache();

    void draw(QPainter& painter,
              const QRectF& box,
              int flags,
              const QString& text,
              Qt::TextElideMode elide = Qt::ElideNone);
    // The same for QPainter::drawText(baseline, text): one line starting at `baseline`.
    void drawAt(QPainter& painter, const QPointF& baseline, const QString& text);
    // How many texts were shaped (not drawn from the cache) so far.
    int shapings() const { return m_shapings; }

private:
    struct Entry
    {
        QTextLayout layout;
        qreal width = 0;
        qreal height = 0;
    };
    // The texts of one font: comparing a few fonts is far cheaper than naming each in a key.
    struct Font
    {
        QFont font;
        int dpi = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QHash<QString, std::shared_ptr<Entry>> shaped;
        QHash<QString, QString> elided; // by width and text
    };
    Font& font(const QPainter& painter);
    const Entry& entry(const QPainter& painter, Font& font, const QString& text);

    int m_capacity;
    int m_shapings = 0;
    int m_size = 0;
    std::vector<Font> m_fonts;
};

} // namespace tavelin
