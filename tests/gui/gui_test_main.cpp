// main() for the widget tests: the Qt application object exists for every
// test, headless unless the caller chose a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/startup.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // The browser engine makes ~/.pki/nssdb at its first https connection, and
  // Qt's dialogs read and write under ~/.config: a home of the run's own,
  // under /tmp, keeps every widget test away from the real one.
  char home[] = "/tmp/quillmere-gui-home-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) unsetenv(xdg);
  PrepareProcess();
  // Names under .test reach 127.0.0.1 and nothing else: the login tests use
  // them as hosts that are not loopback by name, and no lookup leaves the machine.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --host-resolver-rules=\"MAP *.test 127.0.0.1\"");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  new QApplication(qtArgc, qtArgv);  // kept: the browser engine must not be torn down under its pages
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(12);
  QApplication::setFont(font);
  QApplication::setQuitOnLastWindowClosed(false);
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::fflush(nullptr);
  std::_Exit(result);
}
