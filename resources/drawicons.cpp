// Draws the program's compiled-in pictures: the six navigation icons and the sub-window
// icon, each 16 x 16 pixels with an alpha channel, and each again at 32 x 32 pixels
// ("name@2x.png") for screens with a scale factor of 2, where Qt picks the larger one. The
// PNG files are kept in the source tree; run this tool to redraw them after changing a
// picture here:
//
//   cmake --build <build> --target drawicons
//   <build>/resources/drawicons <source>/resources
//
// The letters of the sub-window icon come from a small pixel font defined below, so the
// result does not depend on the fonts installed on the machine that runs the tool.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

constexpr int kSize = 16;

QImage blankIcon(int scale)
{
    QImage image(kSize * scale, kSize * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A glossy green ball: a radial shade lit from the upper left and a soft highlight.
void drawAction(QPainter &p)
{
    QRadialGradient shade(QPointF(6.0, 5.5), 9.0, QPointF(5.5, 5.0));
    shade.setColorAt(0.0, QColor(190, 255, 170));
    shade.setColorAt(0.45, QColor(60, 190, 50));
    shade.setColorAt(1.0, QColor(10, 95, 15));
    p.setPen(QPen(QColor(10, 80, 15), 1.0));
    p.setBrush(shade);
    p.drawEllipse(QPointF(8.0, 8.0), 6.5, 6.5);

    QLinearGradient gloss(QPointF(0.0, 2.5), QPointF(0.0, 7.5));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 220));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(4.0, 2.5, 8.0, 5.0));
}

