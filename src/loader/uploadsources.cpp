#include "uploadsources.h"
#include "programtext.h"
#include "uploadreport.h"
#include "text/codepage.h"
#include "system/dialogs.h"
#include "controller/session.h"
#include "controller/statusline.h"
#include <QFileInfo>

namespace {
const QString kLoadingFile = QStringLiteral("Загрузка файла: ");
const QString kLoadingCaption = QStringLiteral("Процесс загрузки");
const QString kOpenTitle = QStringLiteral("Открытие файла для загрузки");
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
// Why a dropped name was not uploaded, for the status bar.
QString dropRefusal(const QString &path)
{
    const QFileInfo info(path);
    if (!hasProgramExtension(path))
        return QStringLiteral("Файл %1 не загружен: загружаются только программы *.bas").arg(info.fileName());
    if (info.isDir())
        return QStringLiteral("%1 не загружен: это папка, а не файл программы").arg(info.fileName());
    return QStringLiteral("Файл %1 не загружен: его нет").arg(info.fileName());
}
} // namespace

UploadSources::UploadSources(ControllerSession &session, Uploader &uploader, Dialogs &dialogs,
                             OpenDialog &openDialog, StatusLine &status, WindowLook &look,
                             ClipboardText clipboardText)
    : m_session(session), m_uploader(uploader), m_dialogs(dialogs), m_openDialog(openDialog), m_status(status),
      m_look(look), m_clipboardText(std::move(clipboardText))
{
}

QString UploadSources::fileCaption(const QString &path)
{
    return kLoadingFile + path;
}

bool UploadSources::refuseWhileBusy()
{
    // A second upload would replace the running one's lines and receive
    // handler; a line send waiting for its echo would lose its bytes to it.
    if (!m_session.busy())
        return false;
    m_status.setStatus(m_session.refusalText(ControllerSession::Holder::Upload));
    return true;
}

std::optional<QByteArray> UploadSources::readProgram(const QString &path)
{
    QString refusal;
    auto program = programtext::loadProgram(path, &refusal);
    if (!program)
        m_dialogs.message(refusal);
    return program;
}

QCoro::Task<UploadResult> UploadSources::run(QString caption, QString failBox,
                                             std::function<QCoro::Task<UploadResult>()> upload)
{
    showCaptions(caption);
    const UploadResult result = co_await upload();
    // A box about the end shows under the caption that names the upload.
    reportUpload(result, m_session, m_status, m_dialogs, failBox);
    restoreCaptionsAfterReports();
    co_return result;
}

void UploadSources::showCaptions(const QString &caption)
{
    ++m_captionsShown;
    m_look.setCaptions(caption, kLoadingCaption);
}

void UploadSources::restoreCaptionsAfterReports()
{
    // The box no longer holds up this code: the caption waits for it.
    m_dialogs.afterReports([this, shown = m_captionsShown] {
        if (m_captionsShown == shown)
            m_look.restoreCaptions();
    });
}

QCoro::Task<UploadResult> UploadSources::uploadText(QByteArray text, QString caption, QString failBox)
{
    QList<QByteArray> lines = programtext::splitLines(text);
    // The lines own their bytes; the text is not needed through the upload.
    text = QByteArray();
    co_return co_await run(caption, failBox, [this, &lines] { return m_uploader.upload(std::move(lines)); });
}

QCoro::Task<UploadResult> UploadSources::uploadFile(QString path, QString failBox)
{
    // A box about an unreadable file shows under the caption that names it.
    showCaptions(fileCaption(path));
    auto text = readProgram(path);
    restoreCaptionsAfterReports();
    if (!text) {
        UploadResult none;
        none.outcome = UploadResult::Outcome::Refused;
        co_return none;
    }
    co_return co_await uploadText(std::move(*text), fileCaption(path), failBox);
}

void UploadSources::uploadFromOpenDialog()
{
    if (refuseWhileBusy())
        return;
    m_openDialog.Title = kOpenTitle;
    if (!m_dialogs.openFile(m_openDialog))
        return;
    uploadFile(m_openDialog.FileName, kUploadEndedEarly);
}

void UploadSources::uploadDropped(const QStringList &files)
{
    // While an upload runs the window is not to be touched at all, not even
    // switched to the terminal view.
    if (refuseWhileBusy())
        return;
    const QString name = files.value(0);
    // A folder named like a program does not count as one.
    if (hasProgramExtension(name) && QFileInfo(name).isFile()) {
        uploadDroppedFile(name);
        return;
    }
    if (!name.isEmpty())
        m_status.setStatus(dropRefusal(name));
    m_look.showTerminal();
}

QCoro::Task<> UploadSources::uploadDroppedFile(QString path)
{
    co_await uploadFile(path, kUploadInterrupted);
    m_look.showTerminal();
}

void UploadSources::uploadFromClipboard()
{
    if (refuseWhileBusy())
        return;
    const std::optional<QString> text = m_clipboardText();
    if (!text) {
        m_dialogs.message(kNoText);
        return;
    }
    uploadClipboardText(*text);
}

void UploadSources::uploadPastedText(const QString &text)
{
    if (refuseWhileBusy())
        return;
    uploadClipboardText(text);
}

void UploadSources::uploadClipboardText(const QString &text)
{
    m_look.setViewerText(text);
    // The controller reads 866, whatever code page the window uses.
    codepage::Unmappable bad;
    const auto oem = codepage::unicodeToOem866(text, &bad);
    if (!oem) {
        m_dialogs.message(QStringLiteral("Текст из буфера:\n%1\nНичего не отправлено.")
                              .arg(codepage::unmappableMessage(bad)));
        return;
    }
    uploadText(*oem, kFromClipboard, kUploadInterrupted);
}

void UploadSources::resumeUpload()
{
    if (refuseWhileBusy())
        return;
    const qsizetype left = m_uploader.leftLines().size();
    if (left == 0) {
        m_status.setStatus(QStringLiteral("Нет строк, оставшихся от прерванной загрузки"));
        return;
    }
    run(QStringLiteral("Продолжение загрузки, строк: %1").arg(left), kUploadEndedEarly,
        [this] { return m_uploader.resume(); });
}
