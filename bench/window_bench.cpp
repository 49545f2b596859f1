// How long the window takes to answer after a conversion of a large input,
// against the raw cost of showing the same string in a bare QPlainTextEdit
// of the same size and wrap mode.
//
// Then the cost of editing by hand: paste and drop of a long line against a
// conversion that fills the box with the same text, single keystrokes in a
// long line against the same keystroke in a short box, and undo of a
// conversion's replacement.
//
// Each measurement runs in a child process of its own, so the peak memory it
// prints belongs to that measurement alone. Run without arguments for the
// whole table; the child forms are
//   window_bench --measure <text|hex> <ours|raw> <hex digits>
//   window_bench --editing <hex digits>
#include <sys/resource.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QTextCursor>
#include <QTextOption>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/box/row_policy.h"
#include "app/box/text_box.h"
#include "app/box/utf16_bridge.h"
#include "app/window/app.h"
#include "codec/hex_codec.h"

namespace {

constexpr std::array<long long, 4> kHexDigits = {250'000, 1'000'000, 4'000'000,
                                                 16'000'000};

// One line of log-like text: printable ASCII with some accented and CJK
// letters, no line break, so the whole of it is one block to lay out.
QString sample_text(long long units) {
  QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
  std::uint32_t state = 12345;
  for (qsizetype i = 0; i < text.size(); ++i) {
    state = state * 1103515245U + 12345U;
    const std::uint32_t pick = (state >> 16) % 100;
    char16_t unit = static_cast<char16_t>(u' ' + (state >> 8) % 95);
    if (pick == 0) unit = u'\u00E9';
    if (pick == 1) unit = u'\u4E2D';
    text[i] = QChar(unit);
  }
  return text;
}

using tavrolin::to_qstring;

std::u16string_view view(const QString& text) {
  return tavrolin::units_of(text);
}

// Waits until `box` has taken in what it was given and painted it.
void settle(QPlainTextEdit* box) {
  QCoreApplication::processEvents();
  box->viewport()->repaint();
}

double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// UI-thread CPU seconds, and the wall seconds of the second run.
struct Times {
  double first = 0;  // into an empty box
  double again = 0;  // into a box that holds the previous result
  double again_wall = 0;
};

// CPU time of the calling thread, the UI thread: on a machine shared with
// other work it tracks the cost of the code better than wall time does.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) +
         static_cast<double>(now.tv_nsec) / 1e9;
}

// Our window: fill the source box, then time the convert slot until the
// target box has been laid out and painted, twice.
Times measure_ours(bool from_text, long long digits) {
  tavrolin::App app;
  app.show();
  if (!QTest::qWaitForWindowExposed(&app)) std::exit(2);
  const QString text = sample_text(digits / 4);
  if (from_text) {
    app.text_box()->set_content(text);
  } else {
    app.hex_box()->set_content(
        to_qstring(tavrolin::text_to_utf16be_hex(view(text))));
  }
  tavrolin::TextBox* target = from_text ? app.hex_box() : app.text_box();
  settle(from_text ? app.text_box() : app.hex_box());

  Times times;
  QElapsedTimer wall;
  for (double* slot : {&times.first, &times.again}) {
    wall.start();
    const double start = thread_seconds();
    if (from_text) {
      app.convert_text();
    } else {
      app.convert_hex();
    }
    settle(target);
    *slot = thread_seconds() - start;
  }
  times.again_wall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  return times;
}

// A bare QPlainTextEdit of the target box's size and wrap mode given the
// finished string with setPlainText, once empty and once holding it.
Times measure_raw(bool from_text, long long digits) {
  QSize size;
  {
    tavrolin::App app;
    app.show();
    if (!QTest::qWaitForWindowExposed(&app)) std::exit(2);
    size = (from_text ? app.hex_box() : app.text_box())->size();
  }
  const QString text = sample_text(digits / 4);
  const QString shown =
      from_text ? to_qstring(tavrolin::text_to_utf16be_hex(view(text))) : text;

  QPlainTextEdit bare;
  bare.setWordWrapMode(QTextOption::WrapAnywhere);
  bare.resize(size);
  bare.show();
  if (!QTest::qWaitForWindowExposed(&bare)) std::exit(2);

  Times times;
  QElapsedTimer wall;
  for (double* slot : {&times.first, &times.again}) {
    wall.start();
    const double start = thread_seconds();
    bare.setPlainText(shown);
    settle(&bare);
    *slot = thread_seconds() - start;
  }
  times.again_wall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  return times;
}

