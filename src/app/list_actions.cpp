#include "app/list_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

#include "app/run_status.h"
#include "export/answer_export.h"
#include "harvest/check_hidden_answers.h"
#include "hide/hide_pacing.h"
#include "platform/qt/answer_list_view.h"
#include "platform/qt/gbk_qstring.h"
#include "platform/qt/qt_window_services.h"
#include "platform/save_file_chooser.h"
#include "platform/threads.h"
#include "run/run_control.h"
#include "selection/keyword_checks.h"
#include "selection/selection.h"
#include "text/fixed_texts.h"

namespace {

QString ChooseSaveFile(QWidget* parent, const QString& suggested, const QString& title) {
  if (const SaveFileChooser chooser = CurrentSaveFileChooser()) {
    return QString::fromStdString(chooser(parent, suggested.toStdString(), title.toStdString()));
  }
  return QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
}

struct PaceChoice {
  const char* caption;
  const char* name;
  HidePacing pacing;
};

const PaceChoice kPaceChoices[] = {
    {"不间隔", "paceNone", {HidePacing::Mode::None, std::chrono::milliseconds(0)}},
    {"1 秒", "pace1s", {HidePacing::Mode::Fixed, std::chrono::milliseconds(1000)}},
    {"3 秒", "pace3s", {HidePacing::Mode::Fixed, std::chrono::milliseconds(3000)}},
    {"10 秒", "pace10s", {HidePacing::Mode::Fixed, std::chrono::milliseconds(10000)}},
    {"自动放慢", "paceAutoSlow", {HidePacing::Mode::AutoSlow, std::chrono::milliseconds(0)}},
};

bool SamePacing(const HidePacing& a, const HidePacing& b) {
  return a.mode == b.mode && (a.mode != HidePacing::Mode::Fixed || a.interval == b.interval);
}

QAction* AddAction(QMenu* menu, const QString& caption, const char* name, const QKeySequence& shortcut = {}) {
  auto* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setShortcutVisibleInContextMenu(true);
  }
  return action;
}

// The keywords as typed in the box, before the window services turn them into
// GBK: a character GBK lacks is still there to be named.
std::string TypedKeywordText(QtWindowServices& services) {
  const auto* box = qobject_cast<QLineEdit*>(services.Widget(Control::编辑框关键字));
  return box ? box->text().toStdString() : std::string();
}

// Why the keywords cannot be used at all, for the status line; empty when they
// can. In GBK such a character becomes "?", which nearly every question holds.
QString RefusalOf(const std::string& typed, const QString& whatNotDone) {
  const auto lacking = FindKeywordGbkLacks(typed);
  if (!lacking) return {};
  return QStringLiteral("关键字「%1」中的「%2」无法用 GBK 表示, 网站的标题里不会有它: %3")
      .arg(QString::fromStdString(lacking->keyword), QString::fromStdString(lacking->character), whatNotDone);
}

// What the status line adds about how the keywords are spelt: each keyword
// with a blank at either end (the blank is looked for too, so "Python, Excel"
// finds " Excel" only), and a full-width comma, which a person may well have
// meant as a separator.
QString SpellingHints(const std::string& typed) {
  // A few by name; a paste of thousands would only be cut off by the line's end.
  constexpr size_t kNamed = 5;
  QString hints;
  const std::vector<std::string> spaced = KeywordsWithOuterBlanks(typed);
  if (!spaced.empty()) {
    hints += QStringLiteral("; 关键字");
    for (size_t i = 0; i < spaced.size() && i < kNamed; ++i) {
      hints += QStringLiteral("「%1」").arg(QString::fromStdString(spaced[i]));
    }
    if (spaced.size() > kNamed) hints += QStringLiteral("等 %1 个").arg(spaced.size());
    hints += QStringLiteral("前后有空格");
  }
  if (HoldsFullWidthComma(typed)) hints += QStringLiteral("; 注意: 只有英文逗号 \",\" 分隔关键字");
  // A comma at the start or two in a row make an empty keyword, which every title holds.
  const std::vector<std::string> keywords = TypedKeywords(typed);
  if (std::any_of(keywords.begin(), keywords.end(), [](const std::string& k) { return k.empty(); })) {
    hints += QStringLiteral("; 注意: 有空的关键字 (多余的逗号), 每个标题都含有它");
  }
  return hints;
}

}  // namespace

