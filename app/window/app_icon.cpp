/*
 * Builds one icon from seven square PNG resources, each registered at its own pixel size.
 */
#include "app/window/app_icon.h"

#include <QSize>
#include <QString>

namespace tavrolin {

QIcon app_icon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/tavrolin-%1.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

}  // namespace tavrolin
