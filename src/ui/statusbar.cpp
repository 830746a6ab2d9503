#include "statusbar.h"
#include <QLabel>

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent), m_label(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("stBarText"));
    // A long text is cut at the window's edge rather than widening the
    // window whenever it is shown.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(m_label, 1);
    setSizeGripEnabled(false);
}

QString StatusBar::SimpleText() const
{
    return m_label->text();
}

void StatusBar::setSimpleText(const QString &text)
{
    m_label->setText(text);
    m_label->repaint();
}
