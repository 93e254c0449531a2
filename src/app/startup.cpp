#include "app/startup.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/login_window.h"
#include "app/main_window.h"
#include "net/inet.h"
#include "platform/process_hardening.h"
#include "platform/qt/qt_window_services.h"
#include "platform/threads.h"
#include "run/run_control.h"

namespace {

void SetIfUnset(const char* name, const char* value) {
  if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}

// The program's own switches go after what the user set: a switch given
// twice takes its last value, and none of ours may be lost to the user's.
void AddBrowserFlags(const char* flags) {
  QByteArray all = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
  if (!all.isEmpty()) all += ' ';
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", all + flags);
}

// The icon theme's copy first; else the PNGs installed under the program's own
// prefix, so that a package unpacked anywhere still shows its icon. Run from
// the build folder there are none, and the windows keep the generic icon.
QIcon ProgramIcon() {
  const QString name = QStringLiteral("io.github.quillmere.Quillmere");
  QIcon besideProgram;
  const QDir hicolor(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
  // Smallest first: Qt stops filling the window's icon property at the first
  // size that would overflow one X request.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = hicolor.filePath(QStringLiteral("%1x%1/apps/").arg(size) + name + QStringLiteral(".png"));
    if (QFile::exists(file)) besideProgram.addFile(file, QSize(size, size));
  }
  return QIcon::fromTheme(name, besideProgram);
}

}  // namespace

void PrepareProcess() {
  // Before anything below changes it: the user's browser gets this one.
  KeepUserEnvironment();
  if (geteuid() == 0) {
    // Chromium's sandbox refuses to start as root.
    SetIfUnset("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  AddBrowserFlags(geteuid() == 0 ? "--no-sandbox --disable-gpu --disable-background-networking "
                                   "--disable-component-update --disable-domain-reliability --no-pings "
                                   "--disable-gpu-shader-disk-cache"
                                 : "--disable-background-networking --disable-component-update "
                                   "--disable-domain-reliability --no-pings "
                                   "--disable-gpu-shader-disk-cache");
  // The browser engine prints its whole configuration at start, at info level
  // of its context category; users need none of it (its warnings still show).
  // Set as the program's own rule, not through QT_LOGGING_RULES: Qt may read
  // that variable before main runs, and a rule the user sets there still wins.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  // Qt, Mesa and the browser engine (flag above) would each keep compiled
  // shaders under ~/.cache; the program keeps nothing on disk. Mesa reads the
  // older name before 22.3.
  SetIfUnset("QT_DISABLE_SHADER_DISK_CACHE", "1");
  SetIfUnset("MESA_SHADER_CACHE_DISABLE", "true");
  SetIfUnset("MESA_GLSL_CACHE_DISABLE", "true");
  // Qt's file dialog saves its folder history and layout in QtProject.conf
  // under ~/.config when it closes, through QSettings of the user scope, and
  // no option turns that off. The program has no settings of its own: that
  // scope points where no file can be made, so the save fails and is dropped.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  inet::EnsureReady();
  LinkStopToTransport();
}

bool InstallQtTranslations() {
  // Loaded once and kept: the application holds on to it.
  static QTranslator* qtbase = [] {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete translator;
      return static_cast<QTranslator*>(nullptr);
    }
    QCoreApplication::installTranslator(translator);
    return translator;
  }();
  return qtbase != nullptr;
}

void RunProgram() {
  if (!InstallQtTranslations()) {
    std::fprintf(
        stderr,
        "quillmere: Qt's Chinese translations (qt6-translations-l10n) are missing; Qt's dialogs speak English\n");
  }
  // The captions are Chinese: a CJK face at the size of a 9-point dialog font.
  QFont font(QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                         QStringLiteral("Droid Sans Fallback")});
  font.setPixelSize(12);
  QApplication::setFont(font);
  QApplication::setQuitOnLastWindowClosed(false);

  // Neither object is ever destroyed: threads may still call into them.
  auto* services = new QtWindowServices();
  InstallWindowServices(services);
  services->SetWindowFactory(Control::LoginWindow, [services] { return MakeLoginWindow(*services); });
  auto* mainWindow = new MainWindow(*services);

  OnMainWindowCreated();
  mainWindow->show();
  int exitCode = QApplication::exec();

  services->Shutdown();
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

void StartQuillmere(const char* programName) {
  // Before Qt, the browser engine or the transport starts or reads the environment.
  HardenProcess();
  PrepareProcess();
  int argc = 1;
  char* argv[] = {const_cast<char*>(programName), nullptr};
  new QApplication(argc, argv);  // lives until the process ends
  // The menu entries (packaging/*.desktop) name these; their StartupWMClass is
  // the program name, which Qt puts in WM_CLASS.
  QGuiApplication::setDesktopFileName(std::strcmp(programName, "quillmere-demo") == 0
                                          ? QStringLiteral("io.github.quillmere.Quillmere.Demo")
                                          : QStringLiteral("io.github.quillmere.Quillmere"));
  QApplication::setWindowIcon(ProgramIcon());
  RunProgram();
}
