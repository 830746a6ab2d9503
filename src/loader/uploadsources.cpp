#include "uploadsources.h"
#include "programtext.h"
#include "uploader.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "terminal/linesender.h"
#include "terminal/statusbar.h"
#include "terminal/terminalstate.h"
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QTabBar>
#include <QTextEdit>

namespace {
const QString kLoadingFile = QStringLiteral("Загрузка файла: ");
const QString kLoadingCaption = QStringLiteral("Процесс загрузки");
const QString kOpenTitle = QStringLiteral("Открытие файла для загрузки");
const QString kDone = QStringLiteral("Загрузка успешно окончена");
const QString kEndedEarly = QStringLiteral("Загрузка закончена досрочно");
const QString kInterrupted = QStringLiteral("Загрузка прервана досрочно");
const QString kNoText = QStringLiteral("В буфере нет подходящего текста");

// Program files are known by their extension alone, in any letter case of
// its Latin letters; "x.bas.txt" and "x.ba" are something else.
bool hasProgramExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    QString ext = name.mid(dot);
    for (QChar &c : ext)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return ext == QLatin1String(".bas");
}
} // namespace

UploadSources::UploadSources(TerminalState &state, Uploader &uploader, Dialogs &dialogs,
                             OpenDialog &OP, const Controls &ui,
                             std::function<void()> showTerminalMode)
    : m_state(state), m_uploader(uploader), m_dialogs(dialogs), m_OP(OP), m_ui(ui),
      m_showTerminalMode(std::move(showTerminalMode))
{
}

bool UploadSources::refuseWhileBusy()
{
    // A second upload would replace the running one's lines and receive
    // handler; a line send waiting for its echo would lose its bytes to it.
    if (m_uploader.running())
        m_ui.stBar->setSimpleText(kUploadBusyText);
    else if (m_state.Exchanging)
        m_ui.stBar->setSimpleText(kBusyText);
    else
        return false;
    return true;
}

void UploadSources::showLoading(const QString &name)
{
    m_ui.Label2->setText(kLoadingFile + name);
    m_ui.Label1->setText(kLoadingCaption);
}

void UploadSources::restoreCaptions()
{
    m_ui.Label2->setText(kTerminalCaption);
    m_ui.Label1->setText(kCommandCaption);
}

bool UploadSources::readProgram(const QString &path, QByteArray *text)
{
    QString reason;
    if (programtext::readFile(path, text, &reason))
        return true;
    m_dialogs.message(QStringLiteral("Не удалось прочитать файл %1:\n%2").arg(path, reason));
    return false;
}

bool UploadSources::runUpload(const QByteArray &text, const QString &failText)
{
    // The lines are views into text, which the caller keeps until this returns.
    m_state.LoadLines = std::make_unique<QList<QByteArray>>(programtext::splitLines(text));
    auto release = qScopeGuard([this] { m_state.LoadLines.reset(); });
    const bool ok = m_uploader.SendBuf();
    if (!ok)
        m_dialogs.message(failText);
    return ok;
}

void UploadSources::showTerminal()
{
    if (m_showTerminalMode)
        m_showTerminalMode();
    selectTabQuietly(m_ui.TC, 0);
}

void UploadSources::pmLoadFileClick()
{
    if (refuseWhileBusy())
        return;
    m_OP.Title = kOpenTitle;
    if (!m_dialogs.openFile(m_OP))
        return;
    const QString path = m_OP.FileName;
    showLoading(path);
    auto captions = qScopeGuard([this] { restoreCaptions(); });
    QByteArray text;
    if (!readProgram(path, &text))
        return;
    if (runUpload(text, kEndedEarly))
        m_ui.stBar->setSimpleText(kDone);
}

void UploadSources::WMDropFiles(const QStringList &files)
{
    // While an upload runs the window is not to be touched at all, not even
    // switched to the terminal view.
    if (refuseWhileBusy())
        return;
    const QString name = files.value(0);
    // A folder named like a program does not count as one.
    if (hasProgramExtension(name) && QFileInfo(name).isFile()) {
        showLoading(name);
        auto captions = qScopeGuard([this] { restoreCaptions(); });
        QByteArray text;
        if (readProgram(name, &text))
            runUpload(text, kInterrupted);
    }
    showTerminal();
}

void UploadSources::N7Click()
{
    if (refuseWhileBusy())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard->mimeData();
    if (!data || !data->hasText()) {
        m_dialogs.message(kNoText);
        return;
    }
    m_ui.MViev->setPlainText(clipboard->text());
    showLoading(m_OP.FileName);
    auto captions = qScopeGuard([this] { restoreCaptions(); });
    // Uploaded as the window's code page holds it, byte for byte.
    const QByteArray text = codepage::unicodeToAnsi(clipboard->text());
    runUpload(text, kInterrupted);
}
