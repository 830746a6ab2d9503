#pragma once
// The command line: an editable combo box whose drop-down list is the
// command history. Letters are forced to upper case as they are typed and
// whenever the text is set, so what is read back is what is shown.
#include <QByteArray>
#include "terminal/commandtext.h"
#include <QComboBox>
#include "ui/keypresses.h"

inline const QString kTooLong = QStringLiteral("Строка длиннее 80 символов");
inline const QString kControlCharacter = QStringLiteral("Управляющие символы в командной строке не передаются");

class CommandEdit : public QComboBox, public CommandText
{
    Q_OBJECT
public:
    static constexpr int MaxLength = 80;
    static constexpr int HistorySize = 10;
    // The design's letter height in pixels, before any zoom.
    static constexpr int FontHeight = 13;

    explicit CommandEdit(QWidget *parent = nullptr);

    QString text() const override { return currentText(); }
    void setText(const QString &t);
    void clearText() override;
    void showCleared() override;
    void editText(const QString &t) override;
    // Text the program shows in the (disabled) command line, such as the
    // upload notice: shown as written, not forced to upper case.
    void showNotice(const QString &t);
    void putCaretAtEnd();

    QStringList history() const;
    // The history a start begins with, newest first.
    void setHistory(const QStringList &newestFirst);
    // Moves t to the top of the history; at most HistorySize entries stay.
    void remember(const QString &t) override;

    // The release of a key whose press this line saw (auto-repeat
    // excluded), with the modifiers held at the press, before any default
    // handling. A release whose press went elsewhere (the Enter that closed
    // a dialog) is dropped.
    OwnKeyReleases &keyReleases() { return *m_keyReleases; }

signals:
    // An edit (a key, a paste) was refused whole and the text stays as it
    // was; why, for the status line.
    void editRefused(const QString &why);
    // A paste that holds several lines: it is not put in the line, where
    // its line ends would go out inside one command; the text as it would
    // have stood.
    void linesPasted(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    // Up and Down walk the history as in a shell: Up the previous command,
    // Down the next, past the newest back to what was being typed.
    void stepHistory(int towardsOlder);

    OwnKeyReleases *m_keyReleases;
    int m_historyStep = -1; // the entry shown; -1: the operator's own text
    QString m_draft;        // what was typed before the first Up
};