ListActions::ListActions(QtWindowServices& services, AnswerListView* list, RunStatus* status, QWidget* window)
    : QObject(window), services_(services), list_(list), status_(status), window_(window), menu_(new QMenu(list)) {
  menu_->setObjectName(QStringLiteral("listMenu"));

  QAction* tickFailed = AddAction(menu_, QStringLiteral("只勾选失败的行"), "tickOnlyFailedRows");
  QAction* untickHidden =
      AddAction(menu_, QStringLiteral("取消勾选已隐藏的行"), "untickHiddenRows", QKeySequence(Qt::CTRL | Qt::Key_R));
  QAction* untickByKeyword = AddAction(menu_, QStringLiteral("按关键字取消勾选"), "untickByKeyword");
  menu_->addSeparator();
  QAction* exportList = AddAction(menu_, QStringLiteral("导出列表…"), "exportList", QKeySequence::Save);
  QAction* copy = AddAction(menu_, QStringLiteral("复制"), "copyRow", QKeySequence::Copy);
  QAction* copyFailure = AddAction(menu_, QStringLiteral("复制失败详情"), "copyFailureDetails");
  menu_->addSeparator();
  QAction* check = AddAction(menu_, QStringLiteral("核对是否已隐藏"), "checkHidden");

  QMenu* pacing = menu_->addMenu(QStringLiteral("请求间隔"));
  pacing->setObjectName(QStringLiteral("paceMenu"));
  auto* paceGroup = new QActionGroup(pacing);
  paceGroup->setExclusive(true);
  const HidePacing current = CurrentHidePacing();
  for (const PaceChoice& choice : kPaceChoices) {
    QAction* action = AddAction(pacing, QString::fromUtf8(choice.caption), choice.name);
    action->setCheckable(true);
    action->setChecked(SamePacing(choice.pacing, current));
    paceGroup->addAction(action);
    connect(action, &QAction::triggered, this, [this, choice] {
      SetHidePacing(choice.pacing);
      status_->ShowNotice(QStringLiteral("隐藏请求的间隔: %1").arg(QString::fromUtf8(choice.caption)) +
                          (RunActive() ? QStringLiteral(" (下次隐藏起)") : QString()));
    });
  }

  // Ctrl+R and Ctrl+S anywhere in the window; Ctrl+C on the list only, so
  // that the keyword box keeps its own copy.
  for (QAction* action : {untickHidden, exportList}) {
    action->setShortcutContext(Qt::WindowShortcut);
    window_->addAction(action);
  }
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  list_->addAction(copy);

  connect(tickFailed, &QAction::triggered, this, &ListActions::TickOnlyFailed);
  connect(untickHidden, &QAction::triggered, this, &ListActions::UntickHidden);
  connect(untickByKeyword, &QAction::triggered, this, &ListActions::UntickByKeyword);
  connect(exportList, &QAction::triggered, this, &ListActions::Export);
  connect(copy, &QAction::triggered, this, &ListActions::CopyHighlightedRow);
  connect(copyFailure, &QAction::triggered, this, &ListActions::CopyFailureDetails);
  connect(check, &QAction::triggered, this, &ListActions::CheckHidden);

  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { menu_->popup(list_->viewport()->mapToGlobal(at)); });
}

void ListActions::TickOnlyFailed() {
  int ticked = 0;
  {
    auto held = services_.HoldRows();
    ticked = TickOnlyFailedRows();
  }
  status_->ShowNotice(QStringLiteral("已勾选 %1 条隐藏失败的行").arg(ticked));
}

void ListActions::UntickHidden() {
  int ticked = 0;
  {
    auto held = services_.HoldRows();
    ticked = UntickHiddenRows();
  }
  // Rows that the running hide has yet to reach are still ticked, and those it
  // hides from now on stay ticked: the count holds only for a list at rest.
  status_->ShowNotice(RunActive() ? QStringLiteral("已取消勾选已隐藏的行; 隐藏仍在进行, 结束后请再按 Ctrl+R")
                                  : QStringLiteral("已取消勾选已隐藏的行, 下次隐藏将发送 %1 条").arg(ticked));
}

void ListActions::TickByKeyword() {
  KeywordTicking(true);
}

void ListActions::UntickByKeyword() {
  KeywordTicking(false);
}

