/*
 * Keeps the installed window backend in an atomic pointer and gives controls their spelled names
 * for logs and tests. Installing swaps the pointer and returns the previous one, so a caller can
 * restore it; null means none is installed. Window() dereferences the pointer for the inline
 * wrappers and aborts when nothing is installed.
 */
#include "platform/window_services.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<WindowServices*> installed{nullptr};
}

WindowServices* InstallWindowServices(WindowServices* services) {
  return installed.exchange(services);
}

WindowServices* InstalledWindowServices() {
  return installed.load();
}

bool HasWindowServices() {
  // Only reads the pointer, so it can be called before any backend exists.
  return installed.load() != nullptr;
}

WindowServices& Window() {
  WindowServices* services = installed.load();
  if (services == nullptr) std::abort();  // a routine ran before the window existed
  return *services;
}

const char* ControlName(Control control) {
  switch (control) {
    case Control::MainWindow:
      return "MainWindow";
    case Control::超级链接框1:
      return "超级链接框1";
    case Control::超级链接框2:
      return "超级链接框2";
    case Control::分组框1:
      return "分组框1";
    case Control::超级列表框1:
      return "超级列表框1";
    case Control::选择框全选反选:
      return "选择框全选反选";
    case Control::进度条1:
      return "进度条1";
    case Control::标签1:
      return "标签1";
    case Control::编辑框关键字:
      return "编辑框关键字";
    case Control::按钮一键选中:
      return "按钮一键选中";
    case Control::按钮获取所有回答记录:
      return "按钮获取所有回答记录";
    case Control::按钮隐藏选中回答记录:
      return "按钮隐藏选中回答记录";
    case Control::LoginWindow:
      return "LoginWindow";
    case Control::超文本浏览框1:
      return "超文本浏览框1";
    case Control::按钮1:
      return "按钮1";
  }
  // Reached only for a value outside the enumerators, such as one cast from an int.
  return "?";
}
