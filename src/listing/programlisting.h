#pragma once
// The controller's program as it lists it: "list" typed, its whole answer
// collected up to the prompt, the program's lines cut out of it. The window
// saves it as "Сохранить программу как..." does; ostrelk-cli prints, saves
// and compares it.
#include "controller/session.h"
#include <QByteArray>
#include <functional>

namespace listing {

struct ListedProgram
{
    ControllerSession::End end = ControllerSession::End::Answered;
    // The echo of "list" was what was typed: the answer is the listing.
    bool echoMatches = false;
    // The program's lines, each ended by CR LF as sent; empty unless ok().
    QByteArray program;
    bool ok() const { return end == ControllerSession::End::Answered && echoMatches; }
};

// "list" typed with its echo, then its CR with a wait that lasts as long as
// the controller keeps sending. onWrongEcho is told as soon as the echo
// shows that the answer will be some other command's. The caller holds
// the token across the co_await.
QCoro::Task<ListedProgram> listProgram(ControllerSession &session, const ControllerSession::Token &token,
                                       std::function<void()> onWrongEcho = {});

// The program's lines in what the controller sent after the CR of "list":
// the end of the echoed line before them and the prompt after them cut
// off, every line ended by CR LF as sent.
QByteArray programOf(const QByteArray &received);

// The program's lines without their line ends.
QList<QByteArray> programLines(const QByteArray &program);

} // namespace listing
