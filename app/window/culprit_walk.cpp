/*
 * Lets the writer step, one selection at a time, through the Text box's characters that
 * sms::next_culprit reports. add_culprit_walk makes a forward and a backward action, and each one
 * calls App::select_culprit. That slot searches from the current selection, selects the character
 * it finds and reports the character and its position, or reports that none was found.
 */
#include "app/window/culprit_walk.h"

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <QTextCursor>
#include <optional>

#include "app/box/text_box.h"
#include "app/box/unit_document.h"
#include "app/box/utf16_bridge.h"
#include "app/window/app.h"
#include "app/window/status_line.h"
#include "codec/hex_codec.h"
#include "sms/sms.h"

namespace tavrolin {

void add_culprit_walk(App* app, TextBox* text_box) {
  for (const bool backward : {false, true}) {
    auto* action = new QAction(
        backward ? QStringLiteral("Previous Character Needing UCS-2")
                 : QStringLiteral("Next Character Needing UCS-2"),
        text_box);
    action->setObjectName(backward ? QStringLiteral("previous_culprit")
                                   : QStringLiteral("next_culprit"));
    action->setShortcut(backward ? QKeySequence(Qt::ShiftModifier | Qt::Key_F8)
                                 : QKeySequence(Qt::Key_F8));
    // Limits F8 and Shift+F8 to focus inside the Text box, so the keys do nothing while another
    // control has focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, app,
                     [app, backward] { app->select_culprit(backward); });
    text_box->addAction(action);
  }
}

// The slot beside the actions that run it: all of the walk in one place.
void App::select_culprit(bool backward) {
  TextBox* box = text_box();
  const QString content = box->content();
  const UnitDocument units = box->units();
  const QTextCursor cursor = box->textCursor();
  // On from the selection's end, back from its start: a character just
  // selected is not found again.
  const auto from = static_cast<std::size_t>(units.units_before(
      backward ? cursor.selectionStart() : cursor.selectionEnd()));
  const std::optional<std::size_t> found =
      sms::next_culprit(units_of(content), from, backward);
  const QString label = backward
                            ? QStringLiteral("Previous Character Needing UCS-2")
                            : QStringLiteral("Next Character Needing UCS-2");
  if (!found) {
    report(status::CulpritFound{}, label);
    return;
  }
  const auto begin = static_cast<qsizetype>(*found);
  // A high surrogate followed by another unit selects both units of the pair. For example, a found
  // unit 5 that is a high surrogate gives begin 5 and end 7, and mid then takes both units.
  const qsizetype end =
      begin +
      (content[begin].isHighSurrogate() && begin + 1 < content.size() ? 2 : 1);
  box->select_units(begin, end);
  status::CulpritFound facts;
  facts.character = content.mid(begin, end - begin);
  // One-based and counted in code points: every pair before begin counts once, so a culprit after
  // one emoji at unit 2 is character 2.
  facts.position =
      static_cast<qsizetype>(count_code_points(units_of(content.left(begin)))) +
      1;
  report(facts, label);
}

}  // namespace tavrolin
