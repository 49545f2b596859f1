#include "app/window/pdu_panel.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <string>

namespace tavrolin {
namespace {

// Where a row's digits begin and end in the Hex box.
constexpr int kBeginRole = Qt::UserRole;
constexpr int kEndRole = Qt::UserRole + 1;

// Wide enough for an address or a timestamp; the user data, which can run
// to hundreds of digits, is elided and shown whole in its tooltip.
constexpr int kDigitsColumnWidth = 280;

enum Column { kField = 0, kDigits = 1, kMeaning = 2 };

QString text_of(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

QString type_name(sms::MessageType type) {
  switch (type) {
    case sms::MessageType::deliver:
      return QStringLiteral("SMS-DELIVER");
    case sms::MessageType::submit:
      return QStringLiteral("SMS-SUBMIT");
    case sms::MessageType::status_report:
      return QStringLiteral("SMS-STATUS-REPORT");
  }
  return {};
}

QTreeWidgetItem* row(const QStringList& columns, sms::Span digits,
                     std::size_t hex_offset) {
  auto* item = new QTreeWidgetItem(columns);
  item->setData(kField, kBeginRole,
                QVariant::fromValue(hex_offset + digits.begin));
  item->setData(kField, kEndRole, QVariant::fromValue(hex_offset + digits.end));
  for (int column = kField; column <= kMeaning; ++column)
    item->setToolTip(column, item->text(column));
  return item;
}

}  // namespace

PduPanel::PduPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdu_panel"));
  auto* layout = new QVBoxLayout(this);
  // Apart from the status line under it, as the button row is.
  layout->setContentsMargins(0, 0, 0, 8);
  fields_ = new QTreeWidget(this);
  fields_->setObjectName(QStringLiteral("pdu_fields"));
  fields_->setAccessibleName(QStringLiteral("PDU fields"));
  fields_->setAccessibleDescription(
      QStringLiteral("The fields of the PDU last read from the Hex box; a "
                     "row selects its digits there"));
  fields_->setColumnCount(3);
  fields_->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Digits"),
                            QStringLiteral("Meaning")});
  fields_->setRootIsDecorated(false);
  fields_->setItemsExpandable(false);
  fields_->setUniformRowHeights(true);
  fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fields_->setSelectionMode(QAbstractItemView::SingleSelection);
  fields_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fields_->setTextElideMode(Qt::ElideMiddle);
  // Long digits are elided rather than scrolled sideways: a sideways bar
  // would take one of the few rows.
  fields_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fields_->header()->setStretchLastSection(true);
  layout->addWidget(fields_);
  setFocusProxy(fields_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(fields_, &QTreeWidget::itemSelectionChanged, this,
          &PduPanel::row_chosen);
  hide();
}

void PduPanel::show_fields(const std::vector<sms::SmsMessage>& messages,
                           std::size_t hex_offset) {
  // Filling it chooses no row: the Hex box keeps its selection.
  const QSignalBlocker quiet(fields_);
  fields_->clear();
  QList<QTreeWidgetItem*> rows;
  QList<QTreeWidgetItem*> headings;
  const bool several = messages.size() > 1;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const sms::SmsMessage& message = messages[i];
    if (several) {
      QString heading = QStringLiteral("PDU %1 of %2: %3")
                            .arg(static_cast<qulonglong>(i + 1))
                            .arg(static_cast<qulonglong>(messages.size()))
                            .arg(type_name(message.type));
      if (!message.address.empty())
        heading += QStringLiteral(", ") + text_of(message.address);
      headings << row({heading}, message.digits, hex_offset);
      rows << headings.back();
    }
    for (const sms::Field& field : message.fields) {
      rows << row(
          {text_of(field.name), text_of(field.typed), text_of(field.meaning)},
          field.digits, hex_offset);
    }
  }
  fields_->addTopLevelItems(rows);
  // A heading runs across the row, so that it reads as one.
  for (QTreeWidgetItem* heading : headings)
    heading->setFirstColumnSpanned(true);
  fields_->resizeColumnToContents(kField);
  fields_->resizeColumnToContents(kDigits);
  if (fields_->columnWidth(kDigits) > kDigitsColumnWidth)
    fields_->setColumnWidth(kDigits, kDigitsColumnWidth);
  fields_->scrollToTop();
  fit_height();
  show();
}

void PduPanel::clear() {
  const QSignalBlocker quiet(fields_);
  fields_->clear();
  hide();
}

void PduPanel::fit_height() {
  const int rows = std::max(fields_->topLevelItemCount(), 1);
  const int height = fields_->header()->sizeHint().height() +
                     2 * fields_->frameWidth() +
                     std::min(rows, kRowsShown) * fields_->sizeHintForRow(0);
  fields_->setFixedHeight(height);
}

void PduPanel::row_chosen() {
  const QList<QTreeWidgetItem*> chosen = fields_->selectedItems();
  if (chosen.isEmpty()) return;
  const QTreeWidgetItem* item = chosen.front();
  emit field_selected(item->data(kField, kBeginRole).value<std::size_t>(),
                      item->data(kField, kEndRole).value<std::size_t>());
}

}  // namespace tavrolin
