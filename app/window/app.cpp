#include "app/window/app.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSizePolicy>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "app/box/marks.h"
#include "app/box/symbol_font.h"
#include "app/box/utf16_bridge.h"
#include "app/window/copy_hex_as.h"
#include "app/window/culprit_walk.h"
#include "codec/hex_codec.h"
#include "sms/sms.h"

namespace tavrolin {
namespace {

qsizetype characters_in(const QString& text) {
  return static_cast<qsizetype>(count_code_points(units_of(text)));
}

const QString kConvertTextLabel =
    QStringLiteral("Convert Text \u2192 UTF-16BE Hex");
const QString kConvertHexLabel = QStringLiteral("Convert Hex \u2192 Text");
const QString kConvertSelectionLabel = QStringLiteral("Convert Selection");

// The word that names a box on its Copy and Clear buttons.
QString short_name(status::Box box) {
  return box == status::Box::text ? QStringLiteral("Text")
                                  : QStringLiteral("Hex");
}

constexpr QSize kPreferredSize(880, 560);
constexpr QSize kMinimumSize(800, 520);

// A line of muted text. Its colour is mixed from the palette each time it
// is painted, so a change of theme reaches it. Text wider than the window
// goes on in more rows rather than widening the window or being cut short:
// each sentence there says something the user needs.
class StatusLabel final : public QLabel {
 public:
  explicit StatusLabel(QWidget* parent) : QLabel(parent) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // One row of the font in use, asked when laid out: the platform's style
  // may change the font after the label is made (it does on Windows).
  [[nodiscard]] QSize sizeHint() const override {
    const QMargins margins = contentsMargins();
    return {0, fontMetrics().height() + margins.top() + margins.bottom()};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // The rows the text takes at `width`, at least one.
  [[nodiscard]] int heightForWidth(int width) const override {
    const QMargins margins = contentsMargins();
    const int inner = std::max(1, width - margins.left() - margins.right());
    const int rows =
        fontMetrics()
            .boundingRect(QRect(0, 0, inner, 1 << 20), kFlags, QLabel::text())
            .height();
    return std::max(rows, fontMetrics().height()) + margins.top() +
           margins.bottom();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    // Quieter than the labels, in the same colour as the boxes' marks.
    painter.setPen(muted(palette().color(QPalette::WindowText),
                         palette().color(QPalette::Window)));
    painter.drawText(contentsRect(), kFlags | Qt::AlignVCenter, QLabel::text());
  }

 private:
  static constexpr int kFlags = Qt::AlignLeft | Qt::TextWordWrap;
};

// On Windows, QMessageBox answers Ctrl+C by putting its own title and text on
// the clipboard, which would throw away what Copy Text or Copy Hex has just
// put there. These boxes leave the clipboard alone.
class MessageBox final : public QMessageBox {
 public:
  MessageBox(QWidget* parent, Icon icon, const QString& title,
             const QString& text)
      : QMessageBox(icon, title, text, QMessageBox::Ok, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
};

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
              const QString& text) {
  MessageBox box(parent, icon, title, text);
  box.exec();
}

// Below this many UTF-16 units a conversion finishes before anyone would
// notice; above it the user gets the wait cursor so the window does not look
// hung while the one UI thread is busy.
constexpr qsizetype kBusyCursorUnits = 256 * 1024;

// Shows the wait cursor for its lifetime when the input is large, and takes
// it down on every way out, exceptions included.
class BusyCursor {
 public:
  explicit BusyCursor(qsizetype input_units)
      : active_(input_units > kBusyCursorUnits) {
    if (active_) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (active_) QApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool active_;
};

// Runs `convert` on `input` under the wait cursor and writes its result into
// `target`. Returns the message of the failure instead, with `target` left
// as it was, so the caller can show it once the wait cursor is gone.
template <typename Convert>
[[nodiscard]] std::optional<QString> convert_into(const QString& input,
                                                  TextBox* target,
                                                  const QString& label,
                                                  const QVariant& note,
                                                  Convert convert) {
  const BusyCursor busy(input.size());
  try {
    const std::u16string result = convert(units_of(input));
    target->set_content(view_of(result), label, note);
  } catch (const CodecError& error) {
    return QString::fromUtf8(error.what());
  } catch (const std::bad_alloc&) {
    return QStringLiteral("Not enough memory for this conversion.");
  } catch (const std::exception& error) {
    // Whatever else goes wrong is reported too, never left to end the
    // program from inside a button's callback.
    return QString::fromUtf8(error.what());
  }
  return std::nullopt;
}

// Ctrl+Return (and Ctrl+Enter on the keypad) inside `box` runs `action`, so
// a conversion does not need the mouse.
template <typename Action>
void add_convert_shortcut(TextBox* box, App* app, Action action) {
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut =
        new QShortcut(QKeySequence(Qt::ControlModifier | key), box);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, app, action);
  }
}

// The content units [begin, end) that the selection of `box` covers, its
// edges moved out of any surrogate pair they cut; empty without one.
std::pair<std::size_t, std::size_t> selected_content(const TextBox* box) {
  const QTextCursor cursor = box->textCursor();
  if (!cursor.hasSelection()) return {};
  const UnitDocument units = box->units();
  auto begin =
      static_cast<std::size_t>(units.units_before(cursor.selectionStart()));
  auto end =
      static_cast<std::size_t>(units.units_before(cursor.selectionEnd()));
  if (begin == end) return {};
  const auto unit_at = [&](std::size_t at) {
    const QString one = box->content_between(
        units.position_of_unit(static_cast<qsizetype>(at)),
        units.position_of_unit(static_cast<qsizetype>(at) + 1));
    return one.isEmpty() ? char16_t{0} : one[0].unicode();
  };
  if (begin > 0 && is_low_surrogate(unit_at(begin)) &&
      is_high_surrogate(unit_at(begin - 1))) {
    --begin;
  }
  if (is_high_surrogate(unit_at(end - 1)) && is_low_surrogate(unit_at(end))) {
    ++end;
  }
  return {begin, end};
}

// "Convert Selection" in the context menu of `box`, and Ctrl+Shift+Return
// (Ctrl+Shift+Enter on the keypad) inside it; offered only while the box's
// selection holds content (a break between two chunks of a line is none).
void add_convert_selection(TextBox* box, App* app) {
  auto* action = new QAction(kConvertSelectionLabel, box);
  action->setObjectName(QStringLiteral("convert_selection"));
  action->setShortcuts(
      {QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Return),
       QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Enter)});
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action->setEnabled(false);
  QObject::connect(box, &QPlainTextEdit::selectionChanged, action,
                   [action, box] {
                     const auto [begin, end] = selected_content(box);
                     action->setEnabled(begin != end);
                   });
  QObject::connect(action, &QAction::triggered, app,
                   [app, box] { app->convert_selection(box); });
  box->addAction(action);
}

