#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/row_store.h"
#include "text/gbk_text.h"

// The view's side of the rows. The view hears of appends and changes made from
// code in batches, a few dozen times a second: told of each one, it would
// repaint after every call (10,000 rows took 40 s that way).
class AnswerListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = RowStore::kColumns;

  explicit AnswerListModel(QObject* parent = nullptr);
  ~AnswerListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the view calls this: a tick changed here was changed by hand.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  const std::shared_ptr<RowStore>& Store() const { return store_; }
  int RowCheck(int row) const { return store_->RowCheck(row); }
  // Tells the view now of everything still waiting for the next batch (GUI thread).
  void Flush();
  // Where a cell's tooltip comes from (GUI thread, called with the rows held);
  // an empty text shows none.
  void SetToolTipProvider(std::function<QString(int row, int column)> provider);

 signals:
  void checkChangedByHand(int row);

 private:
  bool Shown(int row) const { return row >= 0 && row < shown_; }
  void ScheduleFlush();

  std::shared_ptr<RowStore> store_ = std::make_shared<RowStore>();
  // Rows the view knows of (GUI thread only); the rest arrive with the next batch.
  int shown_ = 0;
  // A batch is asked for and not yet delivered (under the store's lock).
  bool flushAsked_ = false;
  QTimer batch_;
  std::function<QString(int, int)> toolTips_;
};

// A report list with check boxes: full-row select, grid lines, one highlighted
// row at most, a clickable header that never sorts, no editing.
class AnswerListView : public QTableView {
  Q_OBJECT

 public:
  explicit AnswerListView(QWidget* parent = nullptr);

  AnswerListModel* Rows() const { return model_; }
  // Where the row's check box is drawn, in viewport coordinates.
  QRect CheckBoxRect(int row);
  // Wide enough for the check box and the ID "99999" without eliding.
  int IdColumnWidth();

 protected:
  // Space ticks the focused row whichever of its cells has the focus.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AnswerListModel* model_;
};