// A hammer and a wrench, crossed.
void drawConfig(QPainter &p)
{
    // Wrench: a steel bar from the lower right to an open jaw at the upper left.
    const QColor steel(120, 130, 145);
    const QColor steelDark(60, 68, 80);
    p.setPen(roundPen(steelDark, 3.2));
    p.drawLine(QPointF(13.0, 13.0), QPointF(5.0, 5.0));
    p.setPen(roundPen(steel, 1.8));
    p.drawLine(QPointF(13.0, 13.0), QPointF(5.0, 5.0));
    p.setPen(Qt::NoPen);
    p.setBrush(steelDark);
    p.drawEllipse(QPointF(4.2, 4.2), 3.3, 3.3);
    p.setBrush(steel);
    p.drawEllipse(QPointF(4.2, 4.2), 2.4, 2.4);
    // The jaw opening: cut away a notch towards the corner.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawPolygon(
        QPolygonF({QPointF(0.0, 2.0), QPointF(2.0, 0.0), QPointF(5.2, 3.2), QPointF(3.2, 5.2)}));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Hammer: a wooden handle from the lower left to a steel head at the upper right.
    const QColor wood(170, 110, 50);
    const QColor woodDark(95, 55, 20);
    p.setPen(roundPen(woodDark, 3.0));
    p.drawLine(QPointF(2.5, 13.5), QPointF(10.5, 5.5));
    p.setPen(roundPen(wood, 1.6));
    p.drawLine(QPointF(2.5, 13.5), QPointF(10.5, 5.5));
    // The head lies across the handle's end.
    QPolygonF head({QPointF(7.5, 3.5), QPointF(10.5, 0.5), QPointF(15.0, 5.0), QPointF(12.0, 8.0)});
    QLinearGradient headShade(QPointF(9.0, 2.0), QPointF(13.5, 6.5));
    headShade.setColorAt(0.0, QColor(200, 205, 215));
    headShade.setColorAt(1.0, QColor(90, 98, 110));
    p.setPen(QPen(QColor(45, 50, 60), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(headShade);
    p.drawPolygon(head);
}

// A sheet of paper with a folded corner and lines of text.
void drawReport(QPainter &p)
{
    QPolygonF sheet({QPointF(2.5, 0.5), QPointF(10.5, 0.5), QPointF(13.5, 3.5), QPointF(13.5, 15.5),
                     QPointF(2.5, 15.5)});
    p.setPen(QPen(QColor(90, 95, 110), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(255, 255, 255));
    p.drawPolygon(sheet);
    QPolygonF fold({QPointF(10.5, 0.5), QPointF(10.5, 3.5), QPointF(13.5, 3.5)});
    p.setBrush(QColor(215, 220, 230));
    p.drawPolygon(fold);

    p.setPen(QPen(QColor(70, 100, 170), 1.0, Qt::SolidLine, Qt::FlatCap));
    const qreal ends[] = {9.0, 11.0, 11.0, 8.0, 11.0, 10.0};
    for (int i = 0; i < 6; ++i) {
        const qreal y = 3.5 + 2.0 * i;
        p.drawLine(QPointF(4.0, y), QPointF(ends[i], y));
    }
}

// A small line chart: two axes and a rising line with markers.
void drawPlot(QPainter &p)
{
    p.setPen(QPen(QColor(255, 255, 255), 1.0));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(QRectF(2.0, 1.0, 13.0, 13.0));

    p.setPen(QPen(QColor(50, 55, 65), 1.0, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(QPointF(1.5, 0.5), QPointF(1.5, 14.5));
    p.drawLine(QPointF(1.5, 14.5), QPointF(15.5, 14.5));

    const QPolygonF line(
        {QPointF(3.0, 12.0), QPointF(6.0, 8.0), QPointF(9.0, 10.0), QPointF(13.5, 3.0)});
    p.setPen(roundPen(QColor(200, 40, 40), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 80, 190));
    for (const QPointF &pt : line)
        p.drawEllipse(pt, 1.0, 1.0);
}

// A green check mark with a dark outline.
void drawSelected(QPainter &p)
{
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.5, 12.5);
    tick.lineTo(13.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(QColor(20, 100, 20), 4.0));
    p.drawPath(tick);
    p.setPen(roundPen(QColor(70, 200, 60), 2.2));
    p.drawPath(tick);
}

// A blue chevron pointing right.
void drawActive(QPainter &p)
{
    QPainterPath chevron;
    chevron.moveTo(5.0, 2.5);
    chevron.lineTo(11.0, 8.0);
    chevron.lineTo(5.0, 13.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(QColor(15, 45, 130), 4.2));
    p.drawPath(chevron);
    p.setPen(roundPen(QColor(60, 120, 230), 2.4));
    p.drawPath(chevron);
}

// Pixel glyphs, 4 wide and 7 high, '#' for a set pixel.
const char *const kGlyphS[7] = {".###", "#...", "#...", ".##.", "...#", "...#", "###."};
const char *const kGlyphK[7] = {"#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"};
const char *const kGlyphR[7] = {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"};

// Each pixel of the glyph becomes a square of scale x scale pixels.
void drawGlyph(QImage &image, const char *const glyph[7], int left, int top, QRgb color, int scale)
{
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 4; ++x)
            if (glyph[y][x] == '#')
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((left + x) * scale + dx, (top + y) * scale + dy, color);
}

// The letters SKR in white on a dark blue square with slightly rounded corners.
QImage drawProgramIcon(int scale)
{
    QImage image = blankIcon(scale);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (scale != 1)
            p.scale(scale, scale);
        QLinearGradient shade(QPointF(0.0, 0.0), QPointF(0.0, 16.0));
        shade.setColorAt(0.0, QColor(35, 65, 150));
        shade.setColorAt(1.0, QColor(10, 25, 85));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(0.0, 0.0, 16.0, 16.0), 2.0, 2.0);
    }
    const QRgb white = qRgba(255, 255, 255, 255);
    drawGlyph(image, kGlyphS, 1, 5, white, scale);
    drawGlyph(image, kGlyphK, 6, 5, white, scale);
    drawGlyph(image, kGlyphR, 11, 5, white, scale);
    return image;
}

// The picture drawn in its 16 x 16 coordinates, scale times as many pixels wide and high.
QImage paintIcon(const std::function<void(QPainter &)> &draw, int scale)
{
    QImage image = blankIcon(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (scale != 1)
        p.scale(scale, scale);
    draw(p);
    p.end();
    return image;
}

bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "drawicons: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawicons <resources folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("images")) || !root.mkpath(QStringLiteral("kelui"))) {
        std::fprintf(stderr, "drawicons: cannot create the icon folders\n");
        return 1;
    }

    struct Icon
    {
        const char *file;
        void (*draw)(QPainter &);
    };
    const Icon icons[] = {
        {"kelui/npm_action.png", drawAction},     {"kelui/npm_config.png", drawConfig},
        {"kelui/npm_report.png", drawReport},     {"kelui/npm_plot.png", drawPlot},
        {"kelui/npm_selected.png", drawSelected}, {"kelui/npm_active.png", drawActive},
    };

    // "name.png" at scale 1, "name@2x.png" at scale 2.
    const auto fileAt = [&root](const char *file, int scale) {
        QString name = QString::fromLatin1(file);
        if (scale != 1)
            name.insert(name.size() - 4, QStringLiteral("@%1x").arg(scale));
        return root.filePath(name);
    };
    bool ok = true;
    for (int scale : {1, 2}) {
        for (const Icon &icon : icons)
            ok = save(paintIcon(icon.draw, scale), fileAt(icon.file, scale)) && ok;
        ok = save(drawProgramIcon(scale), fileAt("images/skr.png", scale)) && ok;
    }
    return ok ? 0 : 1;
}