// Read as holds an encoding, or from this value on an SMS reading.
constexpr int kSmsReadings = 100;

// The Read as choices, in the order of the cascade; Automatic first; then
// the SMS readings.
void add_readings(QComboBox* read_as) {
  read_as->addItem(QStringLiteral("Automatic"),
                   QVariant::fromValue(static_cast<int>(Encoding::none)));
  for (const Encoding encoding : {Encoding::utf16be, Encoding::utf16le,
                                  Encoding::utf8, Encoding::latin1}) {
    read_as->addItem(status::name_of(encoding),
                     QVariant::fromValue(static_cast<int>(encoding)));
  }
  for (const sms::SmsKind kind :
       {sms::SmsKind::gsm7_packed, sms::SmsKind::gsm7_unpacked,
        sms::SmsKind::pdu}) {
    const std::string_view name = sms::sms_kind_name(kind);
    read_as->addItem(
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
        QVariant::fromValue(kSmsReadings + static_cast<int>(kind)));
  }
}

// The data of the Read as item for `reading`.
int read_as_data(const LikelierReading& reading) {
  return reading.sms ? kSmsReadings + static_cast<int>(*reading.sms)
                     : static_cast<int>(reading.encoding);
}

// The Written as choices: Automatic (every digit counts), then the shapes
// from the plainest to the most wrapped, each named as the status line
// names it.
void add_shapes(QComboBox* written_as) {
  written_as->addItem(QStringLiteral("Automatic"),
                      QVariant::fromValue(static_cast<int>(Shape::plain)));
  for (const Shape shape :
       {Shape::bytes_0x, Shape::units_0x, Shape::x_escapes, Shape::percent,
        Shape::u_escapes, Shape::code_points, Shape::hex_dump,
        Shape::at_reply}) {
    written_as->addItem(status::shape_name_of(shape),
                        QVariant::fromValue(static_cast<int>(shape)));
  }
}

