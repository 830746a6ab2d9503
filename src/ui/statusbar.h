#pragma once
#include <QStatusBar>

class QLabel;

// A status bar with one plain text; each write replaces the last and is
// painted at once, even in the middle of a long wait.
class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    QString SimpleText() const;
    void setSimpleText(const QString &text);

private:
    QLabel *m_label;
};
