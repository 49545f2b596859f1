// The marks the boxes draw for units they cannot show as they are, as they
// come out on screen: real glyphs rather than the font's missing-glyph box,
// rows as high as rows without them, and colours that follow the palette.
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRawFont>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <memory>

#include "app/box/marks.h"
#include "app/box/symbol_font.h"
#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "tests/support/window_test_support.h"

using tavrolin::TextBox;
using tavrolin::testing::units;

namespace {

// The viewport rectangle the unit at document position `position` is drawn
// in, one row high.
QRect cell_of(const TextBox& box, int position) {
  QTextCursor cursor(box.document());
  cursor.setPosition(position);
  const QRect left = box.cursorRect(cursor);
  cursor.setPosition(position + 1);
  const QRect right = box.cursorRect(cursor);
  return {left.x() + 1, left.y(), std::max(1, right.x() - left.x() - 1),
          left.height()};
}

// The pixels of `image` inside `rect` that differ from `background`.
int ink_in(const QImage& image, const QRect& rect, QColor background) {
  int ink = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (image.pixelColor(x, y) != background) ++ink;
    }
  }
  return ink;
}

// The shape of the ink in `rect`: a bitmap of the pixels that differ from
// `background`, cropped to their bounding box.
QList<QList<bool>> ink_shape(const QImage& image, const QRect& rect,
                             QColor background) {
  QRect bounds;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (image.pixelColor(x, y) != background) bounds |= QRect(x, y, 1, 1);
    }
  }
  QList<QList<bool>> shape;
  for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
    QList<bool>& row = shape.emplace_back();
    for (int x = bounds.left(); x <= bounds.right(); ++x) {
      row.append(image.pixelColor(x, y) != background);
    }
  }
  return shape;
}

// The darkest or lightest pixel of `rect` by its distance from
// `background`, as a contrast ratio against it.
double best_contrast(const QImage& image, const QRect& rect,
                     QColor background) {
  const auto luminance = [](QColor colour) {
    const auto channel = [](double c) {
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
  };
  const double base = luminance(background);
  double best = 1;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const double l = luminance(image.pixelColor(x, y));
      best = std::max(best,
                      (std::max(l, base) + 0.05) / (std::min(l, base) + 0.05));
    }
  }
  return best;
}

QPalette palette_of(QColor base, QColor text) {
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
  return palette;
}

}  // namespace

class MarksRenderTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    box_ = tavrolin::testing::shown_box();
    QVERIFY(box_ != nullptr);
  }
  void cleanup() {
    box_.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void marks_are_drawn_not_missing_boxes_data();
  void marks_are_drawn_not_missing_boxes();
  void rows_with_marks_keep_their_height();
  void marks_follow_the_palette();
  void the_marks_font_draws_every_stand_in();

 private:
  std::unique_ptr<TextBox> box_;
};

void MarksRenderTest::marks_are_drawn_not_missing_boxes_data() {
  QTest::addColumn<QString>("unit");
  QTest::newRow("CR") << units(u"\r");
  QTest::newRow("NUL") << units(u"\0");
  QTest::newRow("ESC") << units(u"\x1B");
  QTest::newRow("DEL") << units(u"\x7F");
  QTest::newRow("U+2028") << units(u"\u2028");
  QTest::newRow("U+2029") << units(u"\u2029");
  QTest::newRow("lone surrogate") << units(u"\xD800");
}

void MarksRenderTest::marks_are_drawn_not_missing_boxes() {
  QFETCH(QString, unit);
  box_->set_content(QStringLiteral("a") + unit + QStringLiteral("b"));
  QApplication::processEvents();
  const QImage shown = box_->viewport()->grab().toImage();
  const QRect cell = cell_of(*box_, 1);
  const QColor base = box_->palette().color(QPalette::Base);
  QVERIFY2(ink_in(shown, cell, base) > 4, "the mark draws nothing");

  // The same cell drawn with a character no font has: the missing-glyph
  // box of the font the marks are drawn in, in the same place.
  QImage missing(shown.size(), shown.format());
  missing.fill(base);
  {
    QPainter painter(&missing);
    painter.setFont(tavrolin::symbol_font(box_->font()));
    painter.setPen(Qt::black);
    painter.drawText(
        QPointF(cell.left(), cell.top() + QFontMetricsF(box_->font()).ascent()),
        QString(QChar(u'\u0378')));
  }
  QVERIFY(ink_in(missing, cell, base) > 4);
  QVERIFY2(ink_shape(shown, cell, base) != ink_shape(missing, cell, base),
           "the mark is the missing-glyph box");
}

