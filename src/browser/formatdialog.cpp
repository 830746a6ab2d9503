#include "formatdialog.h"
#include "platform/dialogs.h"
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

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

FormatDialog::FormatDialog(QListWidget &variableList, varformat::VarFormats &formats, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_list(variableList), m_formats(formats)
{
    setObjectName(QStringLiteral("FVidVar"));
    setWindowTitle(QStringLiteral("Вид переменной"));
    setFont(parent ? parent->font() : font());
    setFixedSize(344, 127);
    // A place of its own on the screen, not centred on the browser.
    move(192, 114);

    nameCaption = label(this, "Label1", QStringLiteral("Переменная: "), 16, 16);
    nameLabel = label(this, "labImVar", QString(), 104, 16);
    nameLabel->setFixedSize(217, nameCaption->height());
    formatCaption = label(this, "Label3", QStringLiteral("Вид: "), 56, 48);

    formatBox = new QComboBox(this);
    formatBox->setObjectName(QStringLiteral("cbVidVar"));
    // A choice of the three: a typed word that names no format did nothing.
    formatBox->addItems(varformat::formatItems());
    formatBox->setGeometry(104, 44, 97, formatBox->sizeHint().height());

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("btnOk"));
    okButton->setDefault(true);
    okButton->setGeometry(104, 84, 97, okButton->sizeHint().height());
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void FormatDialog::run(Dialogs &dialogs)
{
    takeSelectedEntry();
    if (m_row < 0)
        return;
    dialogs.exec(*this);
    // Closing is the last loss of focus, whether or not the window system
    // reported it.
    storeFormat();
    m_row = -1;
}

void FormatDialog::takeSelectedEntry()
{
    m_row = selectedRow(m_list);
    if (m_row < 0 || m_row >= m_formats.size()) {
        m_row = -1;
        return;
    }
    nameLabel->setText(m_list.item(m_row)->text());
    formatBox->setCurrentIndex(int(m_formats[m_row]));
}

void FormatDialog::storeFormat()
{
    if (m_row < 0 || m_row >= m_formats.size())
        return;
    if (const auto chosen = varformat::formatOfText(formatBox->currentText()))
        m_formats[m_row] = *chosen;
}

bool FormatDialog::event(QEvent *e)
{
    // Only while shown for an entry: the window system may report the
    // loss of focus of a closed dialog late.
    if (m_row >= 0) {
        if (e->type() == QEvent::WindowActivate)
            takeSelectedEntry();
        else if (e->type() == QEvent::WindowDeactivate)
            storeFormat();
    }
    return QDialog::event(e);
}
