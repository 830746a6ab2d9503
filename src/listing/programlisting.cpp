#include "programlisting.h"
#include "controller/promptscanner.h"

namespace listing {

QByteArray programOf(const QByteArray &received)
{
    const qsizetype prompt = received.indexOf(PromptScanner::kPrompt);
    const qsizetype echoEnd = received.indexOf("\r\n");
    if (prompt < 0 || echoEnd < 0 || echoEnd + 2 > prompt)
        return {};
    QByteArray program = received.mid(echoEnd + 2, prompt - echoEnd - 2);
    // A controller that puts its prompt right after the last line's text
    // leaves that line open.
    if (!program.isEmpty() && !program.endsWith("\r\n"))
        program += "\r\n";
    return program;
}

QList<QByteArray> programLines(const QByteArray &program)
{
    QList<QByteArray> lines = program.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return lines;
}

QCoro::Task<ListedProgram> listProgram(ControllerSession &session, const ControllerSession::Token &token,
                                       std::function<void()> onWrongEcho)
{
    ListedProgram listed;
    // Typed with the echo shown; the CR goes out below.
    const auto typed = co_await session.typeLine(token, QByteArrayLiteral("list"), {.endWithCr = false});
    if (!typed.ok()) {
        listed.end = typed.end;
        co_return listed;
    }
    listed.echoMatches = typed.echoMatches;
    // Its answer is still read to the prompt, but may be that of some
    // other command, and is not taken for the program.
    if (!typed.echoMatches && onWrongEcho)
        onWrongEcho();
    const auto answer = co_await session.readUntilPrompt(token, QByteArrayLiteral("\r"));
    listed.end = answer.end;
    if (listed.ok())
        listed.program = programOf(answer.received);
    co_return listed;
}

} // namespace listing
