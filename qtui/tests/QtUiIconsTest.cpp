/*
 * Checks the toolbar and application icons: four command captions must give icons that differ by
 * shape, not only by colour, and the application icon must come in each listed size.
 */
#include "QtUiTestSupport.h"

#include "LxQtIcons.h"

#include <QImage>

using QtUiIcons = QtUiTest;

namespace {

// The icon's shape: where it is opaque and light (the sign on the badge), colour left out.
QImage shapeOf(const QIcon& icon) {
    // At 24 by 24 pixels, a pixel counts when its grey level is over 200 and its alpha over 128.
    // Two icons with the same light sign on different colours therefore give equal shapes.
    QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shape(image.size(), QImage::Format_Mono);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            shape.setPixel(x, y, qGray(image.pixel(x, y)) > 200 && qAlpha(image.pixel(x, y)) > 128 ? 1 : 0);
    return shape;
}

} // namespace

TEST_F(QtUiIcons, ReviewCommandsDifferByShapeNotByColourOnly) {
    const QStringList captions = {QStringLiteral("复核通过"), QStringLiteral("复核退回"), QStringLiteral("撤回"),
                                  QStringLiteral("作废")};
    // Each of the six pairs among the four captions.
    for (int i = 0; i < captions.size(); ++i)
        for (int j = i + 1; j < captions.size(); ++j)
            EXPECT_NE(shapeOf(lxqt::toolbarIcon(captions[i])), shapeOf(lxqt::toolbarIcon(captions[j])))
                << captions[i].toStdString() << " / " << captions[j].toStdString();
}

TEST_F(QtUiIcons, TheApplicationIconComesInEveryShippedSize) {
    const QIcon icon = lxqt::applicationIcon();
    // pixmap must give exactly the requested size, not a smaller one.
    for (int size : {16, 32, 48, 256})
        EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
}
