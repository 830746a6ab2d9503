#pragma once
// The terminal screen: one row per received line, oldest first. Every row
// is rowHeight() pixels high for the font in force, so the capacity the
// window computes from its height is what the operator sees.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QListWidget>
#include <QStringList>
#include <QTimer>

class Screen : public QListWidget
{
    Q_OBJECT
public:
    // The design's letter height in pixels, before any zoom.
    static constexpr int FontHeight = 11;

    int rowHeight() const { return rowHeightFor(fontMetrics()); }
    static int rowHeightFor(const QFontMetrics &fm) { return fm.height() + 3; }

    explicit Screen(QWidget *parent = nullptr);

    int lineCount() const { return count(); }
    QString line(int i) const;
    QStringList lines() const;
    // Lines come in the controller's code page (866) and are shown as it
    // means them, box drawing included.
    void setLastLine(const QByteArray &oem);
    QByteArray lastLineOem() const;
    // Appends lines, all in one go.
    void addLines(const QList<QByteArray> &oem);
    void removeFirst(int n = 1);

    // Lines that come faster than this are painted together.
    static constexpr int PaintPeriodMs = 20;

private:
    void paintSoon();

    QElapsedTimer m_painted;
    QTimer m_paintTimer;
};
