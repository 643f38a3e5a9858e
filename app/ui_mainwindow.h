#pragma once

class QGridLayout;
class QMainWindow;
class QWidget;

// The main window's form: only the central widget, which carries the background picture, and
// its empty grid. Every control is placed by MainWindow itself at a fixed position.
class Ui_MainWindow
{
public:
    QWidget *centralwidget = nullptr;
    QGridLayout *gridLayout = nullptr;

    // Names the window "MainWindow" when it has no name yet, installs the central widget and
    // sets the title.
    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};

namespace Ui {
class MainWindow : public Ui_MainWindow
{
};
} // namespace Ui
