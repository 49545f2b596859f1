// Entry point: the DPI step, then the one window until it is closed.
#include <QApplication>

#include "app/window/app.h"
#include "app/window/app_icon.h"
#include "app/window/dpi_awareness.h"

int main(int argc, char* argv[]) {
  // Must come before the first window exists, or Windows has already scaled
  // the process as DPI-unaware.
  tavrolin::enable_system_dpi_awareness();

  QApplication application(argc, argv);
  QApplication::setWindowIcon(tavrolin::app_icon());
  tavrolin::App window;
  window.show();
  return QApplication::exec();
}
