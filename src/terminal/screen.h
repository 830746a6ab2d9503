#pragma once
// The terminal screen: one row per received line, oldest first. Rows are
// exactly RowHeight pixels, so the capacity the window computes from its
// height is what the operator sees.
#include <QByteArray>
#include <QElapsedTimer>
#include <QListWidget>
#include <QStringList>
#include <QTimer>

class Screen : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int FontHeight = 11;
    static constexpr int RowHeight = FontHeight + 5;

    explicit Screen(QWidget *parent = nullptr);

    int lineCount() const { return count(); }
    QString line(int i) const;
    QStringList lines() const;
    // Appends a line given in the window code page.
    void setLastLine(const QByteArray &ansi);
    QByteArray lastLineAnsi() const;
    // Appends lines given in the window code page, all in one go.
    void addLines(const QList<QByteArray> &ansi);
    void removeFirst(int n = 1);

    // Lines that come faster than this are painted together.
    static constexpr int PaintPeriodMs = 20;

private:
    void paintSoon();

    QElapsedTimer m_painted;
    QTimer m_paintTimer;
};
