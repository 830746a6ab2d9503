#include "tfvidvar.h"
#include "platform/dialogs.h"
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>

namespace {
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}

int selectedRow(const QListWidget &list)
{
    const QList<QListWidgetItem *> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}
} // namespace

TFVidVar::TFVidVar(QListWidget &lbVarList, varformat::VarFormats &formats, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(lbVarList), m_formats(formats)
{
    setObjectName(QStringLiteral("FVidVar"));
    setWindowTitle(QStringLiteral("Вид переменной"));
    setFont(parent ? parent->font() : font());
    setFixedSize(344, 127);
    // A place of its own on the screen, not centred on the browser.
    move(192, 114);

    Label1 = label(this, "Label1", QStringLiteral("Переменная: "), 16, 16);
    labImVar = label(this, "labImVar", QString(), 104, 16);
    labImVar->setFixedSize(217, Label1->height());
    Label3 = label(this, "Label3", QStringLiteral("Вид: "), 56, 48);

    cbVidVar = new QComboBox(this);
    cbVidVar->setObjectName(QStringLiteral("cbVidVar"));
    cbVidVar->setEditable(true);
    // What is typed chooses a format; it never becomes an item of its own.
    cbVidVar->setInsertPolicy(QComboBox::NoInsert);
    cbVidVar->addItems(varformat::formatItems());
    cbVidVar->setGeometry(104, 44, 97, cbVidVar->sizeHint().height());
}

void TFVidVar::run(Dialogs &dialogs)
{
    FormActivate();
    if (m_row < 0)
        return;
    dialogs.exec(*this);
    // Closing is the last loss of focus, whether or not the window system
    // reported it.
    FormDeactivate();
    m_row = -1;
}

void TFVidVar::FormActivate()
{
    m_row = selectedRow(m_list);
    if (m_row < 0 || m_row >= m_formats.size()) {
        m_row = -1;
        return;
    }
    labImVar->setText(m_list.item(m_row)->text());
    cbVidVar->setCurrentIndex(int(m_formats[m_row]));
}

void TFVidVar::FormDeactivate()
{
    if (m_row < 0 || m_row >= m_formats.size())
        return;
    if (const auto chosen = varformat::formatOfText(cbVidVar->currentText()))
        m_formats[m_row] = *chosen;
}

bool TFVidVar::event(QEvent *e)
{
    // Only while shown for an entry: the window system may report the
    // loss of focus of a closed dialog late.
    if (m_row >= 0) {
        if (e->type() == QEvent::WindowActivate)
            FormActivate();
        else if (e->type() == QEvent::WindowDeactivate)
            FormDeactivate();
    }
    return QDialog::event(e);
}