// Whether the cascade reads the bytes that `paste` gives in `shape` as
// `encoding`, so that a reading in that shape needs no encoding chosen.
bool cascade_reads_as(const QString& paste, Shape shape, Encoding encoding) {
  try {
    return decode_hex(read_shape(units_of(paste), shape).digits).encoding ==
           encoding;
  } catch (const CodecError&) {
    return false;
  }
}

}  // namespace

WindowSizes window_sizes(QSize available) {
  const QSize minimum = kMinimumSize.boundedTo(available);
  return {kPreferredSize.boundedTo(available).expandedTo(minimum), minimum};
}

void App::fit_to(QSize available) {
  const WindowSizes sizes = window_sizes(available);
  setMinimumSize(sizes.minimum);
  resize(sizes.size);
}

void App::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QTimer::singleShot(0, this, &App::fit_frame_to_screen);
}

void App::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A window manager frames the window some time after it is shown, which
  // moves it.
  fit_frame_to_screen();
}

void App::fit_frame_to_screen() {
  const QScreen* shown_on = screen();
  if (fitted_frame_ || shown_on == nullptr || isMaximized() || isFullScreen()) {
    return;
  }
  const QSize decoration = frameGeometry().size() - size();
  if (decoration.isEmpty()) return;  // not framed yet, or never
  fitted_frame_ = true;
  const QRect free = shown_on->availableGeometry();
  const QSize room = free.size() - decoration;
  if (size().width() <= room.width() && size().height() <= room.height()) {
    return;
  }
  setMinimumSize(minimumSize().boundedTo(room));
  resize(size().boundedTo(room));
  move(free.topLeft());
}

