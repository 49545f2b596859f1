// The window icon carries every drawn size, each one used as drawn.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "app/window/app_icon.h"

namespace tavrolin {
namespace {

class IconSize : public testing::TestWithParam<int> {};

TEST_P(IconSize, IsTheDrawingMadeForThatSize) {
  const int size = GetParam();
  const QIcon icon = app_icon();
  EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));

  const QPixmap pixmap = icon.pixmap(QSize(size, size));
  ASSERT_FALSE(pixmap.isNull());
  EXPECT_EQ(pixmap.size(), QSize(size, size));
  // Not scaled from another size: the pixels are those of the drawing.
  const QImage drawing(QStringLiteral(":/icons/tavrolin-%1.png").arg(size));
  ASSERT_FALSE(drawing.isNull()) << "no drawing for " << size;
  EXPECT_EQ(
      pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
      drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

INSTANTIATE_TEST_SUITE_P(Drawn, IconSize,
                         testing::Values(16, 24, 32, 48, 64, 128, 256));

TEST(AppIcon, HasNoSizeBeyondTheDrawnOnes) {
  EXPECT_EQ(app_icon().availableSizes().size(), 7);
}

}  // namespace
}  // namespace tavrolin

int main(int argc, char** argv) {
  // QIcon and QPixmap need the GUI application object.
  QGuiApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
