#include "uikit/app_icon.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

class TestAppIcon : public QObject {
    Q_OBJECT

private slots:
    void each_drawn_size_is_used_as_drawn_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dpx", size) << size;
    }

    // A size missing from the resources would make the window system scale another one,
    // and a missing resource registration would leave the window with no icon at all.
    void each_drawn_size_is_used_as_drawn()
    {
        QFETCH(int, size);
        const QIcon icon = doran_app_icon();
        QVERIFY(!icon.isNull());
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), "size not among the drawn ones");

        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // A rounded tile: see-through corners, a solid middle.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
};

QTEST_MAIN(TestAppIcon)
#include "tst_app_icon.moc"
