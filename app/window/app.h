// The one main window: a Text box and a Hex box, each with a row of
// Convert, Copy and Clear buttons, and a status line under them.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "app/box/text_box.h"
#include "app/link/box_link.h"
#include "app/window/hex_reading.h"
#include "app/window/pdu_panel.h"
#include "app/window/status_line.h"

namespace tavrolin {

// The window's first size and its minimum on a screen whose free area
// (without panels) is `available`, in device-independent pixels: 880 x 560
// where that fits, else the free area; the minimum 800 x 520, or the free
// area where that is smaller, so that a small screen shows every control.
struct WindowSizes {
  QSize size;
  QSize minimum;
};
[[nodiscard]] WindowSizes window_sizes(QSize available);

// The program's window. Its slots read the boxes, hand the content to the
// conversion core and write the result back or report a failure in a modal
// box, and say what they did in the status line; the window itself holds no
// state beyond the content of its boxes and that line.
class App : public QWidget {
  Q_OBJECT

 public:
  explicit App(QWidget* parent = nullptr);
  // The boxes outlive the window's own part while it is taken down and
  // signal as they go; nothing of the window may hear them then.
  ~App() override;

  // The window's parts, made once by build_ui and owned by the window.
  // The Text box (upper) and the Hex box (lower).
  [[nodiscard]] TextBox* text_box() const { return text_box_; }
  [[nodiscard]] TextBox* hex_box() const { return hex_box_; }
  // One line of muted text under the buttons: what the last action did.
  [[nodiscard]] QLabel* status_line() const { return status_line_; }
  // How "Convert Hex → Text" reads the bytes: "Automatic" (the cascade)
  // or one encoding; each item's data is its Encoding. Automatic at every
  // start.
  [[nodiscard]] QComboBox* read_as() const { return read_as_; }
  // How the Hex box is written: "Automatic" (every hex digit counts, as
  // the cascade reads it) or one shape ("0x bytes", "hex dump", ...), whose
  // items alone are read; each item's data is its Shape. Automatic at every
  // start.
  [[nodiscard]] QComboBox* written_as() const { return written_as_; }
  // Under the Hex box's buttons after a reading as SMS PDU: the fields
  // read, a row selecting its digits in the Hex box. It goes with the next
  // other reading or a change of the Hex box.
  [[nodiscard]] PduPanel* pdu_panel() const { return pdu_panel_; }
  // Beside the status line while the last automatic reading has a plainly
  // likelier other one: reads the hex again in that encoding.
  [[nodiscard]] QPushButton* likelier_button() const {
    return likelier_button_;
  }
  // Under the status line: what stands at the caret of the focused box.
  [[nodiscard]] QLabel* caret_line() const { return caret_line_; }
  // Links the boxes after each conversion.
  [[nodiscard]] BoxLink* link() const { return link_; }

 public slots:
  // Replaces the Hex box with the UTF-16BE hex of the Text box; on a text
  // that has no UTF-16 form, shows the "Error" box and leaves the Hex box.
  void convert_text();

  // Replaces the Text box with the Hex box decoded as read_as says; on hex
  // that cannot be decoded, shows the "Error" box, leaves the Text box and,
  // for bytes the chosen encoding cannot read, selects their digits.
  void convert_hex();

  // Converts only the selection of `box` into the other box, as its
  // convert button would convert the whole; nothing for a selection that
  // holds no content unit. A selection edge inside a surrogate pair takes
  // in the whole pair.
  void convert_selection(TextBox* box);

  // Takes the likelier reading the status line offers: reads again what
  // the offer previewed, the whole Hex box or the part converted, in the
  // encoding or shape it names, and chooses them. Undo takes back both.
  void read_likelier();

  // Puts the content of `box` on the clipboard and confirms it.
  void copy(TextBox* box);

  // Puts the whole Text box on the clipboard as hex in `style` and
  // confirms it, leaving both boxes as they are; on a text the style cannot
  // write, shows the "Error" box and leaves the clipboard.
  void copy_hex_as(HexStyle style);