void App::keyPressEvent(QKeyEvent* event) {
  if (const std::optional<bool> back = focus_step_back(event)) {
    focusNextPrevChild(!*back);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == read_as_ || watched == written_as_) &&
      event->type() == QEvent::KeyPress) {
    if (const std::optional<bool> back =
            focus_step_back(static_cast<QKeyEvent*>(event))) {
      focusNextPrevChild(!*back);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

App::App(QWidget* parent) : QWidget(parent) {
  // Loaded once here rather than while the first mark is laid out.
  (void)symbol_font_family();
  setWindowTitle(QStringLiteral("Tavrolin (Offline)"));
  build_ui();
  const QScreen* shown_on = screen();
  fit_to(shown_on != nullptr ? shown_on->availableSize() : kPreferredSize);
}

App::~App() {
  for (TextBox* box : {text_box_, hex_box_}) box->disconnect(this);
}

void App::build_ui() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("frame"));
  outer->addWidget(frame);

  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);

  auto* heading =
      new QLabel(QStringLiteral("Tavrolin (Text \u2194 UTF-16BE Hex)"), frame);
  heading->setFont(QFont(QStringLiteral("Segoe UI"), 14, QFont::Bold));
  column->addWidget(heading, 0, Qt::AlignLeft);
  column->addSpacing(10);

  // One labelled box with its row of buttons; the middle button stands 8 px
  // apart from its neighbours.
  const auto add_section = [&](const QString& title, const QString& short_name,
                               const char* box_name, const char* row_name,
                               const QString& convert_label) {
    auto* label = new QLabel(title, frame);
    column->addWidget(label, 0, Qt::AlignLeft);
    column->addSpacing(5);

    auto* box = new TextBox(frame);
    box->setObjectName(QString::fromLatin1(box_name));
    box->setAccessibleName(title);
    label->setBuddy(box);
    column->addWidget(box, 1);
    column->addSpacing(10);

    auto* row = new QWidget(frame);
    row->setObjectName(QString::fromLatin1(row_name));
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(0);
    auto* convert = new QPushButton(convert_label, row);
    auto* copy_button =
        new QPushButton(QStringLiteral("Copy ") + short_name, row);
    auto* clear_button =
        new QPushButton(QStringLiteral("Clear ") + short_name, row);
    row_layout->addWidget(convert);
    row_layout->addSpacing(8);
    row_layout->addWidget(copy_button);
    row_layout->addSpacing(8);
    row_layout->addWidget(clear_button);
    column->addWidget(row, 0, Qt::AlignLeft);

    // Undo or redo of a replacement says what the box holds now.
    connect(box, &TextBox::replacement_stepped, this,
            [this](bool undone, const QString& made_by, const QVariant& note) {
              restore_reading(undone, note);
              // The fields are of the reading the box no longer holds.
              pdu_panel_->clear();
              if (made_by.isEmpty()) return;
              report(status::Stepped{undone, made_by},
                     undone ? QStringLiteral("Undo") : QStringLiteral("Redo"));
            });
    // An offer speaks of what the boxes held when it was made.
    connect(box, &QPlainTextEdit::textChanged, this, &App::withdraw_offer);

    // The callbacks read the box when pressed, not when built.
    connect(copy_button, &QPushButton::clicked, this,
            [this, box] { copy(box); });
    connect(clear_button, &QPushButton::clicked, this,
            [this, box] { clear(box); });
    return std::tuple{box, convert, row_layout, copy_button};
  };

  QPushButton* convert_button = nullptr;
  QHBoxLayout* button_row = nullptr;
  QPushButton* copy_hex_button = nullptr;
  std::tie(text_box_, convert_button, std::ignore, std::ignore) =
      add_section(QStringLiteral("Text"), short_name(status::Box::text),
                  "text_box", "btn_row1", kConvertTextLabel);
  connect(convert_button, &QPushButton::clicked, this, &App::convert_text);
  column->addSpacing(10);

  std::tie(hex_box_, convert_button, button_row, copy_hex_button) =
      add_section(QStringLiteral("UTF-16BE Hex"), short_name(status::Box::hex),
                  "hex_box", "btn_row2", kConvertHexLabel);
  connect(convert_button, &QPushButton::clicked, this, &App::convert_hex);

  // How the Hex box is read, after its buttons, for the button and
  // Ctrl+Return alike: in which encoding, and which of its characters.
  const auto add_choice = [&](const QString& label_text, const char* name,
                              const QString& description) {
    button_row->addSpacing(16);
    auto* label = new QLabel(label_text, button_row->parentWidget());
    button_row->addWidget(label);
    button_row->addSpacing(6);
    auto* choice = new QComboBox(button_row->parentWidget());
    choice->setObjectName(QString::fromLatin1(name));
    choice->setAccessibleName(QString(label_text).remove(u'&').chopped(1));
    choice->setAccessibleDescription(description);
    label->setBuddy(choice);
    choice->installEventFilter(this);
    button_row->addWidget(choice);
    return choice;
  };
  read_as_ = add_choice(QStringLiteral("&Read as:"), "read_as",
                        QStringLiteral("How Convert Hex \u2192 Text reads the "
                                       "bytes"));
  add_readings(read_as_);
  written_as_ = add_choice(
      QStringLiteral("&Written as:"), "written_as",
      QStringLiteral("Which characters of the Hex box Convert Hex \u2192 Text "
                     "reads: every hex digit, or the items of one shape"));
  add_shapes(written_as_);
  // A change of either, by the user, reads the Hex box again at once
  // while it still holds what was last read.
  for (QComboBox* choice : {read_as_, written_as_}) {
    connect(choice, &QComboBox::currentIndexChanged, this, [this] {
      choices_before_ = std::exchange(choices_, current_choices());
      choice_pending_ = true;
    });
    connect(choice, &QComboBox::activated, this, [this, choice] {
      if (!std::exchange(choice_pending_, false)) return;
      choice_changed((choice == read_as_ ? QStringLiteral("Read as ")
                                         : QStringLiteral("Written as ")) +
                     choice->currentText());
    });
  }
  // Hex reads best in even columns; a long line shows as whole rows.
  hex_box_->use_fixed_pitch_rows();
  column->addSpacing(8);

  pdu_panel_ = new PduPanel(frame);
  column->addWidget(pdu_panel_);
  // A row shows its digits where they stand; the focus stays on the row.
  connect(pdu_panel_, &PduPanel::field_selected, this,
          [this](std::size_t begin, std::size_t end) {
            hex_box_->select_units(static_cast<qsizetype>(begin),
                                   static_cast<qsizetype>(end));
          });
  // It speaks of the digits it read, not of whatever the box holds now.
  connect(hex_box_, &QPlainTextEdit::textChanged, pdu_panel_, &PduPanel::clear);

  auto* status_row = new QHBoxLayout;
  status_row->setSpacing(8);
  status_line_ = new StatusLabel(frame);
  status_line_->setObjectName(QStringLiteral("status_line"));
  status_line_->setAccessibleName(QStringLiteral("Status"));
  status_row->addWidget(status_line_, 1);
  likelier_button_ = new QPushButton(frame);
  likelier_button_->setObjectName(QStringLiteral("likelier_button"));
  likelier_button_->hide();
  connect(likelier_button_, &QPushButton::clicked, this, &App::read_likelier);
  status_row->addWidget(likelier_button_);
  // The row is as high as the button from the start, so that the boxes
  // keep their height when it comes.
  status_row->addStrut(likelier_button_->sizeHint().height());
  column->addLayout(status_row);
  // Under it, a line of its own for what stands at the caret.
  caret_line_ = new StatusLabel(frame);
  caret_line_->setObjectName(QStringLiteral("caret_line"));
  caret_line_->setAccessibleName(QStringLiteral("Caret"));
  column->addWidget(caret_line_);

  add_convert_shortcut(text_box_, this, &App::convert_text);
  add_convert_shortcut(hex_box_, this, &App::convert_hex);
  add_convert_selection(text_box_, this);
  add_convert_selection(hex_box_, this);
  add_copy_hex_as(this, hex_box_, copy_hex_button);
  add_culprit_walk(this, text_box_);
  link_ = new BoxLink(text_box_, hex_box_);
  // The line itself is the receiver: the boxes lose the focus while the
  // window is taken down, when the window is no longer there to ask.
  connect(link_, &BoxLink::caret_changed, caret_line_,
          [line = caret_line_](const CaretFacts& facts) {
            status::show_line(line, status::describe_caret(facts),
                              QStringLiteral("Caret"));
          });
}

