// Compiled with the Qt-free core's settings only: this must fail, because the core has no Qt.
#include <QtCore/QString>
int vmrCoreNoQtCheck() { return QString().size(); }
