/*
 * AnswerListModel shows a shared RowStore in a table view while other threads append and change
 * rows. Each store change calls ScheduleFlush, which starts a 50 ms single-shot timer on the
 * model's thread. Flush then takes the pending reset, appends and changes from the store and
 * reports them in one go, with shown_ counting the rows the view has been told of. Hand ticks come
 * in through setData, which changes the store and emits checkChangedByHand. AnswerListView sets up
 * the table, widens the ID column to fit its check box, and routes Space to setData.
 */
#include "platform/qt/answer_list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "platform/qt/gbk_qstring.h"
#include "text/fixed_texts.h"

AnswerListModel::AnswerListModel(QObject* parent) : QAbstractTableModel(parent) {
  batch_.setSingleShot(true);
  batch_.setInterval(50);
  connect(&batch_, &QTimer::timeout, this, &AnswerListModel::Flush);
  // The listener runs with the store's lock held, on whichever thread changed the store.
  store_->SetChangeListener([this] { ScheduleFlush(); });
}

AnswerListModel::~AnswerListModel() {
  // The store lives on for threads still using it; it must not call back here.
  store_->SetChangeListener(nullptr);
}

void AnswerListModel::ScheduleFlush() {
  // Called with the store's lock held, from any thread.
  if (flushAsked_) return;
  // Until Flush clears this flag, further changes ask for nothing more, so a burst of appends
  // costs one timer start.
  flushAsked_ = true;
  // The timer has to be started on the model's own thread, so the start is queued there instead of
  // made on the calling thread.
  QMetaObject::invokeMethod(
      this, [this] { batch_.start(); }, Qt::QueuedConnection);
}

int AnswerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

void AnswerListModel::Flush() {
  // Holding the store's lock means no change lands between taking the pending record and reading
  // the row count.
  std::lock_guard lock(store_->Mutex());
  // A direct call such as the one in CheckBoxRect stops the timer, so the same changes are not
  // delivered twice.
  batch_.stop();
  flushAsked_ = false;
  RowStore::Pending pending = store_->TakePending();
  // The view drops to zero rows first, and the insert below then shows all the store holds now:
  // three appends after a delete-all give a reset, then rows 0 to 2.
  if (pending.reset) {
    beginResetModel();
    shown_ = 0;
    endResetModel();
  }
  const int total = static_cast<int>(store_->Rows().size());
  if (total > shown_) {
    beginInsertRows({}, shown_, total - 1);
    shown_ = total;
    endInsertRows();
  }
  // Changes are skipped after a reset, since the insert already covers every row. Otherwise they
  // are clipped to shown rows: changedFirst 4 and changedLast 9 with shown_ 7 repaint rows 4 to 6
  // across all columns.
  if (!pending.reset && pending.changedFirst >= 0 && pending.changedFirst < shown_) {
    emit dataChanged(index(pending.changedFirst, 0), index(std::min(pending.changedLast, shown_ - 1), kColumns - 1));
  }
}

int AnswerListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant AnswerListModel::data(const QModelIndex& index, int role) const {
  // Rows beyond shown_ give nothing even when the store holds them, so data agrees with rowCount.
  if (!index.isValid() || !Shown(index.row()) || index.column() < 0 || index.column() >= kColumns) return {};
  std::lock_guard lock(store_->Mutex());
  const auto& rows = store_->Rows();
  // Rows deleted from another thread since the last batch read as empty.
  if (index.row() >= static_cast<int>(rows.size())) return {};
  const RowStore::Row& row = rows[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return FromGbk(row.cells[static_cast<size_t>(index.column())]);
    case Qt::CheckStateRole:
      if (index.column() == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
      if (!toolTips_) return {};
      // The provider runs while the rows' lock is held.
      QString tip = toolTips_(index.row(), index.column());
      return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
      return {};
  }
}

void AnswerListModel::SetToolTipProvider(std::function<QString(int, int)> provider) {
  toolTips_ = std::move(provider);
}

QVariant AnswerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return FromGbk(fixed::ColumnHeader(section));
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags AnswerListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool AnswerListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !Shown(index.row())) return false;
  // Only Qt::Checked ticks the row; PartiallyChecked counts as unticked.
  const bool checked = value.toInt() == Qt::Checked;
  {
    std::lock_guard lock(store_->Mutex());
    const int before = store_->RowCheck(index.row());
    if (before < 0) return false;
    // A row already in the asked state returns true without emitting anything, so no
    // checkChangedByHand fires when nothing changed.
    if ((before == 1) == checked) return true;
    store_->SetRowCheckByHand(index.row(), checked);
  }
  // The signals are emitted after the lock is released, so their slots can read the store.
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit checkChangedByHand(index.row());
  return true;
}

AnswerListView::AnswerListView(QWidget* parent) : QTableView(parent), model_(new AnswerListModel(this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setSortingEnabled(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setMouseTracking(false);
  setDragEnabled(false);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);

  verticalHeader()->hide();
  // Fixed row height: no per-row measuring, so long lists append quickly.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font's height plus 4 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setSortIndicatorShown(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setMinimumSectionSize(0);
  // The ID column holds the check box and up to five digits ("99999"); what
  // it needs beyond 50 pixels comes off the title, which elides anyway, so the
  // other columns stay where they are.
  int widths[AnswerListModel::kColumns] = {50, 200, 100, 100, 100};
  // If the measured width is 62, the widths become 62, 188, 100, 100, 100; a width under 50 leaves
  // them as they are.
  const int idWidth = std::max(widths[0], IdColumnWidth());
  widths[1] -= idWidth - widths[0];
  widths[0] = idWidth;
  for (int column = 0; column < AnswerListModel::kColumns; ++column) header->resizeSection(column, widths[column]);
}

int AnswerListView::IdColumnWidth() {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The option stands for a ticked item with the widest ID text, so the style measures the space
  // taken by its check box, margins and text.
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.checkState = Qt::Checked;
  option.text = QStringLiteral("99999");
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  // The grid line takes one pixel of the section.
  return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + 1;
}

QRect AnswerListView::CheckBoxRect(int row) {
  // The flush comes first, so a row just appended has a rectangle in the view.
  model_->Flush();
  QModelIndex cell = model_->index(row, 0);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(cell);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  // The option mirrors what is drawn for the row, so the style places the indicator where it
  // appears on screen.
  option.checkState = model_->RowCheck(row) == 1 ? Qt::Checked : Qt::Unchecked;
  option.index = cell;
  option.text = cell.data().toString();
  option.features |= QStyleOptionViewItem::HasDisplay;
  QStyle* s = style();
  return s->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void AnswerListView::keyPressEvent(QKeyEvent* event) {
  // Only Space without modifiers toggles the tick, through setData, so it counts as a change by
  // hand. The event is accepted even when no row is current, so the table never handles it.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    QModelIndex current = currentIndex();
    if (current.isValid()) {
      QModelIndex box = model_->index(current.row(), 0);
      model_->setData(box, model_->RowCheck(current.row()) == 1 ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}
