#include "core/App.h"
#include "mainwindow/Window1.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    Window1::instance().show();
    return app.exec();
}
