/*
 * Tests the main window as built on QtWindowServices: its fixed size and centring, each control's
 * place and caption, the answer list's columns and flags, the group caption drawn at large counts,
 * header clicks, closing, hyperlinks and the selection handlers. Each test gets a fresh settings
 * scope, a local site config and a browser opener that only records addresses into `opened`, so
 * page-opening is checked by comparing that vector. Controls are reached by Control id through
 * services.Widget. Where rows are added through the services calls, tests call Rows()->Flush()
 * before reading the view's model directly.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "gui_test_support.h"
#include "platform/qt/answer_list_view.h"
#include "platform/qt/qt_window_services.h"
#include "platform/site_config.h"
#include "platform/threads.h"
#include "selection/selection.h"
#include "settings/settings_scope.h"

namespace {

constexpr Control kList = Control::超级列表框1;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.emplace();
    SetSite(LocalSiteConfig(9));  // nothing is opened for real: the opener below records
    // Each address the program asks to open is pushed here under the mutex; tests clear `opened`
    // before an action and compare it afterwards.
    SetBrowserOpener([this](const Text& url) {
      std::lock_guard lock(mutex);
      opened.push_back(url);
    });
    // Installed before the window is built, so the controls the window creates are the ones
    // services.Widget returns by Control id.
    InstallWindowServices(&services);
    window = std::make_unique<MainWindow>(services);
  }
  void TearDown() override {
    // The window is destroyed first, while the settings scope it was built under still exists.
    window.reset();
    settings.reset();
  }
  template <typename W>
  W* Find(Control control) {
    return qobject_cast<W*>(services.Widget(control));
  }

  std::optional<SettingsScope> settings;
  QtWindowServices services;
  std::unique_ptr<MainWindow> window;
  std::mutex mutex;
  std::vector<Text> opened;
};

TEST_F(MainWindowTest, WindowIsFixedCentredAndTitled) {
  EXPECT_EQ(window->windowTitle(), Q("Quillmere"));
  // Outer 610 x 515 with a 3-pixel border and a 19-pixel caption.
  EXPECT_EQ(window->size(), QSize(604, 490));
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
  Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // Centring uses the outer 610 x 515, not the client size; on a 1920 x 1040 available area at (0,
  // 0) the expected position is (655, 262).
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(window->pos(),
            QPoint(screen.left() + (screen.width() - 610) / 2, screen.top() + (screen.height() - 515) / 2));
}

TEST_F(MainWindowTest, EveryControlSitsWhereTheLayoutPutsIt) {
  struct Row {
    Control control;
    QRect geometry;
    const char* text;
  };
  // Geometries are relative to each control's parent: the list's (7, 16) is inside the group box,
  // as checked after the loop, while the others sit on the window.
  const Row layout[] = {
      {Control::超级链接框1, {104, 14, 192, 16}, ">>>> 点此查看软件使用说明 <<<<"},
      {Control::超级链接框2, {359, 14, 216, 16}, ">>>> 更多相关网络推广软件下载 <<<<"},
      {Control::分组框1, {11, 16, 581, 384}, "回答记录列表"},
      {Control::超级列表框1, {7, 16, 566, 360}, ""},
      {Control::选择框全选反选, {11, 403, 74, 20}, "全选/反选"},
      {Control::进度条1, {92, 408, 500, 9}, ""},
      {Control::标签1, {11, 436, 137, 32}, "选中包含该关键字的项目:"},
      {Control::编辑框关键字, {152, 441, 120, 24}, ""},
      {Control::按钮一键选中, {279, 436, 81, 32}, "一键选中"},
      {Control::按钮获取所有回答记录, {372, 436, 104, 32}, "获取所有回答记录"},
      {Control::按钮隐藏选中回答记录, {488, 436, 104, 32}, "隐藏选中回答记录"},
  };
  for (const Row& row : layout) {
    SCOPED_TRACE(ControlName(row.control));
    QWidget* w = services.Widget(row.control);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), row.geometry);
    // GetCaption returns encoded text, so the expected caption goes through Gbk before comparison.
    EXPECT_EQ(services.GetCaption(row.control), Gbk(row.text));
    EXPECT_TRUE(w->isEnabled());
  }
  EXPECT_EQ(services.Widget(kList)->parentWidget(), services.Widget(Control::分组框1));
  EXPECT_EQ(services.Widget(Control::选择框全选反选)->parentWidget(), window.get());
  EXPECT_FALSE(Find<QProgressBar>(Control::进度条1)->isTextVisible());
}

// Where the group box draws its caption, in window coordinates.
QRect CaptionRect(QGroupBox* group) {
  // Fills the option the way a group box paints itself, so the style reports the label rectangle
  // in group coordinates; adding the group's position moves it into its parent's coordinates.
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = group->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  return label.translated(group->pos());
}

QImage Pixels(QWidget* widget, const QRect& area) {
  // Both grabs are converted to one format so operator== compares pixels and not the backing
  // format.
  return widget->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The caption shows whole, pixel for pixel as a group box alone draws it, at
// any count a list can reach, though from "(31/60)" on it runs under the first
// link's text; a click there is the caption's. With QUILLMERE_SHOTS set to a
// folder, the window is saved there at each count as the screen shows it (run
// under a real display for that).
TEST_F(MainWindowTest, TheGroupCaptionReadsWholeAtEveryCount) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* group = Find<QGroupBox>(Control::分组框1);
  auto* link = Find<QLabel>(Control::超级链接框1);
  const char* shots = std::getenv("QUILLMERE_SHOTS");
  // 31 of 60 rows ticked by a keyword, 20,000 of 20,000 by select-all, and the
  // widest count there is, written straight.
  const struct {
    const char* count;
    int rows;
    int keywordRows;  // rows whose title holds the keyword; -1: tick all
  } cases[] = {{"31-60", 60, 31}, {"20000-20000", 20000, -1}, {"99999-99999", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    if (c.rows > 0) {
      {
        // The hold lives only for this inner block, so it ends before any click reads the list.
        auto held = services.HoldRows();
        services.ListDeleteAllRows(kList);
        for (int i = 0; i < c.rows; ++i) {
          const int row = services.ListAppendRow(kList, DecimalText(i + 1));
          // Only rows with index below keywordRows get a title holding the keyword; with -1 no row
          // does, since i < -1 never holds. For 31 of 60, rows 1 to 31 match.
          services.ListSetCellText(kList, row, 1, Gbk(i < c.keywordRows ? "手机没电了怎么办" : "电脑开不了机"));
        }
      }
      if (c.keywordRows >= 0) {
        Find<QLineEdit>(Control::编辑框关键字)->setText(Q("手机"));
        QTest::mouseClick(services.Widget(Control::按钮一键选中), Qt::LeftButton);
      } else {
        QTest::mouseClick(services.Widget(Control::选择框全选反选), Qt::LeftButton);
      }
    } else {
      services.SetCaption(Control::分组框1, Gbk("回答记录列表(99999/99999)"));
    }
    Settle();
    ASSERT_EQ(group->title(), Q("回答记录列表(") + QString::fromLatin1(c.count).replace('-', '/') + ")");
    // The caption's last pixel row lies on the list's header.
    const QRect caption =
        CaptionRect(group).intersected(QRect(group->pos(), QSize(group->width(), Find<QWidget>(kList)->y())));
    ASSERT_GT(caption.right(), link->x()) << "the caption reaches under the link";

    // A stand-alone group box with the same title, font and size is the reference; the same
    // rectangle, moved back into group coordinates, must match pixel for pixel.
    QGroupBox alone(group->title());
    alone.setFont(group->font());
    alone.resize(group->size());
    EXPECT_TRUE(Pixels(window.get(), caption) == Pixels(&alone, caption.translated(-group->pos())));

    opened.clear();
    // The first click lands 2 pixels left of the caption's right edge, inside the link's area, and
    // must open nothing; the second, 20 pixels from the link's right end, must open the help page,
    // giving exactly one entry.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(caption.right() - link->x() - 2, link->height() / 2));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() - 20, link->height() / 2));
    Settle();
    EXPECT_EQ(opened, std::vector<Text>{Site().helpPage}) << "only the click beside the caption opens the page";
    if (shots) {
      // The last rows, where the IDs are longest.
      Find<AnswerListView>(kList)->Rows()->Flush();
      Find<AnswerListView>(kList)->scrollToBottom();
      Settle(300);
      window->screen()->grabWindow(window->winId()).save(QStringLiteral("%1/caption-%2.png").arg(shots, c.count));
    }
  }
}

TEST_F(MainWindowTest, ListHasFiveFixedColumnsAndTheReportSettings) {
  auto* list = Find<AnswerListView>(kList);
  ASSERT_NE(list, nullptr);
  // The ID column takes what five digits need from the title column; the
  // columns after them stay where they are.
  const int idWidth = list->columnWidth(0);
  // The ID and title columns share 250 pixels: if the ID column is 60 wide, the title column must
  // be 190; the other three stay at 100.
  const std::pair<const char*, int> columns[] = {
      {"ID", idWidth}, {"问题标题", 250 - idWidth}, {"答案编号", 100}, {"效验码", 100}, {"处理状态", 100}};
  EXPECT_GE(idWidth, 50);
  ASSERT_EQ(list->model()->columnCount(), 5);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), Q(columns[c].first));
    EXPECT_EQ(list->columnWidth(c), columns[c].second);
  }
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(list->showGrid());
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_FALSE(list->verticalHeader()->isVisible());
  EXPECT_TRUE(list->horizontalHeader()->sectionsClickable());
  EXPECT_FALSE(list->horizontalHeader()->sectionsMovable());
  services.ListAppendRow(kList, "1");
  // The appended row is flushed into the model before the index is taken, otherwise row 0 would
  // not exist yet.
  list->Rows()->Flush();
  QModelIndex first = list->model()->index(0, 0);
  EXPECT_TRUE(list->model()->flags(first) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(list->model()->flags(first) & Qt::ItemIsEditable);
  // A new row starts unticked.
  EXPECT_EQ(services.ListGetRowCheck(kList, 0), 0);
}

TEST_F(MainWindowTest, TheIdColumnShowsFiveDigitsWhole) {
  auto* list = Find<AnswerListView>(kList);
  window->show();
  services.ListAppendRow(kList, "99999");
  services.ListSetRowCheck(kList, 0, 1);
  list->Rows()->Flush();
  const QModelIndex cell = list->model()->index(0, 0);
  // Builds the option a checked ID cell is painted with, so the style gives the text area left
  // beside the check indicator; elidedText returning the text unchanged means all five digits fit.
  QStyleOptionViewItem option;
  option.initFrom(list->viewport());
  option.font = list->font();
  option.rect = list->visualRect(cell);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.checkState = Qt::Checked;
  option.text = Q("99999");
  option.index = cell;
  const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
  const QFontMetrics metrics(list->font());
  EXPECT_EQ(metrics.elidedText(option.text, Qt::ElideRight, text.width()), option.text)
      << "text area " << text.width() << " px, five digits " << metrics.horizontalAdvance(option.text) << " px";
}

TEST_F(MainWindowTest, ClickingAColumnHeaderChangesNothing) {
  auto* list = Find<AnswerListView>(kList);
  std::vector<int> events;
  services.SetRowCheckChangedHandler([&](int row, int) { events.push_back(row); });
  // IDs run 3, 2, 1 and titles 丙, 甲, 乙, so sorting by any of these columns would reorder the rows
  // and change the snapshot.
  const char* titles[] = {"丙", "甲", "乙"};
  for (int i = 0; i < 3; ++i) {
    int row = services.ListAppendRow(kList, DecimalText(3 - i));
    services.ListSetCellText(kList, row, 1, Gbk(titles[i]));
  }
  services.ListSetRowCheck(kList, 2, 1);
  list->Rows()->Flush();
  list->selectRow(1);
  window->show();
  auto snapshot = [&] {
    std::vector<std::string> cells;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 5; ++c) cells.push_back(services.ListGetCellText(kList, r, c));
      cells.push_back(std::to_string(services.ListGetRowCheck(kList, r)));
    }
    return cells;
  };
  auto before = snapshot();
  QHeaderView* header = list->horizontalHeader();
  for (int c = 0; c < 5; ++c) {
    // Each section is clicked twice at its middle; after both clicks the cells, ticks, selected
    // row and widths must all be as before.
    QPoint middle(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    Settle();
    SCOPED_TRACE(c);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows()[0].row(), 1);
    EXPECT_EQ(list->columnWidth(c), header->sectionSize(c));
    EXPECT_FALSE(header->isSortIndicatorShown()) << "no sort order is offered either";
  }
  // Header clicks must not reach the row-check handler either.
  EXPECT_TRUE(events.empty());
}

TEST_F(MainWindowTest, ClosingOpensTheHomePageOnceAndAlwaysCloses) {
  // Two show-and-close rounds: close must succeed each time and each one opens the home page once,
  // giving two entries.
  for (int run = 0; run < 2; ++run) {
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
  }
  EXPECT_EQ(opened, (std::vector<Text>{Site().homePage, Site().homePage})) << "once per close";
}

TEST_F(MainWindowTest, QueuedCloseRequestsOpenTheHomePageOnce) {
  window->show();
  QWindow* handle = window->windowHandle();
  ASSERT_NE(handle, nullptr);
  // What the window system delivers for three clicks on the close box while
  // the window thread is busy.
  for (int i = 0; i < 3; ++i) QCoreApplication::postEvent(handle, new QCloseEvent);
  // One event pass delivers all three queued close events; only one home-page opening may result.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(opened, std::vector<Text>{Site().homePage});
}

TEST_F(MainWindowTest, HyperlinksOpenTheirPagesInTheUsersBrowser) {
  window->show();
  for (auto [control, page] :
       {std::pair{Control::超级链接框1, Site().helpPage}, std::pair{Control::超级链接框2, Site().downloadsPage}}) {
    opened.clear();
    auto* label = Find<QLabel>(control);
    // x = 30 lies inside the link's text for both labels.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(30, label->height() / 2));
    Settle();
    EXPECT_EQ(opened, std::vector<Text>{page}) << ControlName(control);
  }
}

TEST_F(MainWindowTest, HandTicksInTheListReachTheSelectionHandlerQueued) {
  // The window wires the list to OnRowCheckChanged; a test handler stands in here.
  auto* list = Find<AnswerListView>(kList);
  std::vector<std::pair<int, int>> events;
  services.SetRowCheckChangedHandler([&](int row, int state) { events.emplace_back(row, state); });
  services.ListAppendRow(kList, "1");
  window->show();
  // The click lands on row 0's check box; the handler runs only later in the event loop, so it has
  // not run yet on the next line, and after Settle it has run once with (0, 1).
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CheckBoxRect(0).center());
  EXPECT_TRUE(events.empty()) << "queued, not run inside the click";
  Settle();
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(MainWindowTest, SelectionControlsRunTheirHandlersOnTheGuiThread) {
  // The window as built, with the real selection handlers behind it.
  auto* list = Find<AnswerListView>(kList);
  // SelectionCount is a global the real handlers keep; it is zeroed here and again at the end so
  // other tests start from zero.
  SelectionCount = 0;
  // With keyword 甲, rows 0 (甲乙) and 2 (甲) match and row 1 (丙) does not, giving ticks 1, 0, 1 and
  // the caption count 2/3.
  const char* titles[] = {"甲乙", "丙", "甲"};
  for (const char* title : titles) {
    int row = services.ListAppendRow(kList, DecimalText(services.ListRowCount(kList) + 1));
    services.ListSetCellText(kList, row, 1, Gbk(title));
  }
  window->show();
  auto ticks = [&] {
    std::vector<int> states;
    for (int r = 0; r < 3; ++r) states.push_back(services.ListGetRowCheck(kList, r));
    return states;
  };

  // The select-all box toggles: the first click ticks all three rows, the second clears them all.
  QTest::mouseClick(services.Widget(Control::选择框全选反选), Qt::LeftButton);
  EXPECT_EQ(ticks(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(services.GetCaption(Control::分组框1), Gbk("回答记录列表(3/3)"));
  QTest::mouseClick(services.Widget(Control::选择框全选反选), Qt::LeftButton);
  EXPECT_EQ(ticks(), (std::vector<int>{0, 0, 0}));

  Find<QLineEdit>(Control::编辑框关键字)->setText(Q("甲"));
  QTest::mouseClick(services.Widget(Control::按钮一键选中), Qt::LeftButton);
  EXPECT_EQ(ticks(), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(services.GetCaption(Control::分组框1), Gbk("回答记录列表(2/3)"));

  // A tick by hand reaches OnRowCheckChanged once the click is over.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->CheckBoxRect(1).center());
  Settle();
  EXPECT_EQ(services.GetCaption(Control::分组框1), Gbk("回答记录列表(3/3)"));
  SelectionCount = 0;
}

}  // namespace
