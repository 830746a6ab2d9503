#include "tfbrowser.h"
#include "tfvidvar.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "terminal/statusline.h"
#include "terminal/session.h"
#include "terminal/terminalsettings.h"
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

using varformat::VarFormat;

namespace {
// MS Sans Serif 8 pt, as the window system's dialogs are drawn.
QFont dialogFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

template<class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

TFBrowser::TFBrowser(TerminalSettings &settings, ControllerSession &session, StatusLine &status,
                     Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_session(session), m_status(status), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FBrowser"));
    setWindowTitle(kBrowserTitle);
    setFont(dialogFont());
    resize(436, 376);
    buildControls();
    FVidVar = new TFVidVar(*lbVarList, m_formats, this);

    connect(btnAddVar, &QPushButton::clicked, this, dialogs.guarded([this] { btnAddVarClick(); }));
    connect(pmDelVar, &QAction::triggered, this, dialogs.guarded([this] { pmDelVarClick(); }));
    connect(pmVid, &QAction::triggered, this, dialogs.guarded([this] { pmVidClick(); }));
    connect(pmUpdate, &QAction::triggered, this, dialogs.guarded([this] { pmUpdateClick(); }));
    connect(pmBrow, &QMenu::aboutToShow, this, [this] { pmBrowPopup(); });
    lbVarList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbVarList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { openPopup(pos); });
}

TFBrowser::~TFBrowser() = default;

void TFBrowser::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel1 = named(new QWidget(this), "Panel1");
    Panel1->setFixedHeight(41);
    cbSpisVar = named(new QComboBox(Panel1), "cbSpisVar");
    cbSpisVar->setEditable(true);
    // The list is the file's; a typed name is added to the entries only.
    cbSpisVar->setInsertPolicy(QComboBox::NoInsert);
    {
        QPalette p = cbSpisVar->palette();
        p.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
        cbSpisVar->setPalette(p);
    }
    cbSpisVar->setGeometry(24, 12, 257, cbSpisVar->sizeHint().height());
    btnAddVar = named(new QPushButton(QStringLiteral("Добавить"), Panel1), "btnAddVar");
    btnAddVar->setGeometry(296, 8, 75, 25);
    // Enter in the name box is not a click on "Добавить".
    btnAddVar->setAutoDefault(false);
    root->addWidget(Panel1);

    lbVarList = named(new QListWidget(this), "lbVarList");
    lbVarList->setSelectionMode(QAbstractItemView::SingleSelection);
    {
        QPalette p = lbVarList->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        lbVarList->setPalette(p);
    }
    root->addWidget(lbVarList, 1);

    pmBrow = named(new QMenu(this), "pmBrow");
    pmDelVar = named(pmBrow->addAction(QStringLiteral("Удалить")), "pmDelVar");
    N1 = named(pmBrow->addSeparator(), "N1");
    pmVid = named(pmBrow->addAction(QStringLiteral("Вид")), "pmVid");
    N2 = named(pmBrow->addSeparator(), "N2");
    pmUpdate = named(pmBrow->addAction(QStringLiteral("Обновить")), "pmUpdate");
}

QString TFBrowser::varListPath() const
{
    return varformat::varListPath(m_settings.programFolder);
}

QStringList TFBrowser::entries() const
{
    QStringList out;
    for (int i = 0; i < lbVarList->count(); ++i)
        out << lbVarList->item(i)->text();
    return out;
}

int TFBrowser::selectedRow() const
{
    const QList<QListWidgetItem *> selected = lbVarList->selectedItems();
    return selected.isEmpty() ? -1 : lbVarList->row(selected.first());
}

QByteArray TFBrowser::entry(int row) const
{
    return codepage::unicodeToAnsi(lbVarList->item(row)->text());
}

void TFBrowser::setEntry(int row, const QByteArray &ansi)
{
    lbVarList->item(row)->setText(codepage::ansiToUnicode(ansi));
}

void TFBrowser::open()
{
    // Closed during a refresh, the browser is still finishing its last
    // request further down; a second browser on top would keep that
    // refresh, and the busy token with it, from ever returning.
    if (m_refreshing)
        return;
    if (!loadNames())
        return;
    m_open = true;
    const auto closed = qScopeGuard([this] { m_open = false; });
    m_dialogs.exec(*this);
}

