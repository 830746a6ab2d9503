#include "variablebrowser.h"
#include "formatdialog.h"
#include "text/codepage.h"
#include "system/dialogs.h"
#include "system/fileread.h"
#include "controller/statusline.h"
#include "controller/session.h"
#include "terminal/terminalsettings.h"
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <utility>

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

namespace {
// A names file is a few hundred bytes; more is not read.
constexpr qint64 kMaxNamesFile = 1024 * 1024;

// The browser's own status line: a label under its list.
class LabelStatus : public StatusLine
{
public:
    explicit LabelStatus(QLabel *label) : m_label(label) {}
    void setStatus(const QString &text) override
    {
        m_text = text;
        m_label->setText(text);
    }
    QString status() const override { return m_text; }

private:
    QLabel *m_label;
    QString m_text;
};
} // namespace

VariableBrowser::VariableBrowser(TerminalSettings &settings, ControllerSession &session, Dialogs &dialogs,
                                 QWidget *parent)
    : QDialog(parent), m_settings(settings), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FBrowser"));
    setWindowTitle(kBrowserTitle);
    setFont(dialogFont());
    resize(436, 376);
    buildControls();
    m_status = std::make_unique<LabelStatus>(statusLabel);
    formatDialog = new FormatDialog(*variableList, m_formats, this);

    connect(addButton, &QPushButton::clicked, this, dialogs.guarded([this] { addVariable(); }));
    connect(removeItem, &QAction::triggered, this, dialogs.guarded([this] { removeSelected(); }));
    connect(formatItem, &QAction::triggered, this, dialogs.guarded([this] { chooseFormat(); }));
    connect(refreshItem, &QAction::triggered, this, dialogs.guarded([this] { refreshValues(); }));
    connect(menu, &QMenu::aboutToShow, this, [this] { enableMenuItems(); });
    variableList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(variableList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { openPopup(pos); });
}

VariableBrowser::~VariableBrowser() = default;

void VariableBrowser::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    topPanel = named(new QWidget(this), "Panel1");
    auto *top = new QHBoxLayout(topPanel);
    // The design's indent and gaps, in letters of the font in force.
    const int letter = topPanel->fontMetrics().averageCharWidth();
    top->setContentsMargins(3 * letter, letter, 3 * letter, letter);
    top->setSpacing(2 * letter);
    nameBox = named(new QComboBox(topPanel), "cbSpisVar");
    nameBox->setEditable(true);
    // The list is the file's; a typed name is added to the entries only.
    nameBox->setInsertPolicy(QComboBox::NoInsert);
    // The design's grey box, in the desktop's face colours.
    {
        QPalette p = nameBox->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        p.setColor(QPalette::Text, p.color(QPalette::ButtonText));
        nameBox->setPalette(p);
    }
    nameBox->setMinimumContentsLength(24);
    top->addWidget(nameBox, 1);
    addButton = named(new QPushButton(QStringLiteral("Добавить"), topPanel), "btnAddVar");
    top->addWidget(addButton);
    // Enter in the name box is not a click on "Добавить".
    addButton->setAutoDefault(false);
    root->addWidget(topPanel);

    variableList = named(new QListWidget(this), "lbVarList");
    variableList->setSelectionMode(QAbstractItemView::SingleSelection);
    {
        QPalette p = variableList->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        p.setColor(QPalette::Text, p.color(QPalette::ButtonText));
        variableList->setPalette(p);
    }
    root->addWidget(variableList, 1);
    statusLabel = named(new QLabel(this), "BrowserStatus");
    statusLabel->setWordWrap(true);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        const int letter = statusLabel->fontMetrics().averageCharWidth();
        statusLabel->setContentsMargins(letter, letter / 2, letter, letter / 2);
    }
    root->addWidget(statusLabel);

    menu = named(new QMenu(this), "pmBrow");
    removeItem = named(menu->addAction(QStringLiteral("Удалить")), "pmDelVar");
    firstSeparator = named(menu->addSeparator(), "N1");
    formatItem = named(menu->addAction(QStringLiteral("Вид")), "pmVid");
    secondSeparator = named(menu->addSeparator(), "N2");
    refreshItem = named(menu->addAction(QStringLiteral("Обновить")), "pmUpdate");
}

QString VariableBrowser::varListPath() const
{
    return varformat::varListPath(m_settings.programFolder);
}

QStringList VariableBrowser::entries() const
{
    QStringList out;
    for (int i = 0; i < variableList->count(); ++i)
        out << variableList->item(i)->text();
    return out;
}

int VariableBrowser::selectedRow() const
{
    const QList<QListWidgetItem *> selected = variableList->selectedItems();
    return selected.isEmpty() ? -1 : variableList->row(selected.first());
}

void VariableBrowser::showEntry(int row, const QByteArray &oem)
{
    // As the screen shows what the controller said: its own code page, exactly.
    variableList->item(row)->setText(codepage::oem866ToUnicode(oem));
}

void VariableBrowser::open()
{
    // Closed during a refresh, the browser is still finishing its last
    // request further down; a second browser on top would keep that
    // refresh, and the busy token with it, from ever returning.
    if (m_refreshing)
        return;
    loadNames();
    m_open = true;
    const auto closed = qScopeGuard([this] { m_open = false; });
    m_dialogs.exec(*this);
}

QString VariableBrowser::statusText() const
{
    return m_status->status();
}