void MarksRenderTest::rows_with_marks_keep_their_height() {
  box_->set_content(units(u"ab\r\x01\u200B\u00A0\u2029cd\nabcdef\n"));
  QApplication::processEvents();
  const QTextDocument* doc = box_->document();
  const QTextBlock with_marks = doc->firstBlock();
  const QTextBlock without = with_marks.next();
  QVERIFY(with_marks.layout()->lineCount() == 1);
  QVERIFY(without.layout()->lineCount() == 1);
  QCOMPARE(with_marks.layout()->lineAt(0).height(),
           without.layout()->lineAt(0).height());
  QCOMPARE(with_marks.layout()->lineAt(0).ascent(),
           without.layout()->lineAt(0).ascent());
}

void MarksRenderTest::marks_follow_the_palette() {
  box_->set_content(units(u"\r\r\r\x01\u200B"));
  const QRect cell = cell_of(*box_, 0);
  // Dark, then light: the marks are drawn for each palette, not fixed into
  // the text when it went in.
  for (const auto& [base, text] :
       {std::pair{QColor(30, 30, 30), QColor(230, 230, 230)},
        std::pair{QColor(255, 255, 255), QColor(0, 0, 0)}}) {
    box_->setPalette(palette_of(base, text));
    QApplication::processEvents();
    const QImage shown = box_->viewport()->grab().toImage();
    QVERIFY2(best_contrast(shown, cell, base) >= 3.0,
             qPrintable(QStringLiteral("contrast %1 on base %2")
                            .arg(best_contrast(shown, cell, base))
                            .arg(base.name())));
  }
  QCOMPARE(box_->content(), units(u"\r\r\r\x01\u200B"));
}

void MarksRenderTest::the_marks_font_draws_every_stand_in() {
  for (const bool cells : {false, true}) {
    const QString family = tavrolin::marks_font_family(cells);
    QVERIFY(!family.isEmpty());
    QFont font(family);
    font.setPixelSize(1000);
    const QRawFont marks = QRawFont::fromFont(font);
    QCOMPARE(marks.familyName(), family);
    QString every;
    for (int i = 0; i < tavrolin::kStandIns; ++i) {
      every += QChar(static_cast<char16_t>(tavrolin::kFirstStandIn + i));
    }
    const QList<quint32> glyphs = marks.glyphIndexesForString(every);
    QCOMPARE(glyphs.size(), every.size());
    QVERIFY(!glyphs.contains(0));
    const auto glyph_of = [&](char16_t unit) {
      return glyphs[tavrolin::stand_in_for(unit) - tavrolin::kFirstStandIn];
    };
    // Units of one picture share its glyph; each name has its own.
    QCOMPARE(glyph_of(0xD800), glyph_of(0xDFFF));
    QCOMPARE(glyph_of(0xD800), glyph_of(0xFDD1));
    QVERIFY(glyph_of(0x0000) != glyph_of(0x0001));
    QVERIFY(glyph_of(0x000D) != glyph_of(0x2029));
    QVERIFY(glyph_of(0x0080) != glyph_of(0x0081));
    // In cells, every mark a whole number of them.
    for (const QPointF advance : marks.advancesForGlyphIndexes(glyphs)) {
      QVERIFY(advance.x() > 0);
      if (cells) QCOMPARE(std::fmod(std::round(advance.x()), 600.0), 0.0);
    }
  }
}

QTEST_MAIN(MarksRenderTest)
#include "marks_render_test.moc"
