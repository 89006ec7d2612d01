#pragma once
// The main window's card canvas.
#include <QWidget>

class CardCanvas : public QWidget {
    Q_OBJECT

public:
    explicit CardCanvas(QWidget* parent = nullptr);
};
