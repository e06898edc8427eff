#include "frame/frameresources.h"

#include "freshhome.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

class TestFrameResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureIsSixteenSquareWithTransparency_data();
    void pictureIsSixteenSquareWithTransparency();
    void applicationIconInEverySize();
    void doubleSizePictureIsPickedAtScaleTwo_data();
    void doubleSizePictureIsPickedAtScaleTwo();
};

void TestFrameResources::initTestCase()
{
    kel::initFrameResources();
    // A second call must be harmless.
    kel::initFrameResources();
}

void TestFrameResources::pictureIsSixteenSquareWithTransparency_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {":/images/skr.png", ":/kelui/npm_action.png", ":/kelui/npm_config.png",
                             ":/kelui/npm_report.png", ":/kelui/npm_plot.png",
                             ":/kelui/npm_active.png", ":/kelui/npm_selected.png"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestFrameResources::pictureIsSixteenSquareWithTransparency()
{
    QFETCH(QString, path);

    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path + " does not load"));
    QCOMPARE(image.size(), QSize(16, 16));
    QVERIFY(image.hasAlphaChannel());

    // A real picture: some pixels are see-through and some are fully drawn.
    int clear = 0;
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            clear += alpha < 255 ? 1 : 0;
            opaque += alpha == 255 ? 1 : 0;
        }
    }
    QVERIFY(clear > 0);
    QVERIFY(opaque > 0);
}

// The desktop's icon is the sub-window icon's picture, drawn sharp at each size.
void TestFrameResources::applicationIconInEverySize()
{
    const QIcon icon = kel::applicationIcon();
    QCOMPARE(icon.availableSizes(),
             QList<QSize>({{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    QCOMPARE(QImage(":/appicon/16.png").convertToFormat(QImage::Format_ARGB32),
             QImage(":/images/skr.png").convertToFormat(QImage::Format_ARGB32));
    // Each letter cell of the 16-pixel grid is a block of whole pixels at 256: the top left
    // pixel of the S (grid cell 2,5) and the cell left of it (1,5, background).
    const QImage large = icon.pixmap(QSize(256, 256)).toImage();
    QCOMPARE(large.size(), QSize(256, 256));
    QCOMPARE(large.pixel(2 * 16, 5 * 16), qRgba(255, 255, 255, 255));
    QCOMPARE(large.pixel(2 * 16 + 15, 5 * 16 + 15), qRgba(255, 255, 255, 255));
    QVERIFY(large.pixel(1 * 16 + 8, 5 * 16 + 8) != qRgba(255, 255, 255, 255));
}

void TestFrameResources::doubleSizePictureIsPickedAtScaleTwo_data()
{
    pictureIsSixteenSquareWithTransparency_data();
}

void TestFrameResources::doubleSizePictureIsPickedAtScaleTwo()
{
    QFETCH(QString, path);
    QString doublePath = path;
    doublePath.insert(doublePath.size() - 4, QStringLiteral("@2x"));
    const QImage image(doublePath);
    QVERIFY2(!image.isNull(), qPrintable(doublePath + " does not load"));
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());

    // An icon of the plain name gives the sharp picture when the screens are scaled by 2
    // (CTest runs this test once more with QT_SCALE_FACTOR=2), the plain one otherwise.
    const QIcon icon(path);
    if (qApp->devicePixelRatio() >= 2.0) {
        const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(sharp.size(), QSize(32, 32));
        QCOMPARE(sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
}

SKR_TEST_MAIN(TestFrameResources)
#include "tst_frameresources.moc"
