#include "viewer.h"
#include <deque>
#include "richtext.h"
#include "viewerwindow.h"
#include "loader/programtext.h"
#include "loader/uploadsources.h"
#include "text/codepage.h"
#include "system/dialogs.h"
#include "controller/session.h"
#include "controller/statusline.h"
#include <QFileInfo>

namespace {
// The help page is ours and comes as Rich Text; a plain one written on
// this system is UTF-8, one brought from the old one is in 1251.
QString plainHelpText(const QByteArray &bytes)
{
    if (codepage::isUtf8Program(bytes)) {
        QByteArray text = bytes;
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        return QString::fromUtf8(text);
    }
    return codepage::ansiToUnicode(bytes);
}
// What a program file shows as: a Rich Text file as its plain text, a UTF-8
// file decoded, any other file as code page 866 byte for byte, so that an
// unedited text goes back as the file's own bytes.
QString programFileText(const QByteArray &bytes)
{
    if (richtext::looksLikeRtf(bytes))
        return richtext::rtfToPlainText(bytes);
    return codepage::programBytesToText(bytes);
}
} // namespace

Viewer::Viewer(ControllerSession &session, UploadSources &sources, Dialogs &dialogs,
               OpenDialog &openDialog, StatusLine &status, WindowLook &look, ViewerWindow &window,
               QString helpPath)
    : m_session(session), m_sources(sources), m_dialogs(dialogs), m_openDialog(openDialog), m_status(status),
      m_look(look), m_window(window), m_helpPath(std::move(helpPath))
{
}

std::optional<QByteArray> Viewer::read(const QString &path)
{
    QByteArray bytes;
    QString reason;
    if (!programtext::readFile(path, &bytes, &reason)) {
        m_dialogs.message(QStringLiteral("Не удалось прочитать файл %1:\n%2").arg(path, reason));
        return std::nullopt;
    }
    return bytes;
}

bool Viewer::loadProgramFile(const QString &path)
{
    const auto bytes = read(path);
    if (!bytes)
        return false;
    m_window.setViewerPlainText(programFileText(*bytes));
    m_source = path;
    return true;
}

void Viewer::showViewer()
{
    m_window.selectTab(1);
    m_openDialog.Title = kViewTitle;
    m_window.showViewerMode();
    if (!m_window.viewerEmpty())
        return;
    if (!m_dialogs.openFile(m_openDialog)) {
        m_look.showTerminal();
        return;
    }
    if (loadProgramFile(m_openDialog.FileName))
        m_window.setScreenCaption(kViewingCaption + m_openDialog.FileName);
}

bool Viewer::showFile(const QString &path)
{
    const auto bytes = read(path);
    if (!bytes)
        return false;
    display(path, *bytes);
    return true;
}

void Viewer::showFiles(const QStringList &paths)
{
    if (paths.size() == 1) {
        showFile(paths.first());
        return;
    }
    // From the last: only the one that stays shown is loaded, so a long
    // list costs a look at each file and one read, and it gets one box,
    // not a box per name.
    constexpr qsizetype kListed = 5;
    std::deque<QString> firstFailures; // "path: reason", in the list's order
    qsizetype failures = 0;
    bool shown = false;
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        const QString &path = paths[i];
        QString reason;
        if (!shown) {
            QByteArray bytes;
            if (programtext::readFile(path, &bytes, &reason)) {
                display(path, bytes);
                shown = true;
                continue;
            }
        } else if (programtext::readFile(path, nullptr, &reason)) {
            continue;
        }
        ++failures;
        firstFailures.push_front(QStringLiteral("%1: %2").arg(path, reason));
        if (qsizetype(firstFailures.size()) > kListed)
            firstFailures.pop_back();
    }
    if (failures == 0)
        return;
    QStringList listed(firstFailures.begin(), firstFailures.end());
    if (failures > kListed)
        listed << kMoreUnreadable.arg(failures - kListed);
    m_dialogs.message(kUnreadableFiles.arg(failures).arg(listed.join(QLatin1Char('\n'))));
}