int run_child(int argc, char** argv) {
  if (argc != 5) return 1;
  const bool from_text = std::strcmp(argv[2], "text") == 0;
  const bool ours = std::strcmp(argv[3], "ours") == 0;
  const long long digits = std::atoll(argv[4]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  const Times times =
      ours ? measure_ours(from_text, digits) : measure_raw(from_text, digits);
  std::printf("%.4f %.4f %.4f %.1f\n", times.first, times.again,
              times.again_wall, peak_megabytes());
  return 0;
}

struct Result {
  Times times;
  double peak_mb = 0;
  bool ok = false;
};

Result run_measurement(const char* self, const char* direction,
                       const char* variant, long long digits) {
  const std::string command = std::string("'") + self + "' --measure " +
                              direction + " " + variant + " " +
                              std::to_string(digits);
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  result.ok = std::fscanf(pipe, "%lf %lf %lf %lf", &result.times.first,
                          &result.times.again, &result.times.again_wall,
                          &result.peak_mb) == 4;
  result.ok = pclose(pipe) == 0 && result.ok;
  return result;
}

// The least UI-thread time of `runs` runs of `action` until `box` is
// painted; `prepare` runs before each, untimed.
double least_seconds(QPlainTextEdit* box, int runs,
                     const std::function<void()>& prepare,
                     const std::function<void()>& action) {
  double least = 1e9;
  for (int run = 0; run < runs; ++run) {
    prepare();
    settle(box);
    const double start = thread_seconds();
    action();
    settle(box);
    least = std::min(least, thread_seconds() - start);
  }
  return least;
}

// Puts the caret at `fraction` of the box's text, moved by `nudge` units.
void place_cursor(QPlainTextEdit* box, double fraction, int nudge) {
  QTextCursor cursor = box->textCursor();
  const int end = box->document()->characterCount() - 1;
  cursor.setPosition(static_cast<int>(end * fraction) + nudge);
  box->setTextCursor(cursor);
}

// The line the re-cut benchmark types into.
constexpr long long kRecutDigits = 3'600'000;

struct RecutTimes {
  double longest_stall = 0;
  double key_latency = 0;
  double ui_seconds = 0;
};

// Runs the event loop for a second after a keystroke in `box`: a 1 ms
// timer measures the longest wall time between its ticks (how long the
// re-cut holds the UI thread at once), and a key posted 10 ms after the
// pause how long it waits to reach the box. Also the UI thread's CPU time
// over the second.
RecutTimes time_recut(tavrolin::TextBox* box) {
  RecutTimes times;
  QElapsedTimer clock;
  clock.start();
  qint64 last_tick = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    times.longest_stall = std::max(times.longest_stall,
                                   static_cast<double>(now - last_tick) / 1e9);
    last_tick = now;
  });
  ticker.start(1);
  qint64 posted = -1;
  qint64 arrived = -1;
  struct KeyWatch : QObject {
    qint64* arrived;
    QElapsedTimer* clock;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && *arrived < 0) {
        *arrived = clock->nsecsElapsed();
      }
      return QObject::eventFilter(watched, event);
    }
  } watch;
  watch.arrived = &arrived;
  watch.clock = &clock;
  box->installEventFilter(&watch);
  QTimer::singleShot(tavrolin::WholeRows::kPauseMs + 10, [&] {
    posted = clock.nsecsElapsed();
    QCoreApplication::postEvent(
        box, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier,
                           QStringLiteral("B")));
    QCoreApplication::postEvent(
        box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier,
                           QStringLiteral("B")));
  });
  const double start = thread_seconds();
  while (clock.elapsed() < 1500) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  times.ui_seconds = thread_seconds() - start;
  box->removeEventFilter(&watch);
  if (posted >= 0 && arrived >= 0) {
    times.key_latency = static_cast<double>(arrived - posted) / 1e9;
  }
  return times;
}

