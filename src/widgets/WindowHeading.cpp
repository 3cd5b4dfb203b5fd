/*
 * Builds a heading label whose inherited font is made bold and enlarged, with red window text.
 */
#include "WindowHeading.h"

#include <QLabel>

QLabel* makeWindowHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label1"));
    QFont font = label->font();
    font.setBold(true);
    // A 10-point font becomes 15 points.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    label->setFont(font);
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(red);
    return label;
}
