#pragma once
// "Сохранить программу как...": the controller lists its program on a
// cleared screen, and a listing that came whole can be saved as a program
// file. The file is made from the bytes received, not from the screen, so
// a program longer than the screen holds is saved whole.
#include "system/dialogs.h"
#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QString>
#include <optional>

struct TerminalSettings;
class ControllerSession;
class StatusLine;
class ScreenLines;

class ProgramListing
{
public:
    ProgramListing(TerminalSettings &settings, ControllerSession &session, Dialogs &dialogs,
                   StatusLine &status, ScreenLines &screen);

    // Returns at its first wait; the save dialog opens once the listing came.
    QCoro::Task<> saveProgramAs();

    // The program's lines in what the controller sent after the CR of
    // "list": the end of the echoed line before them and the prompt after
    // them cut off, every line ended by CR LF as sent.
    static QByteArray programOf(const QByteArray &received);
    // The file replaced whole or left as it was; false with the reason.
    static bool writeWhole(const QString &path, const QByteArray &bytes, QString *error);

private:
    // The listing's program; nullopt when it did not complete, after a
    // status text that says why.
    QCoro::Task<std::optional<QByteArray>> list();
    void save(const QByteArray &program);

    TerminalSettings &m_settings;
    ControllerSession &m_session;
    Dialogs &m_dialogs;
    StatusLine &m_status;
    ScreenLines &m_screen;
    // The save dialog keeps the name last chosen in it.
    SaveDialog m_saveDialog;
};

inline const QString kSaveProgramTitle = QStringLiteral("Сохранение программы");
inline const QString kSaveProgramFilter = QStringLiteral("Файлы программы [*.bas]|*.bas");