bool TFBrowser::loadNames()
{
    const QString path = varListPath();
    if (!QFileInfo(path).isFile()) {
        m_dialogs.message(QStringLiteral("Не найден файл \"%1\"").arg(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_dialogs.message(QStringLiteral("Не удалось прочитать файл \"%1\":\n%2").arg(path, file.errorString()));
        return false;
    }
    const QList<QByteArray> names = varformat::varListNames(file.readAll());

    const QString typed = cbSpisVar->currentText();
    const QSignalBlocker block(cbSpisVar);
    cbSpisVar->clear();
    for (const QByteArray &name : names)
        cbSpisVar->addItem(codepage::ansiToUnicode(name));
    cbSpisVar->setCurrentIndex(-1);
    cbSpisVar->setEditText(typed);
    return true;
}

void TFBrowser::FormActivate()
{
    // The message box of a missing file takes the focus and gives it back.
    if (m_activating)
        return;
    m_activating = true;
    const auto done = qScopeGuard([this] { m_activating = false; });
    if (!loadNames())
        reject();
}

bool TFBrowser::event(QEvent *e)
{
    // Only while open: a closed browser may hear of a focus change late.
    if (e->type() == QEvent::WindowActivate && m_open)
        m_dialogs.guard([this] { FormActivate(); });
    return QDialog::event(e);
}

void TFBrowser::done(int result)
{
    m_open = false;
    if (m_refreshing)
        m_stopRefresh = true;
    QDialog::done(result);
}

void TFBrowser::btnAddVarClick()
{
    if (m_refreshing)
        return;
    const QByteArray text = codepage::unicodeToAnsi(cbSpisVar->currentText());
    lbVarList->addItem(codepage::ansiToUnicode(text));
    m_formats.append(VarFormat::Dec);
}

void TFBrowser::openPopup(const QPoint &pos)
{
    if (m_refreshing)
        return;
    // The menu acts on the entry under the mouse, as list boxes do.
    if (QListWidgetItem *it = lbVarList->itemAt(pos))
        lbVarList->setCurrentItem(it);
    pmBrow->popup(lbVarList->viewport()->mapToGlobal(pos));
}

void TFBrowser::pmBrowPopup()
{
    const bool any = lbVarList->count() > 0;
    for (QAction *a : {pmDelVar, pmVid, pmUpdate})
        a->setEnabled(any);
}

void TFBrowser::pmDelVarClick()
{
    const int row = selectedRow();
    if (m_refreshing || row < 0)
        return;
    delete lbVarList->takeItem(row);
    m_formats.removeAt(row);
    lbVarList->clearSelection();
    lbVarList->setCurrentIndex(QModelIndex());
}

void TFBrowser::pmVidClick()
{
    if (m_refreshing || selectedRow() < 0)
        return;
    FVidVar->run(m_dialogs);
}

void TFBrowser::setRefreshing(bool on)
{
    m_refreshing = on;
    m_stopRefresh = false;
    btnAddVar->setEnabled(!on);
    pmBrow->setEnabled(!on);
}

void TFBrowser::pmUpdateClick()
{
    const int count = lbVarList->count();
    if (count == 0 || m_refreshing)
        return;
    const auto token = m_session.take(ControllerSession::Holder::Refresh);
    if (!token)
        return;
    setRefreshing(true);
    const auto restore = qScopeGuard([this] { setRefreshing(false); });

    // One request after the other; the list cannot change meanwhile, since
    // adding and the menu are off until the refresh ends.
    for (int row = 0; row < count && !m_stopRefresh; ++row) {
        const QByteArray name = varformat::varName(entry(row));
        const VarFormat format = m_formats.value(row, VarFormat::Dec);
        // The value is taken from the reply to this very request. A request
        // that came back otherwise is told in the status bar, as its answer
        // may be another's.
        const auto reply = m_session.typeLine(token, varformat::request(name, format),
                                              {.waitForPrompt = true});
        // The window is closing: nothing more is sent or shown.
        if (m_session.isShutdown())
            return;
        if (!reply.ok())
            m_status.setStatus(m_session.endText(reply.end));
        setEntry(row, varformat::entryAfter(name, format, reply));
    }
}
