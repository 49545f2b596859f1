// The fields of the SMS PDUs the Hex box was last read as: one row a field,
// its name, its digits and what they mean, read-only. Choosing a row tells
// the window which units of the Hex box wrote that field.
#pragma once

#include <QWidget>
#include <cstddef>
#include <vector>

#include "sms/sms.h"

class QStandardItemModel;
class QTreeView;

namespace tavrolin {

class PduPanel : public QWidget {
  Q_OBJECT

 public:
  // The rows it shows at most; more scroll, so the boxes above keep room.
  static constexpr int kRowsShown = 6;

  explicit PduPanel(QWidget* parent = nullptr);

  // Shows the fields of `messages`, whose digits count from content unit
  // `hex_offset` of the Hex box (where a converted selection began). Several
  // messages (a listing) each get a heading row, which stands for the whole
  // PDU.
  void show_fields(const std::vector<sms::SmsMessage>& messages,
                   std::size_t hex_offset);
  // Empties and hides it: it speaks only of what was last read.
  void clear();

  // The table itself ("pdu_fields"): columns Field, Digits and Meaning,
  // one row a field, its first column holding the span of its digits.
  [[nodiscard]] QTreeView* fields() const { return fields_; }

 signals:
  // The row chosen: Hex box content units [begin, end) of its digits.
  void field_selected(std::size_t begin, std::size_t end);

 private:
  QStandardItemModel* model_ = nullptr;
  QTreeView* fields_ = nullptr;
  void fit_height();
  void row_chosen();
};

}  // namespace tavrolin
