#pragma once
// What the window shows and the session log keeps of an upload that ended,
// made in this one place from the upload's result.
#include "uploader.h"
#include <QString>

class Dialogs;
class StatusLine;

// The status text: the outcome, and what is left for "Продолжить загрузку".
QString uploadStatusText(const UploadResult &result);

// The status text, the session log's last note, the rejected lines shown on
// the screen with a box, and failBox (if any) when the upload ended early. A refused
// upload has said why already; a window that closes is told nothing.
void reportUpload(const UploadResult &result, ControllerSession &session, StatusLine &status,
                  Dialogs &dialogs, const QString &failBox);
