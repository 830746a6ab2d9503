#pragma once
// The viewer control: a text edit that reports the release of a key whose
// press it saw, so that Esc and F2 released here act here and nowhere else.
#include "ui/keypresses.h"
#include <QTextEdit>

class ViewerEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit ViewerEdit(QWidget *parent = nullptr);

    // A release whose press went elsewhere is handled as the edit would.
    OwnKeyReleases &keyReleases() { return *m_keyReleases; }

private:
    OwnKeyReleases *m_keyReleases;
};