void ListActions::KeywordTicking(bool tick) {
  const QString nothing = tick ? QStringLiteral("没有勾选任何行") : QStringLiteral("没有取消勾选任何行");
  const std::string typed = TypedKeywordText(services_);
  if (const QString refusal = RefusalOf(typed, nothing); !refusal.isEmpty()) {
    status_->ShowNotice(refusal);
    return;
  }
  KeywordTicks result;
  Text keywordText;
  {
    auto held = services_.HoldRows();
    keywordText = services_.GetEditText(Control::编辑框关键字);
    result = tick ? SelectByKeyword() : ::UntickByKeyword();
  }
  if (keywordText.empty()) {
    status_->ShowNotice(QStringLiteral("关键字框是空的, ") + nothing);
    return;
  }
  const QString hint = SpellingHints(typed);
  QString notice =
      (tick ? QStringLiteral("关键字勾选了 %1 行") : QStringLiteral("按关键字取消勾选了 %1 行")).arg(result.changed);
  if (result.matched == 0 && hint.isEmpty()) {
    notice += QStringLiteral(", 没有标题含这些关键字");
  } else if (tick && result.matched != result.changed) {
    notice += QStringLiteral(" (标题含关键字的共 %1 行, 其余已勾选)").arg(result.matched);
  }
  status_->ShowNotice(notice + hint);
}

void ListActions::Export() {
  // A file that looks whole would be taken for the whole list.
  const QString gap = status_->ListGap();
  const QString title =
      gap.isEmpty() ? QStringLiteral("导出列表") : QStringLiteral("导出列表 - 注意, 这不是全部回答: ") + gap;
  const QString path = ChooseSaveFile(window_, SuggestedExportPath(), title);
  if (path.isEmpty()) return;

  std::vector<ExportRow> rows;
  {
    // The rows as they are at this moment: a run may be changing them.
    auto held = services_.HoldRows();
    const auto& store = list_->Rows()->Store();
    rows.reserve(static_cast<size_t>(store->RowCount()));
    const int count = store->RowCount();
    for (int row = 0; row < count; ++row) {
      ExportRow out;
      for (int column = 0; column < RowStore::kColumns; ++column) {
        out.cells[static_cast<size_t>(column)] = store->CellText(row, column);
      }
      out.ticked = store->RowCheck(row) == 1;
      out.failureReason = status_->FailureDetails(row);
      rows.push_back(std::move(out));
    }
  }
  const std::string error = WriteFileWhole(QFile::encodeName(path).toStdString(), AnswerListCsv(rows));
  if (error.empty()) {
    status_->ShowNotice(QStringLiteral("已导出 %1 行到 %2").arg(rows.size()).arg(QDir::toNativeSeparators(path)));
  } else {
    status_->ShowNotice(QStringLiteral("导出失败, 未写入任何文件: %1").arg(QString::fromUtf8(error.c_str())));
  }
}

int ListActions::HighlightedRow() const {
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void ListActions::CopyHighlightedRow() {
  const int row = HighlightedRow();
  if (row < 0) return;
  const auto& store = list_->Rows()->Store();
  QStringList cells;
  for (int column = 0; column < RowStore::kColumns; ++column) {
    QString cell = FromGbk(store->CellText(row, column));
    // A tab or line break inside a cell would split it in a spreadsheet.
    cell.replace(QChar('\t'), QChar(' ')).replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
    cells << cell;
  }
  QGuiApplication::clipboard()->setText(cells.join(QChar('\t')));
  status_->ShowNotice(QStringLiteral("已复制第 %1 行").arg(row + 1));
}

void ListActions::CopyFailureDetails() {
  const int row = HighlightedRow();
  if (row < 0) {
    status_->ShowNotice(QStringLiteral("先选中一行失败的回答"));
    return;
  }
  const Text details = status_->FailureDetails(row);
  if (details.empty()) {
    status_->ShowNotice(QStringLiteral("第 %1 行没有失败详情").arg(row + 1));
    return;
  }
  QGuiApplication::clipboard()->setText(FromGbk(details));
  status_->ShowNotice(QStringLiteral("已复制第 %1 行的失败详情").arg(row + 1));
}

void ListActions::CheckHidden() {
  if (!TryBeginRun(RunKind::Check)) {
    status_->ShowNotice(QStringLiteral("正在获取或隐藏, 结束后再核对"));
    return;
  }
  if (!StartThread(
          [](int) {
            CheckHiddenAnswers();
            EndRun();
          },
          0)) {
    EndRun();
  }
}

void ListActions::SetSaveFileChooser(SaveFileChooser chooser) {
  if (!chooser) {
    ::SetSaveFileChooser(nullptr);
    return;
  }
  ::SetSaveFileChooser([chooser = std::move(chooser)](void* parent, const std::string& path, const std::string& title) {
    return chooser(static_cast<QWidget*>(parent), QString::fromStdString(path), QString::fromStdString(title))
        .toStdString();
  });
}

QString ListActions::SuggestedExportPath() {
  // A documents folder that is named but was never made would leave the
  // dialog in the working directory: the home folder then.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString name =
      QStringLiteral("回答记录-%1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
  return QDir(folder).filePath(name);
}