// Prints one line per figure: name, ours (s), baseline (s).
int run_editing(long long digits) {
  tavrolin::App app;
  app.show();
  if (!QTest::qWaitForWindowExposed(&app)) return 2;
  const QString text = sample_text(digits / 4);
  const QString hex = to_qstring(tavrolin::text_to_utf16be_hex(view(text)));
  tavrolin::TextBox* hex_box = app.hex_box();
  tavrolin::TextBox* text_box = app.text_box();
  app.text_box()->set_content(text);
  settle(text_box);

  // Baseline: a conversion that fills the Hex box with the same text.
  const double convert = least_seconds(
      hex_box, 2, [&] { hex_box->set_content({}); },
      [&] { app.convert_text(); });
  hex_box->setFocus();
  QGuiApplication::clipboard()->setText(hex);
  const double paste = least_seconds(
      hex_box, 2, [&] { hex_box->set_content({}); },
      [&] { QTest::keyClick(hex_box, Qt::Key_V, Qt::ControlModifier); });
  std::printf("paste %.4f %.4f\n", paste, convert);
  const double drop = least_seconds(
      hex_box, 2, [&] { hex_box->set_content({}); },
      [&] {
        QMimeData mime;
        mime.setText(hex);
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(hex_box->viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(hex_box->viewport(), &event);
      });
  std::printf("drop %.4f %.4f\n", drop, convert);

  // Keystrokes in the long line of each box against the same in two boxes
  // of the same kind and size: a short one, which paints a few characters,
  // and one whose single line just fills the view, which paints as much as
  // the long box does. The second tells what the line's length costs.
  app.convert_text();
  app.convert_hex();
  tavrolin::TextBox short_hex;
  short_hex.use_fixed_pitch_rows();
  tavrolin::TextBox short_text;
  tavrolin::TextBox full_hex;
  full_hex.use_fixed_pitch_rows();
  tavrolin::TextBox full_text;
  for (tavrolin::TextBox* box :
       {&short_hex, &short_text, &full_hex, &full_text}) {
    box->resize(hex_box->size());
    box->show();
    if (!QTest::qWaitForWindowExposed(box)) return 2;
  }
  short_hex.set_content(hex.left(64));
  short_text.set_content(text.left(16));
  // The units of the long line in view with the box scrolled to the top.
  const auto units_in_view = [](tavrolin::TextBox* box) {
    settle(box);
    const QRect view = box->viewport()->rect();
    return box->cursorForPosition(view.bottomRight()).position();
  };
  full_hex.set_content(QStringView(hex).left(units_in_view(hex_box)));
  full_text.set_content(QStringView(text).left(units_in_view(text_box)));
  const struct {
    const char* name;
    Qt::Key key;
  } keys[] = {{"insert", Qt::Key_A},
              {"delete", Qt::Key_Delete},
              {"backspace", Qt::Key_Backspace}};
  for (const auto& [box, short_box, full_box, name] :
       {std::tuple{hex_box, &short_hex, &full_hex, "hex"},
        std::tuple{text_box, &short_text, &full_text, "text"}}) {
    for (const auto& [where, fraction] :
         {std::pair{"start", 0.0}, std::pair{"middle", 0.5},
          std::pair{"end", 1.0}}) {
      for (const auto& key : keys) {
        // Backspace at the start and Delete at the end act on the unit
        // next to the edge, so that every press changes the text.
        const int nudge = key.key == Qt::Key_Backspace && fraction == 0.0 ? 1
                          : key.key == Qt::Key_Delete && fraction == 1.0  ? -1
                                                                          : 0;
        const auto press = [&](tavrolin::TextBox* target) {
          return least_seconds(
              target, 5, [&] { place_cursor(target, fraction, nudge); },
              [&] { QTest::keyClick(target, key.key); });
        };
        const double ours = press(box);
        const double short_baseline = press(short_box);
        const double full_baseline = press(full_box);
        std::printf("key_%s_%s_%s %.6f %.6f %.6f\n", name, where, key.name,
                    ours, short_baseline, full_baseline);
      }
    }
  }

  // The Hex box's re-cut of a long line after a pause in typing: the
  // longest time the UI thread is held while it runs, and how long a key
  // pressed just after the pause waits before the box gets it.
  if (digits >= kRecutDigits) {
    tavrolin::TextBox recut_box;
    recut_box.use_fixed_pitch_rows();
    recut_box.resize(hex_box->size());
    recut_box.show();
    if (!QTest::qWaitForWindowExposed(&recut_box)) return 2;
    recut_box.set_content(QStringView(hex).left(kRecutDigits));
    settle(&recut_box);
    recut_box.setFocus();
    place_cursor(&recut_box, 0.0, 8);
    QTest::keyClick(&recut_box, Qt::Key_A);
    const RecutTimes times = time_recut(&recut_box);
    std::printf("recut %.6f %.6f %.6f\n", times.longest_stall,
                times.key_latency, times.ui_seconds);
  }

  // Undo of a conversion's replacement, and what keeping it costs.
  app.convert_text();
  settle(hex_box);
  app.convert_text();
  settle(hex_box);
  // The replaced document is kept whole: its text once, two bytes a unit,
  // beside Qt's records of its blocks.
  const double kept = static_cast<double>(hex.size()) * 2 / (1024.0 * 1024.0);
  hex_box->setFocus();
  const double start = thread_seconds();
  QTest::keyClick(hex_box, Qt::Key_Z, Qt::ControlModifier);
  settle(hex_box);
  const double undo = thread_seconds() - start;
  std::printf("undo %.4f %.1f\n", undo, kept);
  return 0;
}

// What a screen reader asks of a box over its text interface: the line,
// word and sentence at the start, middle and end of a box of 16 M hex
// digits and of one of 4 M decoded characters, each the least of 3 asks,
// in UI-thread milliseconds.
int run_screen_reader() {
  tavrolin::App app;
  app.show();
  if (!QTest::qWaitForWindowExposed(&app)) return 2;
  const QString text = sample_text(4'000'000);
  app.text_box()->set_content(text);
  app.hex_box()->set_content(
      to_qstring(tavrolin::text_to_utf16be_hex(view(text))));
  settle(app.text_box());
  settle(app.hex_box());
  for (const auto& [box, name] :
       {std::pair{app.hex_box(), "hex"}, std::pair{app.text_box(), "text"}}) {
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(box);
    QAccessibleTextInterface* reader =
        accessible != nullptr ? accessible->textInterface() : nullptr;
    if (reader == nullptr) return 2;
    const int count = reader->characterCount();
    for (const auto& [boundary, kind] :
         {std::pair{QAccessible::LineBoundary, "line"},
          std::pair{QAccessible::WordBoundary, "word"},
          std::pair{QAccessible::SentenceBoundary, "sentence"}}) {
      for (const auto& [where, at] :
           {std::pair{"start", 0}, std::pair{"middle", count / 2},
            std::pair{"end", count - 1}}) {
        double least = 1e9;
        qsizetype size = 0;
        for (int round = 0; round < 3; ++round) {
          int start = 0;
          int end = 0;
          const double begin = thread_seconds();
          size = reader->textAtOffset(at, boundary, &start, &end).size();
          least = std::min(least, thread_seconds() - begin);
        }
        std::printf("reader_%s_%s_%s %.6f %lld\n", name, kind, where, least,
                    static_cast<long long>(size));
      }
    }
  }
  return 0;
}

// The link between the boxes at 16 M hex digits: what building it adds to
// "Convert Hex → Text" (hex grouped in fours, so noise counts), and what
// moving the caret or a selection's end by one character costs in either
// box, linked (the mark, the scroll and the caret line included) and not,
// each the most of 5 moves, in UI-thread seconds: the move itself, then the
// move and the painting it left; and a scroll of each box by one row.
int run_link() {
  tavrolin::App app;
  app.show();
  if (!QTest::qWaitForWindowExposed(&app)) return 2;
  const QString text = sample_text(4'000'000);
  std::u16string grouped;
  const std::u16string hex = tavrolin::text_to_utf16be_hex(view(text));
  grouped.reserve(hex.size() / 4 * 5);
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    grouped.append(hex, i, 4);
    grouped += u' ';
  }
  app.hex_box()->set_content(tavrolin::view_of(grouped));
  settle(app.hex_box());

  double begin = thread_seconds();
  app.convert_hex();
  settle(app.text_box());
  const double convert = thread_seconds() - begin;
  const tavrolin::DecodedText decoded = tavrolin::decode_hex(grouped);
  begin = thread_seconds();
  const tavrolin::DigitLink link =
      tavrolin::DigitLink::decoded(grouped, decoded);
  const double build = thread_seconds() - begin;
  std::printf("link_build %.6f %.6f %zu\n", build, convert, grouped.size());
  if (!app.link()->holds()) return 3;

  // The same moves linked and, as the baseline of what the box itself
  // costs, once the link has ended (a box marked as edited ends it).
  for (const bool linked : {true, false}) {
    if (!linked) app.text_box()->document()->setModified(true);
    if (app.link()->holds() != linked) return 3;
    for (const auto& [box, name] :
         {std::pair{app.text_box(), "text"}, std::pair{app.hex_box(), "hex"}}) {
      box->setFocus();
      const int end = box->units().end();
      for (const auto& [where, at] :
           {std::pair{"start", 0}, std::pair{"middle", end / 2},
            std::pair{"end", end - 8}}) {
        for (const bool select : {false, true}) {
          QTextCursor cursor = box->textCursor();
          cursor.setPosition(at);
          box->setTextCursor(cursor);
          settle(box);
          double most = 0;
          double most_painted = 0;
          for (int round = 0; round < 5; ++round) {
            cursor.movePosition(
                QTextCursor::NextCharacter,
                select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            const double moved = thread_seconds();
            box->setTextCursor(cursor);
            most = std::max(most, thread_seconds() - moved);
            // What the move left to draw, drawn.
            QCoreApplication::processEvents();
            most_painted = std::max(most_painted, thread_seconds() - moved);
          }
          std::printf("%s_%s_%s_%s %.6f %.6f\n", linked ? "linked" : "unlinked",
                      name, select ? "select" : "caret", where, most,
                      most_painted);
        }
      }
      // A scroll by one row, drawn: what the marks and the muted noise in
      // view cost the box beyond its own painting.
      QScrollBar* bar = box->verticalScrollBar();
      double most = 0;
      for (int round = 0; round < 5; ++round) {
        const double scrolled = thread_seconds();
        bar->setValue(bar->value() + 1);
        QCoreApplication::processEvents();
        most = std::max(most, thread_seconds() - scrolled);
      }
      std::printf("%s_%s_scroll %.6f\n", linked ? "linked" : "unlinked", name,
                  most);
    }
  }
  return 0;
}

// What fills the Text box in the mark benchmarks, `units` long each.
enum class Fill {
  // Random printable ASCII: the baseline, no marks.
  printable,
  // Random bytes read as ISO-8859-1, as a firmware dump or a binary
  // capture reads: about a quarter are C0 and C1 controls, DEL, U+00A0 and
  // U+00AD, each a mark.
  random_bytes,
  // Nothing but marks: controls, format characters, spaces other than
  // U+0020 and lone surrogates, of every look.
  only_marks,
};

QString fill_text(Fill fill, qsizetype units) {
  // Marks of every look: labels with names and numbers, pictures, spaces.
  static constexpr char16_t kMarked[] = {
      0x0000, 0x0001, 0x0007, 0x000D, 0x001B, 0x007F, 0x0085,
      0x0090, 0x00A0, 0x00AD, 0x200B, 0x200D, 0x200E, 0x202E,
      0x2028, 0x2029, 0x2060, 0x2062, 0x2066, 0x3000, 0xD800,
      0xDBFF, 0xDC00, 0xDFFF, 0xFDD0, 0xFEFF, 0xFFF9, 0xFFFC};
  QString text(units, Qt::Uninitialized);
  std::uint32_t state = 2463534242U;
  for (qsizetype i = 0; i < units; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    char16_t unit = 0;
    switch (fill) {
      case Fill::printable:
        unit = static_cast<char16_t>(u' ' + state % 95);
        break;
      case Fill::random_bytes:
        unit = static_cast<char16_t>(state & 0xFF);
        // A line feed would make a line of its own; the dump is one line.
        if (unit == u'\n') unit = u'\t';
        break;
      case Fill::only_marks:
        unit = kMarked[state % std::size(kMarked)];
        // A high surrogate before a low one would make a pair.
        if (i > 0 && tavrolin::is_high_surrogate(text[i - 1].unicode()) &&
            tavrolin::is_low_surrogate(unit)) {
          unit = 0x0001;
        }
        break;
    }
    text[i] = QChar(unit);
  }
  return text;
}

// One scroll of the Text box by `rows` rows, drawn, in UI-thread seconds:
// the most over `steps` steps from where the box stands.
double scroll_seconds(tavrolin::TextBox* box, int rows, int steps) {
  QScrollBar* bar = box->verticalScrollBar();
  double most = 0;
  for (int step = 0; step < steps; ++step) {
    const double start = thread_seconds();
    bar->setValue(bar->value() + rows);
    QCoreApplication::processEvents();
    box->viewport()->repaint();
    most = std::max(most, thread_seconds() - start);
  }
  return most;
}

// The Text box filled with `fill`, `units` long, three ways, each the least
// of two runs in UI-thread seconds until painted: "Convert Hex → Text" of
// its hex (ISO-8859-1 for bytes, else UTF-16BE), a paste into the empty box,
// and scrolling: a page at a time from the top, and jumps to the middle
// and end of the line. Prints one line per figure: name, seconds.
int run_marks(Fill fill, qsizetype units) {
  tavrolin::App app;
  app.show();
  if (!QTest::qWaitForWindowExposed(&app)) return 2;
  const QString text = fill_text(fill, units);
  const bool bytes = fill != Fill::only_marks;
  const tavrolin::Encoding encoding =
      bytes ? tavrolin::Encoding::latin1 : tavrolin::Encoding::utf16be;
  // UTF-16 hex cannot carry a lone surrogate: the conversion's text has
  // U+FDD0 in its place, a mark drawn with the same picture.
  QString converted = text;
  for (QChar& unit : converted) {
    if (unit.isSurrogate()) unit = QChar(u'\uFDD0');
  }
  const std::string raw = tavrolin::text_to_bytes(view(converted), encoding);
  QString hex(static_cast<qsizetype>(raw.size() * 2), Qt::Uninitialized);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    hex[static_cast<qsizetype>(2 * i)] = QChar(u"0123456789ABCDEF"[byte >> 4]);
    hex[static_cast<qsizetype>(2 * i + 1)] =
        QChar(u"0123456789ABCDEF"[byte & 15]);
  }
  QComboBox* read_as = app.read_as();
  read_as->setCurrentIndex(read_as->findData(static_cast<int>(encoding)));
  tavrolin::TextBox* box = app.text_box();
  app.hex_box()->set_content(hex);
  settle(app.hex_box());

  const double convert = least_seconds(
      box, 2, [&] { box->set_content({}); }, [&] { app.convert_hex(); });
  if (box->content() != converted) return 3;
  std::printf("convert %.6f\n", convert);

  box->setFocus();
  QGuiApplication::clipboard()->setText(text);
  const double paste = least_seconds(
      box, 2, [&] { box->set_content({}); },
      [&] { QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); });
  if (box->content() != text) return 3;
  std::printf("paste %.6f\n", paste);

  // The caret at the start, the view at the top, the rows in view drawn.
  box->moveCursor(QTextCursor::Start);
  settle(box);
  const int page = box->verticalScrollBar()->pageStep();
  std::printf("scroll_page %.6f\n", scroll_seconds(box, page, 20));
  std::printf("scroll_row %.6f\n", scroll_seconds(box, 1, 20));
  QScrollBar* bar = box->verticalScrollBar();
  for (const auto& [name, fraction] :
       {std::pair{"scroll_jump_middle", 0.5}, std::pair{"scroll_jump_end", 1.0},
        std::pair{"scroll_jump_quarter", 0.25}}) {
    const double start = thread_seconds();
    bar->setValue(static_cast<int>(bar->maximum() * fraction));
    QCoreApplication::processEvents();
    box->viewport()->repaint();
    std::printf("%s %.6f\n", name, thread_seconds() - start);
  }
  return 0;
}

