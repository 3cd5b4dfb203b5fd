/*
 * Sizes and paints a push button around its caption word-wrapped to a set width. The size hint is
 * the wrapped text's bounds plus padding on every side. Painting draws the styled button without
 * text, then draws the wrapped caption itself.
 */
#include "WrapButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kPadding = 8;
}

WrapButton::WrapButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{ }

void WrapButton::setWrapWidth(int width)
{
    m_wrapWidth = width;
    updateGeometry();
    update();
}

QRect WrapButton::textBounds() const
{
    // The 10000 height leaves the wrapping limited only by m_wrapWidth.
    return fontMetrics().boundingRect(QRect(0, 0, m_wrapWidth, 10000), Qt::AlignCenter | Qt::TextWordWrap, text());
}

QSize WrapButton::sizeHint() const
{
    const QRect bounds = textBounds();
    return { bounds.width() + 2 * kPadding, bounds.height() + 2 * kPadding };
}

QSize WrapButton::minimumSizeHint() const
{
    return sizeHint();
}

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Cleared so the style draws no single-line caption under the wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // Only half the padding is kept on each side, so the text has some slack inside the hinted
    // size.
    painter.drawText(rect().adjusted(kPadding / 2, kPadding / 2, -kPadding / 2, -kPadding / 2),
                     Qt::AlignCenter | Qt::TextWordWrap, text());
}
