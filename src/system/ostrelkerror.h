#pragma once
#include <QString>
#include <exception>

// An error raised inside an event handler: it ends that handler, and the
// handler guard (Dialogs::guard) shows its text in the error box.
class OstrelkError : public std::exception
{
public:
    explicit OstrelkError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