// Runs the mark child for each fill at `units` and prints the marked
// fills' figures against the printable fill's, from the same run.
void print_marks(const char* self, qsizetype units) {
  std::vector<std::pair<std::string, double>> printable;
  for (const auto& [fill, name] : {std::pair{"printable", "printable"},
                                   std::pair{"random_bytes", "random bytes"},
                                   std::pair{"only_marks", "only marks"}}) {
    const std::string command = std::string("'") + self + "' --marks-child " +
                                fill + " " + std::to_string(units);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    std::vector<std::pair<std::string, double>> figures;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      char figure[64];
      double seconds = 0;
      if (std::sscanf(line, "%63s %lf", figure, &seconds) == 2) {
        figures.emplace_back(figure, seconds);
      }
    }
    if (pclose(pipe) != 0 || figures.empty()) {
      std::printf("%-14s %10lld | failed\n", name,
                  static_cast<long long>(units));
      continue;
    }
    if (printable.empty()) printable = figures;
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const double baseline =
          i < printable.size() ? printable[i].second : figures[i].second;
      std::printf("%-14s %-20s %9lld | %9.2f ms %9.2f ms %6.2fx\n", name,
                  figures[i].first.c_str(), static_cast<long long>(units),
                  figures[i].second * 1e3, baseline * 1e3,
                  figures[i].second / baseline);
    }
  }
}

