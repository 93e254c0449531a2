#include "app/startup.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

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

}  // namespace
