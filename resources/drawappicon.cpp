// Draws the application icon for the desktop: the letters SKR in white on a dark blue square
// with rounded corners, the same picture as the 16 x 16 sub-window icon. The picture is laid
// out on a grid of 16 x 16 units; each letter is made of whole grid cells, so every size that
// is a multiple of 16 pixels comes out sharp. Writes the PNG files of the icon theme's sizes
// and the scalable SVG, all kept in the source tree:
//
//   cmake --build <build> --target drawappicon
//   <build>/resources/drawappicon <source>/resources/appicon
//
// The SVG is written as text from the same layout, so no SVG library is needed.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QVector>

#include <cstdio>

namespace {

const char *const kName = "org.example.shockledger";
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr double kGrid = 16.0;
constexpr double kCornerRadius = 2.0;
const QColor kTop(35, 65, 150);
const QColor kBottom(10, 25, 85);

// Pixel glyphs, 4 wide and 7 high, '#' for a set cell.
const char *const kGlyphS[7] = {".###", "#...", "#...", ".##.", "...#", "...#", "###."};
const char *const kGlyphK[7] = {"#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"};
const char *const kGlyphR[7] = {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"};

// The white cells of the letters in grid units, one rectangle per run of set cells in a row.
QVector<QRectF> letterCells()
{
    struct Placed
    {
        const char *const *glyph;
        int left;
    };
    const Placed letters[] = {{kGlyphS, 1}, {kGlyphK, 6}, {kGlyphR, 11}};
    const int top = 5;
    QVector<QRectF> cells;
    for (const Placed &letter : letters) {
        for (int y = 0; y < 7; ++y) {
            int x = 0;
            while (x < 4) {
                if (letter.glyph[y][x] != '#') {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < 4 && letter.glyph[y][x] == '#')
                    ++x;
                cells.append(QRectF(letter.left + start, top + y, x - start, 1));
            }
        }
    }
    return cells;
}

QImage drawPng(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kGrid, size / kGrid);
    QLinearGradient shade(QPointF(0.0, 0.0), QPointF(0.0, kGrid));
    shade.setColorAt(0.0, kTop);
    shade.setColorAt(1.0, kBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(0.0, 0.0, kGrid, kGrid), kCornerRadius, kCornerRadius);
    p.setBrush(Qt::white);
    for (const QRectF &cell : letterCells())
        p.drawRect(cell);
    p.end();
    return image;
}

QByteArray svgText()
{
    QByteArray svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 16 16\">\n";
    svg += "  <defs>\n    <linearGradient id=\"shade\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"16\" "
           "gradientUnits=\"userSpaceOnUse\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + kTop.name().toLatin1() + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + kBottom.name().toLatin1() + "\"/>\n";
    svg += "    </linearGradient>\n  </defs>\n";
    svg += "  <rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" rx=\"2\" ry=\"2\" "
           "fill=\"url(#shade)\"/>\n";
    svg += "  <path fill=\"#ffffff\" d=\"";
    bool first = true;
    for (const QRectF &cell : letterCells()) {
        if (!first)
            svg += ' ';
        first = false;
        svg += QStringLiteral("M%1 %2h%3v1h-%3z")
                   .arg(cell.x())
                   .arg(cell.y())
                   .arg(cell.width())
                   .toLatin1();
    }
    svg += "\"/>\n</svg>\n";
    return svg;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "drawappicon: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawappicon <icon folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString file = QString::fromLatin1(kName);
    bool ok = true;
    for (const int size : kSizes) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        const QString path = root.filePath(folder + QLatin1Char('/') + file + ".png");
        if (!root.mkpath(folder) || !drawPng(size).save(path, "PNG")) {
            std::fprintf(stderr, "drawappicon: cannot write %s\n", qPrintable(path));
            ok = false;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    const QString scalable = QStringLiteral("hicolor/scalable/apps");
    ok = root.mkpath(scalable) &&
         writeFile(root.filePath(scalable + QLatin1Char('/') + file + ".svg"), svgText()) && ok;
    return ok ? 0 : 1;
}
