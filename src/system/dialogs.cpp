/*
 * Runs a handler and reports an OstrelkError or std::exception through error(); other thrown types
 * pass on to the caller.
 */
#include "dialogs.h"
#include "ostrelkerror.h"

void Dialogs::guard(const std::function<void()> &handler)
{
    QString text;
    try {
        handler();
        return;
    } catch (const OstrelkError &e) {
        text = e.text();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    }
    error(text);
}
