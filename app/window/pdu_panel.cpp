#include "app/window/pdu_panel.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QList>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTreeView>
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

// One row of the table: `columns` from the first on, the span of its
// digits kept in the first.
QList<QStandardItem*> row(const QStringList& columns, sms::Span digits,
                          std::size_t hex_offset) {
  QList<QStandardItem*> items;
  for (const QString& text : columns) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setToolTip(text);
    items << item;
  }
  items.front()->setData(QVariant::fromValue(hex_offset + digits.begin),
                         kBeginRole);
  items.front()->setData(QVariant::fromValue(hex_offset + digits.end),
                         kEndRole);
  return items;
}

}  // namespace

PduPanel::PduPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pdu_panel"));
  auto* layout = new QVBoxLayout(this);
  // Apart from the status line under it, as the button row is.
  layout->setContentsMargins(0, 0, 0, 8);
  model_ = new QStandardItemModel(0, 3, this);
  model_->setHorizontalHeaderLabels({QStringLiteral("Field"),
                                     QStringLiteral("Digits"),
                                     QStringLiteral("Meaning")});
  fields_ = new QTreeView(this);
  fields_->setModel(model_);
  fields_->setObjectName(QStringLiteral("pdu_fields"));
  fields_->setAccessibleName(QStringLiteral("PDU fields"));
  fields_->setAccessibleDescription(
      QStringLiteral("The fields of the PDU last read from the Hex box; a "
                     "row selects its digits there"));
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
  connect(fields_->selectionModel(), &QItemSelectionModel::selectionChanged,
          this, &PduPanel::row_chosen);
  hide();
}

void PduPanel::show_fields(const std::vector<sms::SmsMessage>& messages,
                           std::size_t hex_offset) {
  // Filling it chooses no row: the Hex box keeps its selection.
  const QSignalBlocker quiet(fields_->selectionModel());
  model_->removeRows(0, model_->rowCount());
  QList<int> headings;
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
      headings << model_->rowCount();
      model_->appendRow(row({heading}, message.digits, hex_offset));
    }
    for (const sms::Field& field : message.fields) {
      model_->appendRow(row(
          {text_of(field.name), text_of(field.typed), text_of(field.meaning)},
          field.digits, hex_offset));
    }
  }
  // A heading runs across the row, so that it reads as one.
  for (const int heading : headings)
    fields_->setFirstColumnSpanned(heading, QModelIndex(), true);
  fields_->resizeColumnToContents(kField);
  fields_->resizeColumnToContents(kDigits);
  if (fields_->columnWidth(kDigits) > kDigitsColumnWidth)
    fields_->setColumnWidth(kDigits, kDigitsColumnWidth);
  fields_->scrollToTop();
  fit_height();
  show();
}

void PduPanel::clear() {
  const QSignalBlocker quiet(fields_->selectionModel());
  model_->removeRows(0, model_->rowCount());
  hide();
}

void PduPanel::fit_height() {
  const int rows = std::max(model_->rowCount(), 1);
  const int height = fields_->header()->sizeHint().height() +
                     2 * fields_->frameWidth() +
                     std::min(rows, kRowsShown) * fields_->sizeHintForRow(0);
  fields_->setFixedHeight(height);
}

void PduPanel::row_chosen() {
  const QModelIndexList chosen = fields_->selectionModel()->selectedRows();
  if (chosen.isEmpty()) return;
  const QModelIndex first = chosen.front();
  emit field_selected(first.data(kBeginRole).value<std::size_t>(),
                      first.data(kEndRole).value<std::size_t>());
}

}  // namespace tavrolin