  // Selects the next character of the Text box (the previous one,
  // `backward`) that GSM 7-bit cannot write, going round, and says which.
  void select_culprit(bool backward);

  // Empties `box`.
  void clear(TextBox* box);

  // Sizes the window for a screen whose free area is `available`.
  void fit_to(QSize available);

 protected:
  // Ctrl+Tab and Ctrl+Shift+Tab that a control left (the buttons take
  // only a plain Tab) move the focus along the window.
  void keyPressEvent(QKeyEvent* event) override;
  // The same for the Read as choice, which would take them as a search.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Once framed by the window manager: the frame too fits the free area.
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void build_ui();
  TextBox* text_box_ = nullptr;
  TextBox* hex_box_ = nullptr;
  QLabel* status_line_ = nullptr;
  QComboBox* read_as_ = nullptr;
  QComboBox* written_as_ = nullptr;
  QPushButton* likelier_button_ = nullptr;
  QLabel* caret_line_ = nullptr;
  PduPanel* pdu_panel_ = nullptr;
  BoxLink* link_ = nullptr;
  // Shrinks the window, frame and all, into its screen's free area, once
  // it has a frame.
  void fit_frame_to_screen();
  bool fitted_frame_ = false;
  // What likelier_button offers: another reading of the hex that the
  // last reading read, starting at content unit `from` of the Hex box (a
  // selection converted) or at its start. It lasts until the next action
  // or a change of either box.
  struct Offer {
    LikelierReading reading;
    QString hex;
    std::optional<std::size_t> from;
  };
  std::optional<Offer> offer_;
  void withdraw_offer();
  // Encodes `text` into the Hex box, or decodes `hex` into the Text box;
  // `from` is the content unit where a converted selection began, if it
  // was one; `label` names the action for the status line and undo, and
  // `note` is what else it changed, for undo to take back.
  void encode(const QString& text, std::optional<std::size_t> from);
  // What a reading of the Hex box reads: `hex`, from its content unit
  // `from` when that is not the start; `selection`: only a selection of the
  // box; `mark_taken`: `hex` follows a byte-order mark taken as one (then
  // `from` is where it starts, even in a reading of the whole box).
  struct HexPart {
    QString hex;
    std::optional<std::size_t> from;
    bool selection = false;
    bool mark_taken = false;
  };
  // `boxed`: a failure is shown in the "Error" box too, not only in the
  // status line.
  void decode(const HexPart& part, const QString& label,
              const QVariant& note = {}, bool boxed = true);
  // What the last reading of the Hex box read, for a change of Read as or
  // Written as to read again while the Hex box still holds it.
  std::optional<HexPart> last_read_;
  // The two choices as they stand, and as they stood before the last
  // change of either, for the undo of a reading that a change made.
  struct Choices {
    int read_as = 0;
    int written_as = 0;
    friend bool operator==(const Choices&, const Choices&) = default;
  };
  Choices choices_;
  Choices choices_before_;
  // A choice changed since the user last picked one; a pick of the item
  // already chosen changes nothing.
  bool choice_pending_ = false;
  [[nodiscard]] Choices current_choices() const;
  // Puts both choices on `choices`, as the program, not the user.
  void choose(const Choices& choices);
  // The user changed Read as or Written as: reads the Hex box again with
  // the new choice when it still holds what was last read.
  void choice_changed(const QString& label);
  // The note a reading made after a change of the choices from `before`
  // carries, for undo and redo to put them back.
  [[nodiscard]] QVariant choices_note(const Choices& before) const;
  // Puts Read as and Written as on the choices an undo or redo of a
  // reading brings back.
  void restore_reading(bool undone, const QVariant& note);
  // Shows what the button labelled `button` did in the status line, for
  // the eye and for screen readers.
  void report(const status::Action& action, const QString& button);
  // Reports `action`, puts `content` on the clipboard and confirms it in
  // the "Copied" box.
  void put_on_clipboard(const QString& content, const status::Action& action,
                        const QString& button);
  // Reports `action` and shows `message` in the "Error" box.
  void refuse(const status::Action& action, const QString& button,
              const QString& message);
};

}  // namespace tavrolin
