#include "app/startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstdlib>

namespace {

// The test main ran PrepareProcess before the application object, as the
// program does.
TEST(StartupTest, TheEngineKeepsItsStartUpDumpButNotItsWarningsToItself) {
  // The category that prints "GL Type ... Init Parameters" at info level.
  QLoggingCategory context("qt.webenginecontext");
  EXPECT_FALSE(context.isInfoEnabled());
  EXPECT_FALSE(context.isDebugEnabled());
  EXPECT_TRUE(context.isWarningEnabled());
  EXPECT_TRUE(context.isCriticalEnabled());
  EXPECT_TRUE(QLoggingCategory("qt.webengine.anything").isWarningEnabled());
}

// Qt's own dialogs and menus speak Chinese: the save dialog, its "replace?"
// question, the line edit's menu. With QUILLMERE_SHOTS set to a folder, the
// save dialog is saved there as the screen shows it.
TEST(StartupTest, QtsOwnWordsAreChinese) {
  ASSERT_TRUE(InstallQtTranslations()) << "qt6-translations-l10n";
  const struct {
    const char* context;
    const char* english;
  } words[] = {
      {"QFileDialog", "%1 already exists.\nDo you want to replace it?"},
      {"QFileDialog", "&Save"},
      {"QFileDialog", "File &name:"},
      {"QWidgetTextControl", "&Copy"},
      {"QLineEdit", "&Paste"},
      {"QLineEdit", "Select All"},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.english);
    const QString said = QCoreApplication::translate(w.context, w.english);
    EXPECT_NE(said, QString::fromUtf8(w.english));
    EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << said.toStdString();
  }

  if (const char* shots = std::getenv("QUILLMERE_SHOTS")) {
    QFileDialog dialog(nullptr, QStringLiteral("导出列表"), QDir::homePath(),
                       QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QStringLiteral("回答记录-20261212-1800.csv"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(300);
    dialog.screen()->grabWindow(dialog.winId()).save(QStringLiteral("%1/save-dialog.png").arg(shots));
  }
}

}  // namespace
