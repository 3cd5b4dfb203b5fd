#pragma once

#include <QPushButton>

// A push button whose caption wraps onto several lines; text() stays the caption as given.
class WrapButton : public QPushButton
{
    Q_OBJECT

public:
    explicit WrapButton(const QString& text, QWidget* parent = nullptr);

    // The width the caption is wrapped to.
    void setWrapWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textBounds() const;

    int m_wrapWidth = 200;
};
