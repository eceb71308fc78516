// Compiled with the core library's settings by the widgets-fence test, which expects it to fail.
#include <QtWidgets/QWidget>
