#include "frame/frameresources.h"

#include "freshhome.h"

#include <QImage>
#include <QTest>

class TestFrameResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureIsSixteenSquareWithTransparency_data();
    void pictureIsSixteenSquareWithTransparency();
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

SKR_TEST_MAIN(TestFrameResources)
#include "tst_frameresources.moc"
