#include "vieweredit.h"

ViewerEdit::ViewerEdit(QWidget *parent)
    : QTextEdit(parent), m_keyReleases(new OwnKeyReleases(this, OwnKeyReleases::Foreign::PassOn))
{
    // The text is ours to show; what is pasted in is text too.
    setAcceptRichText(false);
}