void Viewer::display(const QString &path, const QByteArray &bytes)
{
    m_window.selectTab(1);
    m_window.showViewerMode();
    m_window.setViewerPlainText(programFileText(bytes));
    // The upload from the viewer names the file, and the open dialog
    // starts from it.
    m_openDialog.FileName = path;
    m_source = path;
    m_window.setScreenCaption(kViewingCaption + path);
}

void Viewer::openAnotherFile()
{
    m_openDialog.Title = kViewTitle;
    if (m_dialogs.openFile(m_openDialog))
        loadProgramFile(m_openDialog.FileName);
}

void Viewer::uploadViewerText()
{
    // The lines and the receive handler belong to the upload that runs; the
    // viewer and its menu stay usable meanwhile.
    if (m_session.busy()) {
        m_status.setStatus(m_session.refusalText(ControllerSession::Holder::Upload));
        return;
    }
    // Sent in the controller's code page or not at all: a character it has
    // no byte for would arrive as something else.
    codepage::Unmappable bad;
    const auto oem = codepage::unicodeToOem866(m_window.viewerText(), &bad);
    if (!oem) {
        m_dialogs.message(codepage::unmappableMessage(bad));
        return;
    }
    // A binary file shown in the viewer would go out up to its first zero
    // byte and still count as uploaded.
    if (const auto badByte = programtext::findBadByte(*oem)) {
        m_dialogs.message(QStringLiteral("Текст не похож на программу: в строке %1 байт 0x%2.\n"
                                         "Ничего не отправлено.")
                              .arg(badByte->line)
                              .arg(int(badByte->byte), 2, 16, QLatin1Char('0')));
        return;
    }
    // The help page is text for the operator, not a program: typed into the
    // controller it would be answered line by line with errors.
    const bool clipboard = m_window.viewerFromClipboard();
    const bool help = !clipboard && !m_source.isEmpty() && m_source == m_helpPath;
    if (help && !m_dialogs.question(kUploadHelpQuestion))
        return;
    const QString caption = clipboard ? kFromClipboard
                            : help    ? kHelpUploadCaption
                                      : UploadSources::fileCaption(m_source);
    uploadAndShowTerminal(programtext::withoutEndMarks(*oem), caption);
}

QCoro::Task<> Viewer::uploadAndShowTerminal(QByteArray text, QString caption)
{
    const UploadResult result = co_await m_sources.uploadText(std::move(text), caption, kUploadInterrupted);
    // The upload ends on the screen: the tab row and the speed buttons say
    // so too, whatever came of it.
    if (!result.windowClosing && result.outcome != UploadResult::Outcome::Refused)
        m_look.showTerminal();
}

bool Viewer::keyReleased(int key)
{
    switch (key) {
    case Qt::Key_Escape: m_window.leaveViewer(); return true;
    case Qt::Key_F2: m_window.popupViewerMenu(); return true;
    default: return false;
    }
}

void Viewer::showHelpFromTab()
{
    m_window.hideSpeedButtons();
    if (showHelp(HelpEntry::Tab))
        return;
    // A tab that showed nothing would leave the view it came from under
    // the wrong tab; the status bar says what is missing.
    m_look.showTerminal();
    if (!QFileInfo(m_helpPath).isFile())
        m_status.setStatus(kNoHelpFile.arg(m_helpPath));
}

void Viewer::showHelpFromCommandLine()
{
    if (!showHelp(HelpEntry::CommandLine) && !QFileInfo(m_helpPath).isFile())
        m_status.setStatus(kNoHelpFile.arg(m_helpPath));
}

bool Viewer::showHelp(HelpEntry from)
{
    if (!QFileInfo(m_helpPath).isFile())
        return false;
    const auto bytes = read(m_helpPath);
    if (!bytes)
        return false;
    m_window.showHelpMode(from);
    m_source = m_helpPath;
    if (richtext::looksLikeRtf(*bytes))
        m_window.setViewerRichText(*bytes);
    else
        m_window.setViewerPlainText(plainHelpText(*bytes));
    return true;
}