void App::withdraw_offer() {
  if (!offer_) return;
  offer_.reset();
  // Hidden before the focus could be lost with it.
  if (likelier_button_->hasFocus()) focusNextChild();
  likelier_button_->hide();
}

void App::report(const status::Action& action, const QString& button) {
  // The offer of another reading lasts until the next action.
  withdraw_offer();
  status::show_line(status_line_, status::describe(action),
                    QStringLiteral("Status"));
  status_line_->setAccessibleDescription(QStringLiteral("After ") + button);
}

void App::convert_text() { encode(text_box_->content(), std::nullopt); }

void App::convert_hex() {
  decode({hex_box_->content(), std::nullopt, false, false}, kConvertHexLabel);
}

void App::convert_selection(TextBox* box) {
  const auto [begin, end] = selected_content(box);
  if (begin == end) return;
  const UnitDocument units = box->units();
  const QString part = box->content_between(
      units.position_of_unit(static_cast<qsizetype>(begin)),
      units.position_of_unit(static_cast<qsizetype>(end)));
  if (box == text_box_) {
    encode(part, begin);
  } else {
    decode({part, begin, true, false}, kConvertSelectionLabel);
  }
}

void App::read_likelier() {
  if (!offer_) return;
  const Offer offer = *offer_;
  const LikelierReading& likelier = offer.reading;
  const Choices before = choices_;
  Choices after = before;
  const auto index_of = [](const QComboBox* choice, int value) {
    return choice->findData(QVariant::fromValue(value));
  };
  if (likelier.shape == Shape::plain) {
    after.read_as = index_of(read_as_, read_as_data(likelier));
    if (likelier.every_digit)
      after.written_as = index_of(written_as_, static_cast<int>(Shape::plain));
  } else {
    after.written_as = index_of(written_as_, static_cast<int>(likelier.shape));
    // Units and code points are UTF-16BE whatever Read as says; bytes keep
    // Automatic where the cascade reads them as the offer did.
    if (likelier.encoding != Encoding::utf16be &&
        !cascade_reads_as(offer.hex, likelier.shape, likelier.encoding)) {
      after.read_as = index_of(read_as_, static_cast<int>(likelier.encoding));
    }
  }
  choose(after);
  // A byte-order mark taken as one is left out: the reading starts after
  // its last digit.
  qsizetype skip = 0;
  for (std::size_t digits = 0; digits < 2 * likelier.mark_bytes; ++skip) {
    if (is_hex_digit(offer.hex[skip].unicode())) ++digits;
  }
  const std::optional<std::size_t> from =
      likelier.mark_bytes == 0
          ? offer.from
          : std::optional<std::size_t>(offer.from.value_or(0) +
                                       static_cast<std::size_t>(skip));
  decode({offer.hex.mid(skip), from, offer.from.has_value(),
          likelier.mark_bytes != 0},
         likelier.button, choices_note(before));
}

