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