void VariableBrowser::loadNames()
{
    const QString path = varListPath();
    QList<QByteArray> names;
    // The file only offers names; any name can be typed without it.
    QByteArray bytes;
    QString why;
    switch (readRegularFile(path, kMaxNamesFile, &bytes, &why)) {
    case FileReadResult::Missing:
        m_toldNamesFile = true;
        m_status->setStatus(QStringLiteral("Не найден файл \"%1\": имён для выбора нет, имя можно ввести").arg(path));
        break;
    case FileReadResult::Refused:
        m_toldNamesFile = true;
        m_status->setStatus(QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(path, why));
        break;
    case FileReadResult::Read:
        names = varformat::varListNames(bytes);
        if (std::exchange(m_toldNamesFile, false))
            m_status->setStatus(QString());
        break;
    }

    const QString typed = nameBox->currentText();
    const QSignalBlocker block(nameBox);
    nameBox->clear();
    for (const QByteArray &name : names)
        nameBox->addItem(codepage::ansiToUnicode(name));
    nameBox->setCurrentIndex(-1);
    nameBox->setEditText(typed);
}

void VariableBrowser::onActivated()
{
    // The message box of a missing file takes the focus and gives it back.
    if (m_activating)
        return;
    m_activating = true;
    const auto done = qScopeGuard([this] { m_activating = false; });
    loadNames();
}

bool VariableBrowser::event(QEvent *e)
{
    // Only while open: a closed browser may hear of a focus change late.
    if (e->type() == QEvent::WindowActivate && m_open)
        m_dialogs.guard([this] { onActivated(); });
    return QDialog::event(e);
}

void VariableBrowser::done(int result)
{
    m_open = false;
    if (m_refreshing)
        m_stopRefresh = true;
    QDialog::done(result);
}

void VariableBrowser::addVariable()
{
    if (m_refreshing)
        return;
    const QString text = nameBox->currentText();
    const QString refusal = refusalOf(text);
    if (!refusal.isEmpty()) {
        m_status->setStatus(refusal);
        return;
    }
    variableList->addItem(text);
    m_names.append(nameOf(text));
    m_formats.append(VarFormat::Dec);
}

QString VariableBrowser::refusalOf(const QString &text) const
{
    const QString name = nameOf(text);
    if (name.isEmpty())
        return QStringLiteral("Имя переменной пусто: переменная не добавлена");
    // The one rule for what goes to the controller: a name it could not be
    // sent as written would ask for some other variable.
    codepage::Unmappable bad;
    const auto oem = codepage::unicodeToOem866(name, &bad);
    if (!oem)
        return QStringLiteral("Символ \"%1\" не передаётся контроллеру: переменная не добавлена")
            .arg(codepage::characterText(bad.character));
    // The controller takes Latin letters in either case as the same name.
    for (const QString &kept : m_names) {
        const auto other = codepage::unicodeToOem866(kept);
        if (other && sameIgnoringLatinCase(*other, *oem))
            return QStringLiteral("Переменная %1 уже есть в списке").arg(name);
    }
    return {};
}

QString VariableBrowser::nameOf(const QString &entry)
{
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    return equals < 0 ? entry : entry.left(equals);
}

void VariableBrowser::openPopup(const QPoint &pos)
{
    if (m_refreshing)
        return;
    // The menu acts on the entry under the mouse, as list boxes do.
    if (QListWidgetItem *it = variableList->itemAt(pos))
        variableList->setCurrentItem(it);
    menu->popup(variableList->viewport()->mapToGlobal(pos));
}

void VariableBrowser::enableMenuItems()
{
    const bool any = variableList->count() > 0;
    for (QAction *a : {removeItem, formatItem, refreshItem})
        a->setEnabled(any);
}

void VariableBrowser::removeSelected()
{
    const int row = selectedRow();
    if (m_refreshing || row < 0)
        return;
    delete variableList->takeItem(row);
    m_names.removeAt(row);
    m_formats.removeAt(row);
    variableList->clearSelection();
    variableList->setCurrentIndex(QModelIndex());
}

void VariableBrowser::chooseFormat()
{
    if (m_refreshing || selectedRow() < 0)
        return;
    formatDialog->run(m_dialogs);
}

void VariableBrowser::setRefreshing(bool on)
{
    m_refreshing = on;
    m_stopRefresh = false;
    addButton->setEnabled(!on);
    menu->setEnabled(!on);
}

QCoro::Task<> VariableBrowser::refreshValues()
{
    const int count = variableList->count();
    if (count == 0 || m_refreshing)
        co_return;
    const auto token = m_session.take(ControllerSession::Holder::Refresh);
    if (!token) {
        m_status->setStatus(m_session.refusalText(ControllerSession::Holder::Refresh));
        co_return;
    }
    setRefreshing(true);
    const auto restore = qScopeGuard([this] { setRefreshing(false); });

    // One request after the other; the list cannot change meanwhile, since
    // adding and the menu are off until the refresh ends.
    for (int row = 0; row < count && !m_stopRefresh; ++row) {
        const VarFormat format = m_formats.value(row, VarFormat::Dec);
        // Sent in the controller's code page, as everything typed to it; a
        // name that got in can be written so.
        const QByteArray sent = codepage::unicodeToOem866(m_names.value(row)).value_or(QByteArray());
        // The value is taken from the reply to this very request. A request
        // that came back otherwise is told in the status bar, as its answer
        // may be another's.
        const auto reply = co_await m_session.typeLine(token, varformat::request(sent, format),
                                                       {.awaitPrompt = true});
        // The window is closing: nothing more is sent or shown.
        if (m_session.isShutdown())
            co_return;
        if (!reply.ok())
            m_status->setStatus(m_session.endText(reply.end));
        showEntry(row, varformat::entryAfter(sent, format, reply));
    }
}