App::Choices App::current_choices() const {
  return {read_as_->currentIndex(), written_as_->currentIndex()};
}

void App::choose(const Choices& choices) {
  read_as_->setCurrentIndex(choices.read_as);
  written_as_->setCurrentIndex(choices.written_as);
  choice_pending_ = false;
}

QVariant App::choices_note(const Choices& before) const {
  return QVariantList{before.read_as, before.written_as, choices_.read_as,
                      choices_.written_as};
}

void App::restore_reading(bool undone, const QVariant& note) {
  const QVariantList choices = note.toList();
  if (choices.size() != 4) return;
  const qsizetype at = undone ? 0 : 2;
  choose({choices[at].toInt(), choices[at + 1].toInt()});
}

void App::choice_changed(const QString& label) {
  if (!last_read_) return;
  const HexPart last = *last_read_;
  QString now;
  if (last.from) {
    const UnitDocument units = hex_box_->units();
    const auto from = static_cast<qsizetype>(*last.from);
    now = hex_box_->content_between(
        units.position_of_unit(from),
        units.position_of_unit(from + last.hex.size()));
  } else {
    now = hex_box_->content();
  }
  // Once the Hex box holds something else, the choice waits for the next
  // conversion.
  if (now != last.hex) return;
  // Walking the list with the arrow keys reads at every step: a paste that
  // does not fit a step is said in the status line, with no box to close.
  decode(last, label, choices_note(choices_before_), false);
}

void App::encode(const QString& text, std::optional<std::size_t> from) {
  const bool selection = from.has_value();
  const QString& label = selection ? kConvertSelectionLabel : kConvertTextLabel;
  std::optional<status::Encoded> encoded;
  std::optional<DigitLink> made_link;
  const std::optional<QString> failure =
      convert_into(text, hex_box_, label, {}, [&](std::u16string_view units) {
        std::u16string hex;
        try {
          hex = text_to_utf16be_hex(units);
        } catch (const UnpairedSurrogate& unpaired) {
          // Positions count from the start of the box, not of the part.
          throw unpaired.counted_from(from.value_or(0));
        }
        made_link = DigitLink::encoded(units.size());
        const sms::SmsCost cost = sms::sms_cost(units);
        encoded = status::Encoded{characters_in(text),
                                  static_cast<qsizetype>(hex.size()),
                                  selection,
                                  text.size(),
                                  status::sms_parts(text),
                                  to_qstring(sms::cost_sentence(cost)),
                                  cost.fits_gsm7};
        return hex;
      });
  if (failure) {
    report(status::Refused{status::Box::hex}, label);
    show_box(this, QMessageBox::Critical, QStringLiteral("Error"), *failure);
    return;
  }
  report(*encoded, label);
  link_->set(std::move(*made_link), false, from.value_or(0));
}

