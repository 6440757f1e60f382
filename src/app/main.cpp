#include <QApplication>

#include "app/image_window.h"
#include "base/memory_tuning.h"

int main(int argc, char** argv) {
  KeepLargeBuffersForReuse();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Snipview");
  ImageWindow window;
  window.show();
  const QStringList arguments = app.arguments().mid(1);
  if (!arguments.isEmpty()) window.OpenImage(arguments.first());
  return app.exec();
}