// Runs the editing child for `digits` and prints its figures.
void print_editing(const char* self, long long digits) {
  const std::string command =
      std::string("'") + self + "' --editing " + std::to_string(digits);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char name[64];
    double ours = 0;
    double baseline = 0;
    double full_view = 0;
    const int read = std::sscanf(line, "%63s %lf %lf %lf", name, &ours,
                                 &baseline, &full_view);
    if (read < 3) continue;
    if (std::strcmp(name, "recut") == 0) {
      std::printf(
          "%-28s %10lld | %8.2f ms held at most, a key waits %.2f ms, "
          "%.0f ms UI time in all\n",
          name, kRecutDigits, ours * 1e3, baseline * 1e3, full_view * 1e3);
      continue;
    }
    if (std::strcmp(name, "undo") == 0) {
      std::printf(
          "%-28s %10lld | %8.2f ms | text of the kept document: %.0f MB\n",
          name, digits, ours * 1e3, baseline);
    } else if (read == 4) {
      std::printf("%-28s %10lld | %8.2f ms %8.2f ms %7.2fx %8.2f ms %6.2fx\n",
                  name, digits, ours * 1e3, baseline * 1e3, ours / baseline,
                  full_view * 1e3, ours / full_view);
    } else {
      std::printf("%-28s %10lld | %8.2f ms %8.2f ms %7.2fx\n", name, digits,
                  ours * 1e3, baseline * 1e3, ours / baseline);
    }
  }
  if (pclose(pipe) != 0)
    std::printf("%-28s %10lld | failed\n", "editing", digits);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) {
    return run_child(argc, argv);
  }
  if (argc == 3 && std::strcmp(argv[1], "--editing") == 0) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return run_editing(std::atoll(argv[2]));
  }
  if (argc == 2 && std::strcmp(argv[1], "--screen-reader") == 0) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return run_screen_reader();
  }
  if (argc == 2 && std::strcmp(argv[1], "--link") == 0) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return run_link();
  }
  if (argc == 4 && std::strcmp(argv[1], "--marks-child") == 0) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const std::string_view fill = argv[2];
    return run_marks(fill == "printable"      ? Fill::printable
                     : fill == "random_bytes" ? Fill::random_bytes
                                              : Fill::only_marks,
                     std::atoll(argv[3]));
  }
  if (argc == 2 && std::strcmp(argv[1], "--marks") == 0) {
    std::printf(
        "The Text box filled with marks against printable text of the same\n"
        "length, same run, in UI-thread ms until painted: ours, printable,\n"
        "ratio. convert: Convert Hex -> Text; paste: Ctrl+V into the empty\n"
        "box; scroll_page / scroll_row: the slowest of 20 scrolls by a page\n"
        "or a row from the top; scroll_jump_*: the scroll bar dragged there.\n"
        "\n");
    for (const qsizetype units : {qsizetype{2'000'000}, qsizetype{4'000'000}}) {
      print_marks(argv[0], units);
    }
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--editing-only") == 0) {
    for (const long long digits : {4'000'000LL, 16'000'000LL}) {
      print_editing(argv[0], digits);
    }
    return 0;
  }
  std::printf(
      "From the convert slot until the target box is laid out and painted,\n"
      "in CPU seconds of the UI thread; '2nd' is the same conversion into the\n"
      "box that holds the previous result, 'wall' its wall time. Raw: a bare\n"
      "QPlainTextEdit of the same size and wrap mode, setPlainText + paint\n"
      "of the finished string. Peak: ru_maxrss of a process that ran only\n"
      "that measurement.\n\n");
  std::printf("%-10s %10s | %8s %8s %7s | %8s %8s %7s %8s | %7s %7s\n",
              "direction", "hex digits", "ours", "raw", "ratio", "ours 2nd",
              "raw 2nd", "ratio", "wall 2nd", "peak MB", "raw MB");
  for (const char* direction : {"text", "hex"}) {
    const char* name =
        std::strcmp(direction, "text") == 0 ? "text->hex" : "hex->text";
    double ours_at_4m = 0;
    for (const long long digits : kHexDigits) {
      const Result ours = run_measurement(argv[0], direction, "ours", digits);
      const Result raw = run_measurement(argv[0], direction, "raw", digits);
      if (!ours.ok || !raw.ok) {
        std::printf("%-10s %10lld | measurement failed\n", name, digits);
        continue;
      }
      if (digits == 4'000'000) ours_at_4m = ours.times.again;
      std::printf(
          "%-10s %10lld | %7.3fs %7.3fs %6.2fx | %7.3fs %7.3fs %6.2fx "
          "%7.3fs | %7.0f %7.0f\n",
          name, digits, ours.times.first, raw.times.first,
          ours.times.first / raw.times.first, ours.times.again, raw.times.again,
          ours.times.again / raw.times.again, ours.times.again_wall,
          ours.peak_mb, raw.peak_mb);
      if (digits == 16'000'000 && ours_at_4m > 0) {
        std::printf("%-10s %10s   16M / 4M (2nd): %.2fx\n", "", "",
                    ours.times.again / ours_at_4m);
      }
    }
  }
  std::printf(
      "\nEditing by hand, UI-thread CPU until painted. paste/drop: ours is\n"
      "the paste into the empty Hex box, the baseline a conversion filling it\n"
      "with the same text. key_<box>_<where>_<key>: the least of 5 presses\n"
      "in the long line against the same press in a short box, then in a box\n"
      "whose one line just fills the view (as much to paint, far less to\n"
      "lay out). undo: Ctrl+Z of a conversion's replacement. recut: the\n"
      "Hex box cutting a 3.6 M-digit line again at whole rows after a\n"
      "keystroke near its start: the longest the UI thread is held at once,\n"
      "and the wait of a key pressed 10 ms into it.\n\n");
  for (const long long digits : {4'000'000LL, 16'000'000LL}) {
    print_editing(argv[0], digits);
  }
  return 0;
}