void App::decode(const HexPart& part, const QString& label,
                 const QVariant& note, bool boxed) {
  last_read_ = part;
  HexChoices choices;
  if (const int read_as = read_as_->currentData().toInt();
      read_as >= kSmsReadings) {
    choices.sms = static_cast<sms::SmsKind>(read_as - kSmsReadings);
  } else {
    choices.encoding = static_cast<Encoding>(read_as);
  }
  choices.shape = static_cast<Shape>(written_as_->currentData().toInt());
  std::optional<HexReading> reading;
  const std::optional<QString> failure = convert_into(
      part.hex, text_box_, label, note, [&](std::u16string_view units) {
        reading = read_hex(units, choices, part.selection, part.mark_taken);
        if (!reading->failure.isEmpty())
          throw CodecError(reading->failure.toStdString());
        return std::move(reading->text);
      });
  // A text that could not be read is said as the core said it; one that
  // could not be shown is refused like any failure.
  status::Action outcome =
      reading ? reading->outcome : status::Refused{status::Box::text};
  if (failure && reading && reading->failure.isEmpty())
    outcome = status::Refused{status::Box::text};
  // With no box to give the reason, the status line gives it.
  if (failure && !boxed && std::holds_alternative<status::Refused>(outcome))
    outcome = status::Unreadable{*failure};
  report(outcome, label);
  if (reading && reading->likelier &&
      (!failure || !reading->failure.isEmpty())) {
    offer_ = Offer{*reading->likelier, part.hex, part.from};
    likelier_button_->setText(reading->likelier->button);
    likelier_button_->show();
  }
  const std::size_t base = part.from.value_or(0);
  if (!failure && reading && reading->link) {
    if (choices.sms) {
      std::vector<DigitLink::Span> unit_digits(reading->unit_digits.size());
      std::transform(reading->unit_digits.begin(), reading->unit_digits.end(),
                     unit_digits.begin(), [](sms::Span span) {
                       return DigitLink::Span{span.begin, span.end};
                     });
      std::vector<BoxLink::Field> fields;
      for (const sms::SmsMessage& message : reading->messages) {
        for (const sms::Field& field : message.fields) {
          // "+CMGR:" names itself with its colon.
          QString name = QString::fromStdString(field.name);
          if (name.endsWith(u':')) name.chop(1);
          fields.push_back({{field.digits.begin, field.digits.end},
                            name + QStringLiteral(": ") +
                                QString::fromStdString(field.meaning)});
        }
      }
      link_->set_units(std::move(unit_digits), base,
                       static_cast<std::size_t>(part.hex.size()),
                       std::move(fields), std::move(reading->shaped));
    } else if (reading->shaped) {
      link_->set_shaped(std::move(*reading->link), std::move(*reading->shaped),
                        base);
    } else {
      link_->set(std::move(*reading->link), true, base);
    }
  }
  if (reading && reading->unreadable) {
    // Shows where: the units that could not be read, selected.
    hex_box_->select_units(
        static_cast<qsizetype>(base + reading->unreadable->begin),
        static_cast<qsizetype>(base + reading->unreadable->end));
  }
  if (!failure && reading && !reading->messages.empty()) {
    pdu_panel_->show_fields(reading->messages, base);
  } else {
    pdu_panel_->clear();
  }
  if (failure && boxed)
    show_box(this, QMessageBox::Critical, QStringLiteral("Error"), *failure);
}

void App::copy(TextBox* box) {
  const QString content = box->content();
  const status::Box which =
      box == text_box_ ? status::Box::text : status::Box::hex;
  put_on_clipboard(content, status::Copied{which, characters_in(content), {}},
                   QStringLiteral("Copy ") + short_name(which));
}

void App::refuse(const status::Action& action, const QString& button,
                 const QString& message) {
  report(action, button);
  show_box(this, QMessageBox::Critical, QStringLiteral("Error"), message);
}

void App::put_on_clipboard(const QString& content, const status::Action& action,
                           const QString& button) {
  report(action, button);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(content);
  // Let the clipboard change take effect before the modal box opens.
  QCoreApplication::processEvents();
  show_box(this, QMessageBox::Information, QStringLiteral("Copied"),
           QStringLiteral("Copied to clipboard."));
}

// A replacement like a conversion's, so Ctrl+Z brings the text back; an
// empty box stays as it is, with no undo step that changes nothing.
void App::clear(TextBox* box) {
  const status::Box which =
      box == text_box_ ? status::Box::text : status::Box::hex;
  const QString label = QStringLiteral("Clear ") + short_name(which);
  const qsizetype characters = characters_in(box->content());
  report(status::Cleared{which, characters}, label);
  if (characters > 0) box->set_content({}, label);
}

}  // namespace tavrolin
